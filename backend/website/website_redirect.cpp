/*
 * Decides whether and where a website redirect is followed, using libcurl's URL parser.
 * same_origin_target resolves the Location value against the current address. It keeps the result
 * only when scheme, host and port equal the base address's. redirected_request then rewrites the
 * request for the redirect status. Each CURLU handle sits in a unique_ptr, so it is released on
 * every return path.
 */
#include "backend/website/website_redirect.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace lt::backend {

namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const noexcept { curl_url_cleanup(u); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

// Compared as a whole by the defaulted ==. Scheme and host are stored lowercase; the port is kept
// as libcurl's text.
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  friend bool operator==(const Origin&, const Origin&) = default;
};

// Nothing on any libcurl error or a null result. The text is copied before curl_free releases
// libcurl's buffer.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

// Goes through unsigned char so bytes above 127 never reach tolower as negative values.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::optional<Origin> origin_of(CURLU* url) {
  auto scheme = part(url, CURLUPART_SCHEME);
  auto host = part(url, CURLUPART_HOST);
  auto port = part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return Origin{lower(std::move(*scheme)), lower(std::move(*host)), std::move(*port)};
}

UrlPtr parse(std::string_view text) {
  UrlPtr url(curl_url());
  // Null when the handle cannot be made or the text does not parse as a URL.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) return nullptr;
  return url;
}

// Only the name before the first colon is compared, case-insensitively. A line without a colon is
// compared whole.
bool describes_body(std::string_view header_line) {
  const std::string name = lower(std::string(header_line.substr(0, header_line.find(':'))));
  return name == "content-type" || name == "content-encoding" || name == "content-length" ||
         name == "transfer-encoding";
}

}  // namespace

bool is_followed_redirect(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::string> same_origin_target(std::string_view base_url, std::string_view current_url,
                                              std::string_view location) {
  UrlPtr base = parse(base_url);
  UrlPtr target = parse(current_url);
  if (!base || !target) return std::nullopt;
  // With an address already set, a relative one is resolved against it.
  if (curl_url_set(target.get(), CURLUPART_URL, std::string(location).c_str(), 0) != CURLUE_OK) return std::nullopt;
  const auto want = origin_of(base.get());
  const auto got = origin_of(target.get());
  // Another host, a scheme change such as https to http, or another port each refuse the redirect.
  if (!want || !got || *want != *got) return std::nullopt;
  return part(target.get(), CURLUPART_URL);
}

HttpRequest redirected_request(HttpRequest request, std::uint16_t status, std::string target) {
  request.url = std::move(target);
  // E.g. a 302 after POST becomes GET, a 307 after POST stays POST with its body, and a 303 after
  // HEAD stays HEAD.
  const bool to_get =
      ((status == 301 || status == 302) && request.method == "POST") || (status == 303 && request.method != "HEAD");
  if (to_get) {
    request.method = "GET";
    request.body.reset();
    // Body-describing headers leave together with the body, so the GET announces no body it lacks.
    std::erase_if(request.headers, describes_body);
  }
  return request;
}

}  // namespace lt::backend

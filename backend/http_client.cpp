/*
 * Checks request header lines, turns the client's settings into the platform's outbound settings,
 * hands each request to platform::send_outbound, and turns the outcome into an HttpResponse or an
 * error text. build checks that libcurl lists the https protocol and has the SSL feature. It then
 * makes one outbound handle from the settings as a probe and throws it away, so a setting libcurl
 * refuses fails at start-up and not on a later send. send and send_keeping_status both go through
 * perform and differ only in whether an answer whose headers arrived survives a failing body. The
 * settings sit behind a shared pointer to const, so copies of a client share them unchanged.
 */
#include "backend/http_client.hpp"

#include <curl/curl.h>

#include <cstring>

#include "platform/https/outbound_request.hpp"

namespace lt::backend {

namespace {

// A header-name byte: a digit, an ASCII letter or one of the listed punctuation marks; every other
// byte, including any at or above 0x80, is refused.
bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // OR-ing in 0x20 folds ASCII upper case onto lower case, e.g. 'Q' (0x51) becomes 'q' (0x71), so
  // one range test covers both; non-letters such as '[' (0x5B, giving 0x7B) still land outside
  // a..z.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// "Name: value" with a token as the name and no control byte but tab in the value.
bool is_valid_header_line(std::string_view line) {
  const size_t colon = line.find(':');
  // A colon at 0 would leave the name empty, and npos means there is no colon at all.
  if (colon == 0 || colon == std::string_view::npos) return false;
  for (unsigned char c : line.substr(0, colon))
    if (!is_token_char(c)) return false;
  // The value is everything after the first colon, leading space included; bytes from 0x80 up
  // pass, so UTF-8 text is allowed.
  for (unsigned char c : line.substr(colon + 1))
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

platform::OutboundSettings outbound_settings(const HttpClientSettings& s) {
  platform::OutboundSettings out;
  out.user_agent = s.user_agent;
  out.max_redirects = s.max_redirects;
  out.total_timeout = s.total_timeout;
  out.max_body_bytes = s.max_body_bytes;
  // Without an override, roots_pem keeps its default and the platform's roots apply.
  if (s.root_pem_override) out.roots_pem = *s.root_pem_override;
  return out;
}

}  // namespace

// A linear scan with an exact comparison, so the caller must pass the name in lower case; for a
// repeated header the first one wins.
std::optional<std::string> HttpResponse::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers)
    if (name == lower_name) return value;
  return std::nullopt;
}

lcu::Result<HttpClient, std::string> HttpClient::build(HttpClientSettings settings) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  bool https = false;
  for (const char* const* p = info->protocols; p != nullptr && *p != nullptr; ++p)
    if (std::strcmp(*p, "https") == 0) https = true;
  if (!https || (info->features & CURL_VERSION_SSL) == 0)
    return lcu::fail(std::string("this libcurl cannot speak HTTPS"));
  // The settings move into the shared object before the probe, so the probe checks exactly what
  // the client will keep.
  HttpClient client(std::make_shared<const HttpClientSettings>(std::move(settings)));
  // Every option must take, or requests would go out with settings other than these.
  auto probe = platform::outbound_handle(outbound_settings(*client.settings_));
  if (!probe) return lcu::fail(std::move(probe.error()));
  return client;
}

lcu::Result<HttpResponse, std::string> HttpClient::send(const HttpRequest& request, HttpDeadline deadline) const {
  return perform(request, deadline, false);
}

lcu::Result<HttpResponse, std::string> HttpClient::send_keeping_status(const HttpRequest& request,
                                                                       HttpDeadline deadline) const {
  return perform(request, deadline, true);
}

lcu::Result<HttpResponse, std::string> HttpClient::perform(const HttpRequest& request, HttpDeadline deadline,
                                                           bool keep_status) const {
  // Headers are checked before the deadline, so a bad header fails even when the deadline has
  // already passed.
  for (const std::string& line : request.headers)
    if (!is_valid_header_line(line)) return lcu::fail(std::string("a request header is not a valid header line"));
  platform::OutboundSettings settings = outbound_settings(*settings_);
  if (deadline) {
    // Rounding up keeps a remainder of 0.3 ms at 1 ms rather than 0; a remainder of 200 ms under a
    // 60000 ms total time-out makes this request's time-out 200 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    // libcurl reads a time-out of 0 as none at all.
    if (left.count() <= 0) return lcu::fail(std::string("the request's deadline passed before it was sent"));
    if (left < settings.total_timeout) settings.total_timeout = left;
  }
  platform::OutboundRequest outbound{request.url, request.method, request.headers, {}, {}};
  if (request.body) outbound.body = *request.body;
  platform::OutboundOutcome outcome = platform::send_outbound(settings, outbound);
  platform::OutboundAnswer& answer = outcome.answer;
  const bool too_large = outcome.failure == platform::OutboundFailure::TooLarge;
  HttpResponse response;
  response.status = static_cast<std::uint16_t>(answer.status);
  response.headers = std::move(answer.headers);
  response.body = std::move(answer.body);
  if (outcome.failure != platform::OutboundFailure::None) {
    // A Setup failure never yields a kept answer; otherwise the answer is kept when its headers
    // were complete or it was too large.
    if (keep_status && outcome.failure != platform::OutboundFailure::Setup && (answer.headers_complete || too_large)) {
      response.body_complete = false;
      response.body_too_large = too_large;
      return response;
    }
    // The text names the configured limit, e.g. 4095 gives "the answer is larger than 4095 bytes".
    if (too_large)
      return lcu::fail("the answer is larger than " + std::to_string(settings_->max_body_bytes) + " bytes");
    return lcu::fail(std::move(outcome.error));
  }
  // The effective URL is filled only on full success; a kept partial answer leaves it empty.
  response.effective_url = std::move(answer.effective_url);
  return response;
}

}  // namespace lt::backend

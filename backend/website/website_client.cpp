/*
 * Builds the website client and sends its requests. make_website_client assembles the HTTP client,
 * the credential entry and an empty link state; post_json and fetch_me build a request against the
 * base address and hand it to send_website_request, which follows same-origin redirects under one
 * deadline and passes the final answer to map_website_answer. Both clear_pending_link forms hold
 * pending_mutex only long enough to swap the link out.
 */
#include "backend/website/website_client.hpp"

#include <chrono>

#include "backend/website/website_answer.hpp"
#include "backend/website/website_redirect.hpp"

namespace lt::backend {

// Ties the limit to the error text: 4 * 1024 * 1024 = 4194304 bytes, the 4 MiB that
// answer_too_large names, so changing one without the other stops the build.
static_assert(kMaxWebsiteAnswerBytes == std::size_t{4} * 1024 * 1024, "the text of answer_too_large names 4 MiB");

HttpClientSettings website_http_settings() {
  HttpClientSettings s;
  s.user_agent = std::string(kDesktopUserAgent);
  s.total_timeout = std::chrono::seconds(60);
  // The transport follows no redirect itself, so each one comes back to send_website_request,
  // which checks the target's origin before the request goes anywhere else.
  s.max_redirects = 0;
  s.max_body_bytes = kMaxWebsiteAnswerBytes;
  return s;
}

std::string without_trailing_slashes(std::string_view url) {
  while (url.ends_with('/')) url.remove_suffix(1);
  return std::string(url);
}

void drop_keyring_error(platform::CredentialError&& error) noexcept {
  // Moving the error into a local means it is destroyed when this function returns.
  platform::CredentialError dropped = std::move(error);
  (void)dropped;
}

lcu::Result<std::shared_ptr<WebsiteClient>, std::string> make_website_client(
    std::string_view base_url, HttpClientSettings http_settings, std::shared_ptr<platform::CredentialStore> store,
    std::string_view identifier) {
  auto http = HttpClient::build(std::move(http_settings));
  if (!http) return lcu::fail(std::move(http.error()));
  std::optional<platform::CredentialEntry> entry;
  // A refused entry only leaves the client without one; building the client goes on.
  if (auto made = platform::make_credential_entry(std::move(store), identifier, kCredentialUser))
    entry = std::move(*made);
  else
    drop_keyring_error(std::move(made.error()));
  return std::make_shared<WebsiteClient>(without_trailing_slashes(base_url), std::move(*http), std::move(entry));
}

void clear_pending_link(WebsiteClient& client) {
  // Swapping the link into a local means its secret is destroyed only after the lock is released,
  // which keeps the locked step short.
  std::optional<PendingLink> dropped;
  {
    std::lock_guard lock(client.pending_mutex);
    dropped.swap(client.pending);
  }
}

void clear_pending_link(WebsiteClient& client, const PendingLink& checked) {
  std::optional<PendingLink> dropped;
  {
    std::lock_guard lock(client.pending_mutex);
    if (client.pending && client.pending->challenge_id == checked.challenge_id &&
        client.pending->secret == checked.secret)
      dropped.swap(client.pending);
  }
}

std::string bearer_header(std::string_view token) {
  std::string line = "authorization: Bearer ";
  line += token;
  return line;
}

lcu::Result<nlohmann::json, WebsiteError> send_website_request(const WebsiteClient& client, HttpRequest request) {
  // One time-out for the whole request: each redirect hop gets only what the earlier ones left.
  const auto deadline = std::chrono::steady_clock::now() + client.http.settings().total_timeout;
  for (int redirects = 0;; ++redirects) {
    // The transport's own text is dropped: it may name the address, and the page shows only
    // the code's text.
    auto answer = client.http.send_keeping_status(request, deadline);
    if (!answer) return lcu::fail(new_website_error(kNetworkCode));
    if (answer->body_too_large) return lcu::fail(new_website_error(kAnswerTooLargeCode));
    if (is_followed_redirect(answer->status)) {
      if (auto location = answer->header("location")) {
        auto target = same_origin_target(client.base_url, request.url, *location);
        // The target is checked before the count, so a Location on another origin fails even on
        // the first hop; once the counter equals kMaxWebsiteRedirects, a further redirect fails
        // instead of being followed.
        if (!target || redirects == kMaxWebsiteRedirects) return lcu::fail(new_website_error(kNetworkCode));
        request = redirected_request(std::move(request), answer->status, std::move(*target));
        continue;
      }
    }
    std::optional<std::string_view> body;
    // A body that broke off is passed as absent: a 2xx answer then reads as null, and an error
    // status keeps its status but gets the code "unknown".
    if (answer->body_complete) body = answer->body;
    return map_website_answer(answer->status, body);
  }
}

lcu::Result<nlohmann::json, WebsiteError> post_json(const WebsiteClient& client, std::string_view path,
                                                    const nlohmann::json& body,
                                                    std::optional<std::string_view> bearer) {
  HttpRequest request;
  request.method = "POST";
  // The base address has no trailing slash and each path constant starts with one, so they join
  // with exactly one "/".
  request.url = client.base_url + std::string(path);
  request.headers.push_back("content-type: application/json");
  if (bearer) request.headers.push_back(bearer_header(*bearer));
  std::string text;
  try {
    text = body.dump();
  } catch (const nlohmann::json::exception&) {
    text.clear();  // not valid UTF-8: sent empty (no body the program builds can fail)
  }
  request.body = std::move(text);
  return send_website_request(client, std::move(request));
}

lcu::Result<nlohmann::json, WebsiteError> fetch_me(const WebsiteClient& client, std::string_view token) {
  HttpRequest request;
  request.method = "GET";
  request.url = client.base_url + std::string(kMePath);
  request.headers.push_back(bearer_header(token));
  return send_website_request(client, std::move(request));
}

}  // namespace lt::backend

#pragma once
// The website side of the application state: the website's base address, the HTTPS client that
// talks to it, the credential-store entry that keeps the account credentials, the account link
// in progress, and the lock that serialises every use of the stored tokens. Also the requests:
// every one goes to the base address followed by one of the paths below, and every answer is
// read by send_website_request.
//
// Lock order: when both are needed, `token_lock` before `pending_mutex`. `pending_mutex` is
// held only for short steps, never across a request.
//
// Nothing here writes a token, a link secret or an authorization header anywhere, and no
// error carries one: a transport failure is the bare code "network".
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/http_client.hpp"
#include "backend/website/website_error.hpp"
#include "backend/website/website_types.hpp"
#include "platform/credential_store.hpp"
#include "platform/tasks/async_mutex.hpp"

namespace lt::backend {

// The credential-store entry: service is the application identifier, user this fixed name.
inline constexpr std::string_view kCredentialUser = "velmora-device";

// The website's endpoints, appended to the base address.
inline constexpr std::string_view kLinkStartPath = "/api/v1/link/start";
inline constexpr std::string_view kLinkVerifyPath = "/api/v1/link/verify";
inline constexpr std::string_view kTokenRefreshPath = "/api/v1/token/refresh";
inline constexpr std::string_view kMePath = "/api/v1/me";
inline constexpr std::string_view kUploadChallengePath = "/api/v1/upload/challenge";
inline constexpr std::string_view kSnapshotsPath = "/api/v1/snapshots";
inline constexpr std::string_view kWebLoginPath = "/api/v1/web-login";

// The link challenge that `link_start` received and `link_verify` checks. Memory only.
struct PendingLink {
  std::string challenge_id;
  std::string secret;  // sent back on verify; never shown to the page
  LinkChallenge challenge;
  std::string puuid;  // of the player who started the link
};

struct WebsiteClient {
  WebsiteClient(std::string base_url, HttpClient http, std::optional<platform::CredentialEntry> entry)
      : base_url(std::move(base_url)), http(std::move(http)), entry(std::move(entry)) {}
  WebsiteClient(const WebsiteClient&) = delete;
  WebsiteClient& operator=(const WebsiteClient&) = delete;

  const std::string base_url;  // https, no trailing "/"
  const HttpClient http;
  // Absent when the credential store refused to make it: the account cannot be kept then.
  const std::optional<platform::CredentialEntry> entry;

  std::mutex pending_mutex;
  std::optional<PendingLink> pending;  // guarded by pending_mutex

  // Held across a whole token read-refresh-store sequence, and while a link check stores a new
  // record or the unlink deletes it. Taken with `co_await token_lock.lock()` inside a task, so
  // a command waiting for it holds no worker.
  webview::AsyncMutex token_lock;
};

// No answer of the website comes near this (its largest, the account status, is a few hundred
// bytes); a larger one is cut off while it arrives and fails with "answer_too_large", whose
// text names this limit.
inline constexpr std::size_t kMaxWebsiteAnswerBytes = std::size_t{4} * 1024 * 1024;

// The website HTTP client's settings: the program's user agent, 60 s for a whole request (its
// redirects included), answers up to kMaxWebsiteAnswerBytes, https only, no redirects followed
// by libcurl (send_website_request follows those within the website).
HttpClientSettings website_http_settings();

// `url` without any trailing "/" ("https://x.dev//" -> "https://x.dev").
std::string without_trailing_slashes(std::string_view url);

// Releases an error of the credential store that nobody needs to see.
void drop_keyring_error(platform::CredentialError&& error) noexcept;

// Builds the website client: the HTTP client (failing with its reason), the entry for
// (identifier, "velmora-device") in `store` (absent when the store refuses it), an empty
// pending link and a free token lock.
lcu::Result<std::shared_ptr<WebsiteClient>, std::string> make_website_client(
    std::string_view base_url, HttpClientSettings http_settings, std::shared_ptr<platform::CredentialStore> store,
    std::string_view identifier);

// Drops the pending link, if any. No failure.
void clear_pending_link(WebsiteClient& client);
// Drops the pending link only while it is still `checked` (the same challenge id and secret): a
// check must not drop a challenge that a later start put in its place while its request ran.
void clear_pending_link(WebsiteClient& client, const PendingLink& checked);

// The header line "authorization: Bearer " + token.
std::string bearer_header(std::string_view token);

// Sends one request and reads its answer (map_website_answer). Redirects to the website's own
// origin are followed, at most kMaxWebsiteRedirects, all within the one total time-out of the
// client's settings; one to another origin, too many, or a request that cannot be sent or gets
// no answer in time give "network". An answer larger than the settings' body limit gives
// "answer_too_large". Nothing is retried.
lcu::Result<nlohmann::json, WebsiteError> send_website_request(const WebsiteClient& client, HttpRequest request);

// POST of `body` as compact JSON (members in ascending byte order, "{}" for an empty object)
// with "content-type: application/json", and the bearer token when given.
lcu::Result<nlohmann::json, WebsiteError> post_json(const WebsiteClient& client, std::string_view path,
                                                    const nlohmann::json& body, std::optional<std::string_view> bearer);

// GET of "/api/v1/me" with the bearer token; no body, no content type.
lcu::Result<nlohmann::json, WebsiteError> fetch_me(const WebsiteClient& client, std::string_view token);

}  // namespace lt::backend

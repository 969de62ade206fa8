/*
 * Builds the website client from a new HTTP client, the base URL with trailing slashes stripped
 * and a keyring credential entry when one can be made; only a failed HTTP build fails the call.
 * clear_pending_link empties the client's pending link under its mutex.
 */
#include "backend/website_client.hpp"

namespace lt::backend {

HttpClientSettings website_http_settings() {
  HttpClientSettings s;
  s.user_agent = std::string(kDesktopUserAgent);
  s.total_timeout = std::chrono::seconds(60);
  s.max_redirects = 10;
  return s;
}

std::string without_trailing_slashes(std::string_view url) {
  while (url.ends_with('/')) url.remove_suffix(1);
  return std::string(url);
}

void drop_keyring_error(platform::CredentialError&& error) noexcept {
  platform::CredentialError dropped = std::move(error);
  (void)dropped;
}

lcu::Result<std::shared_ptr<WebsiteClient>, std::string> make_website_client(
    std::string_view base_url, HttpClientSettings http_settings, std::shared_ptr<platform::CredentialStore> store,
    std::string_view identifier) {
  auto http = HttpClient::build(std::move(http_settings));
  if (!http) return lcu::fail(std::move(http.error()));
  std::optional<platform::CredentialEntry> entry;
  // A keyring failure is not fatal: its error is dropped and the client is built without an entry.
  if (auto made = platform::make_credential_entry(std::move(store), identifier, kCredentialUser))
    entry = std::move(*made);
  else
    drop_keyring_error(std::move(made.error()));
  return std::make_shared<WebsiteClient>(without_trailing_slashes(base_url), std::move(*http), std::move(entry));
}

void clear_pending_link(WebsiteClient& client) {
  std::optional<PendingLink> dropped;
  {
    std::lock_guard lock(client.pending_mutex);
    // Swapping under the lock moves the old link into `dropped`, which is destroyed only after the
    // lock is released.
    dropped.swap(client.pending);
  }
}

}  // namespace lt::backend

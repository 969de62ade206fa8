#include "backend/website/access_token.hpp"

#include <chrono>

namespace lt::backend {

std::optional<Stored> load_stored_credentials(const WebsiteClient& client) {
  if (!client.entry) return std::nullopt;
  auto text = client.entry->get_password();
  if (!text) {
    drop_keyring_error(std::move(text.error()));
    return std::nullopt;
  }
  return read_stored(*text);
}

bool tokens_fit(const TokenResponse& tokens) {
  for (const std::string* text :
       {&tokens.access_token, &tokens.access_expires_at, &tokens.refresh_token, &tokens.refresh_expires_at}) {
    if (text->size() > kMaxTokenBytes) return false;
  }
  return true;
}

lcu::Result<void, WebsiteError> save_stored_credentials(const WebsiteClient& client, const Stored& record) {
  if (!client.entry) return lcu::fail(new_website_error(kKeyringCode));
  const std::string text = write_stored(record);
  if (!platform::check_password_size(text)) return lcu::fail(new_website_error(kCredentialsTooLargeCode));
  auto saved = client.entry->set_password(text);
  if (!saved) {
    drop_keyring_error(std::move(saved.error()));
    return lcu::fail(new_website_error(kKeyringCode));
  }
  return {};
}

void delete_stored_credentials(const WebsiteClient& client) {
  if (!client.entry) return;
  if (auto deleted = client.entry->delete_password(); !deleted) drop_keyring_error(std::move(deleted.error()));
}

namespace {

// The clock counts nanoseconds, so the reader refuses instants outside 1677-09-21..2262-04-11.
// An expiry such as "9999-12-31T23:59:59Z" is still a valid instant, far ahead: it must not
// read as unparsable (which counts as expired and would end the link at the first refresh).
// Read with a year inside the span, it tells which side it lies on.
std::optional<bool> beyond_the_clock(std::string_view instant) {
  if (instant.size() < 4) return std::nullopt;
  int year = 0;
  for (char c : instant.substr(0, 4)) {
    if (c < '0' || c > '9') return std::nullopt;
    year = year * 10 + (c - '0');
  }
  if (year > 1700 && year < 2200) return std::nullopt;
  // A stand-in year that is a leap year exactly when this one is, so 29 February reads alike.
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (!lcu::parse_rfc3339((leap ? "2000" : "2001") + std::string(instant.substr(4)))) return std::nullopt;
  return year >= 2200;
}

}  // namespace

lcu::Result<void, WebsiteError> remove_stored_credentials(const WebsiteClient& client) {
  if (!client.entry) return {};
  auto deleted = client.entry->delete_password();
  if (deleted || deleted.error().kind == platform::CredentialError::Kind::NoEntry) return {};
  drop_keyring_error(std::move(deleted.error()));
  return lcu::fail(new_website_error(kKeyringCode));
}

bool expires_within(std::string_view instant, std::int64_t seconds, lcu::SysTime now) {
  const auto at = lcu::parse_rfc3339(instant);
  if (!at) {
    const auto later = beyond_the_clock(instant);
    return !(later && *later);
  }
  // In 128 bits: two instants of the clock's span (1677 to 2262) can lie further apart than
  // 64-bit nanoseconds reach, and so can `seconds` in nanoseconds.
  const __int128 left = static_cast<__int128>(at->time_since_epoch().count()) - now.time_since_epoch().count();
  return left < static_cast<__int128>(seconds) * 1'000'000'000;
}

bool expires_within(std::string_view instant, std::int64_t seconds) {
  return expires_within(instant, seconds, std::chrono::system_clock::now());
}

webview::Task<lcu::Result<AccessToken, WebsiteError>> get_access_token(WebsiteClient& client, bool force) {
  // Held to the end, whatever way the call ends.
  webview::AsyncMutex::Guard held = co_await client.token_lock.lock();
  std::optional<Stored> record = load_stored_credentials(client);
  if (!record) co_return lcu::fail(new_website_error(kNotLinkedCode));
  if (!force && !expires_within(record->access_expires_at, 60)) co_return AccessToken{record->access_token, *record};
  if (expires_within(record->refresh_expires_at, 0)) {
    delete_stored_credentials(client);
    co_return lcu::fail(new_website_error(kRelinkCode));
  }
  auto answer =
      post_json(client, kTokenRefreshPath, nlohmann::json{{"refreshToken", record->refresh_token}}, std::nullopt);
  if (!answer) {
    if (answer.error().status == 401) {
      delete_stored_credentials(client);
      co_return lcu::fail(new_website_error(kRelinkCode));
    }
    co_return lcu::fail(std::move(answer.error()));
  }
  std::optional<TokenResponse> tokens = read_token_response(*answer);
  if (!tokens) co_return lcu::fail(new_website_error(kUnknownCode));
  if (!tokens_fit(*tokens)) co_return lcu::fail(new_website_error(kCredentialsTooLargeCode));
  record->access_token = std::move(tokens->access_token);
  record->access_expires_at = std::move(tokens->access_expires_at);
  record->refresh_token = std::move(tokens->refresh_token);
  record->refresh_expires_at = std::move(tokens->refresh_expires_at);
  if (auto saved = save_stored_credentials(client, *record); !saved) co_return lcu::fail(std::move(saved.error()));
  co_return AccessToken{record->access_token, std::move(*record)};
}

webview::Task<lcu::Result<nlohmann::json, WebsiteError>> with_access_token(WebsiteClient& client,
                                                                           TokenRequest request) {
  auto token = co_await get_access_token(client, false);
  if (!token) co_return lcu::fail(std::move(token.error()));
  auto first = request(token->token);
  if (first || first.error().status != 401) co_return first;
  auto renewed = co_await get_access_token(client, true);
  if (!renewed) co_return lcu::fail(std::move(renewed.error()));
  co_return request(renewed->token);
}

}  // namespace lt::backend

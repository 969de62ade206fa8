#pragma once
// The stored credentials in the credential store, and a valid access token from them: reused
// while it has more than a minute left, otherwise bought anew with the refresh token, the
// record then saved with the new tokens. A refresh token that has run out or that the website
// refuses (401) ends the link on this device: the record is deleted and the code is "relink".
//
// `token_lock` makes every token use one at a time, so two commands that both find the access
// token about to expire cause one refresh: the second waits, then reads the record the first
// saved. The credential store calls block (D-Bus): they run only in command tasks, never on
// the window's thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/website/stored_credentials.hpp"
#include "backend/website/website_client.hpp"
#include "lcu/util/time_text.hpp"
#include "platform/tasks/task.hpp"

namespace lt::backend {

// The longest access token, refresh token or link secret taken from the website. Real ones are
// a few hundred bytes to a few KiB; a longer one is refused with "credentials_too_large" before
// anything is stored or kept. The whole record must also fit the credential store
// (platform::kMaxCredentialPasswordBytes).
inline constexpr std::size_t kMaxTokenBytes = std::size_t{16} * 1024;

// Whether the four tokens of an answer are within kMaxTokenBytes each (the two instants too,
// which are stored beside them).
bool tokens_fit(const TokenResponse& tokens);

// The record, when the entry exists, its password can be read and it reads as a record. Takes
// no lock; a record that does not read stays in the store untouched.
std::optional<Stored> load_stored_credentials(const WebsiteClient& client);

// Replaces the stored record; "credentials_too_large" (nothing sent to the store) when its text
// is longer than the store keeps, "keyring" without an entry or when the store refuses.
lcu::Result<void, WebsiteError> save_stored_credentials(const WebsiteClient& client, const Stored& record);

// Deletes the stored record; every failure (nothing stored included) is ignored.
void delete_stored_credentials(const WebsiteClient& client);

// Deletes the stored record for the unlink: a record that is not there (or no entry at all)
// counts as removed; any other failure of the store is "keyring".
lcu::Result<void, WebsiteError> remove_stored_credentials(const WebsiteClient& client);

// True when `instant` (RFC 3339 with offset) is less than `seconds` after `now`, to the
// nanosecond, or does not parse. An instant exactly `seconds` ahead is not within.
bool expires_within(std::string_view instant, std::int64_t seconds, lcu::SysTime now);
bool expires_within(std::string_view instant, std::int64_t seconds);

struct AccessToken {
  std::string token;
  Stored record;  // as stored after this call
};

// Under token_lock (a task waiting for it holds no worker): the stored access token while it has a minute left (unless
// `force`), else a refresh. Fails with "not_linked" (no record), "relink" (refresh token expired or refused with 401;
// the record is deleted), the refresh's own error (record kept), "unknown" (the answer lacks a token member; record
// kept) or "keyring" (the new record cannot be saved).
webview::Task<lcu::Result<AccessToken, WebsiteError>> get_access_token(WebsiteClient& client, bool force);

using TokenRequest = std::function<lcu::Result<nlohmann::json, WebsiteError>(const std::string& access_token)>;

// Runs `request` with a valid access token; answered 401, it is run once more after a forced
// refresh (a failing refresh is the result then), and that second answer is final, even a
// second 401.
webview::Task<lcu::Result<nlohmann::json, WebsiteError>> with_access_token(WebsiteClient& client, TokenRequest request);

}  // namespace lt::backend

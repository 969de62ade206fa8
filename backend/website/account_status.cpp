/*
 * Builds the account-status answer from three sources in a fixed order: the pending link
 * challenge, the stored credential record and, when online, the website's "/api/v1/me" reply. The
 * pending challenge is read and pruned under the client's pending_mutex before anything else. The
 * website is asked only when a record exists.
 */
#include "backend/website/account_status.hpp"

#include "backend/website/access_token.hpp"
#include "backend/website/website_answer.hpp"

namespace lt::backend {

namespace {

// The challenge in progress, unless its time is up: then the link is dropped for good.
std::optional<LinkChallenge> current_challenge(WebsiteClient& client) {
  // Declared before the lock so that it is destroyed after the lock is released: an expired
  // PendingLink swapped out here is freed outside pending_mutex.
  std::optional<PendingLink> expired;
  std::lock_guard lock(client.pending_mutex);
  if (!client.pending) return std::nullopt;
  if (expires_within(client.pending->challenge.expires_at, 0)) {
    // The swap empties client.pending, so a later call finds nothing pending rather than the same
    // expired challenge.
    expired.swap(client.pending);
    return std::nullopt;
  }
  return client.pending->challenge;
}

}  // namespace

webview::Task<AccountLink> read_account_link(WebsiteClient& client, bool online) {
  std::optional<LinkChallenge> challenge = current_challenge(client);
  const std::optional<Stored> record = load_stored_credentials(client);
  AccountLink link;
  link.website = client.base_url;
  if (!record) {
    // A challenge reaches the answer only while no record exists; a linked device reports no
    // pending link even if one is still running.
    link.pending = std::move(challenge);
    co_return link;
  }
  link.linked = true;
  link.riot_id = record->riot_id;
  link.profile_url = client.base_url + record->profile_path;
  if (!online) co_return link;

  // with_access_token supplies the token and may call the lambda a second time after a refresh, so
  // the lambda takes the client by reference and builds a new request each time.
  auto me = co_await with_access_token(client, [&client](const std::string& token) { return fetch_me(client, token); });
  if (me) {
    if (auto riot_id = string_member(*me, "riotId")) link.riot_id = std::move(riot_id);
    if (auto path = string_member(*me, "profilePath")) link.profile_url = client.base_url + *path;
    link.last_upload = string_member(*me, "lastUpload");
    link.visibility = string_member(*me, "visibility");
  } else if (me.error().code == kRelinkCode) {
    // The record has just been deleted: answer as the device now stands.
    AccountLink offline = co_await read_account_link(client, false);
    co_return offline;
  }
  co_return link;
}

}  // namespace lt::backend

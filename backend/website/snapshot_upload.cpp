/*
 * Uploads a snapshot of the linked player's League collection to the website and turns the
 * website's answer into the page's summary. upload_snapshot first checks for stored credentials
 * and a League client. It then reads the identity, game version, inventory and optional signed
 * inventory from the League client, and compares the PUUID with the linked one. Next it fetches a
 * nonce from the upload challenge, gzips the serialized snapshot and posts it with a bearer token.
 * The answer goes through upload_result_from. Each step runs only after the earlier ones succeed,
 * and the first failure ends the coroutine with its text.
 */
#include "backend/website/snapshot_upload.hpp"

#include "backend/website/access_token.hpp"
#include "backend/website/gzip_stream.hpp"
#include "backend/website/snapshot.hpp"
#include "backend/website/website_answer.hpp"
#include "lcu/collection/inventory_fetch.hpp"
#include "lcu/connection/lcu_api.hpp"
#include "lcu/connection/player_identity.hpp"
#include "lcu/connection/watcher.hpp"
#include "lcu/util/time_text.hpp"
#include "lcu/util/ui_language.hpp"

namespace lt::backend {

namespace {

// Every website failure reaches the caller as this message text, so the result's error type stays
// a plain string.
std::string text_of(const WebsiteError& error) { return website_error_message(error); }

}  // namespace

// Missing or non-string members give empty strings rather than failing: the tests expect a
// snapshotId of 5 to come out as "". The profile URL is base_url joined to the answer's path with
// no separator, so "B" and "/u/x" give "B/u/x".
UploadResult upload_result_from(const nlohmann::json& answer, std::string_view base_url,
                                std::string_view stored_profile_path) {
  UploadResult result;
  result.snapshot_id = string_member(answer, "snapshotId").value_or("");
  result.trust_level = string_member(answer, "trustLevel").value_or("");
  // A non-negative integer keeps its low 32 bits; anything else counts 0.
  if (answer.is_object()) {
    // is_number_unsigned is false for -3 and 2.5, so both leave 0. 4294967297 is 2^32+1, and the
    // cast keeps 1.
    if (auto it = answer.find("items"); it != answer.end() && it->is_number_unsigned())
      result.items = static_cast<std::uint32_t>(it->get<std::uint64_t>());
  }
  // In the tests, an entry of findings without a rule, such as a bare 3, adds no warning.
  result.warnings = finding_rules(answer);
  result.profile_url =
      std::string(base_url) + string_member(answer, "profilePath").value_or(std::string(stored_profile_path));
  return result;
}

// The credentials are checked before the League client, so an unlinked account reports "not
// linked" even when no client is connected.
webview::Task<lcu::Result<UploadResult, std::string>> upload_snapshot(WebsiteClient& client,
                                                                      std::optional<lcu::LcuClient> league) {
  const std::optional<Stored> linked = load_stored_credentials(client);
  if (!linked) co_return lcu::fail(text_of(new_website_error(kNotLinkedCode)));
  if (!league) co_return lcu::fail(lcu::not_connected_message());

  UploadSnapshot snapshot;
  // Taken before any read, so every purchase date is compared with the moment the snapshot began.
  snapshot.captured_at = lcu::now_rfc3339();
  auto identity = lcu::read_player_identity(*league);
  if (!identity) co_return lcu::fail(lcu::fmt_lcu_error(identity.error()));
  snapshot.account = std::move(*identity);

  auto version = league->get_json<std::string>(lcu::api::kGameVersion);
  if (!version) co_return lcu::fail(lcu::fmt_lcu_error(version.error()));
  auto normalized = normalize_game_version(*version);
  if (!normalized) {
    // The raw version text is appended to the error, so the user sees what the client reported.
    // pick_text picks the language at this moment.
    const lcu::LcuError unexpected = lcu::LcuError::Message{
        std::string(lcu::pick_text("Unerwartete Spielversion: ", "Unexpected game version: ")) + *version};
    co_return lcu::fail(lcu::fmt_lcu_error(unexpected));
  }
  snapshot.game_version = std::move(*normalized);

  // An inventory that cannot be read at all must not go out as an empty one: the website
  // would empty the player's profile.
  auto inventory = lcu::collection::fetch_inventory(*league);
  if (!inventory) co_return lcu::fail(lcu::collection::inventory_unavailable_message());
  snapshot.items = build_snapshot_items(*inventory, snapshot.captured_at);

  // A failed read here is not an error: the evidence is simply left out, and the upload goes on.
  auto signed_inventory = league->get_json<std::string>(lcu::api::kSignedInventory);
  snapshot.evidence =
      snapshot_evidence(signed_inventory ? std::optional<std::string>(std::move(*signed_inventory)) : std::nullopt);

  // Checked after every League read but before any website request, so nothing is sent to the
  // website for an account other than the linked one.
  if (snapshot.account.puuid != linked->puuid) {
    co_return lcu::fail(
        std::string(lcu::pick_text("Im Client ist ein anderer Account eingeloggt als der verknüpfte.",
                                   "A different account than the linked one is logged in to the client.")));
  }

  // with_access_token wraps only the challenge. The tests show a 401 here leads to one token
  // refresh and one repeat. The body is an empty JSON object, sent as "{}".
  auto challenge = co_await with_access_token(client, [&client](const std::string& token) {
    return post_json(client, kUploadChallengePath, nlohmann::json::object(), token);
  });
  if (!challenge) co_return lcu::fail(text_of(challenge.error()));
  auto nonce = string_member(*challenge, "nonce");
  // A nonce that is not a string, such as the number 5, counts as the unknown website error.
  if (!nonce) co_return lcu::fail(text_of(new_website_error(kUnknownCode)));
  snapshot.nonce = std::move(*nonce);

  auto body = gzip_stream(serialize_upload_snapshot(snapshot));
  if (!body) co_return lcu::fail(text_of(new_website_error(kUnknownCode)));

  // The tests show this token is the refreshed one when the challenge needed a refresh. The upload
  // below is sent once, outside with_access_token, so a 401 on it is not repeated.
  auto token = co_await get_access_token(client, false);
  if (!token) co_return lcu::fail(text_of(token.error()));
  HttpRequest upload;
  upload.method = "POST";
  upload.url = client.base_url + std::string(kSnapshotsPath);
  upload.headers = {bearer_header(token->token), "content-type: application/json", "content-encoding: gzip"};
  upload.body = std::move(*body);
  auto answer = send_website_request(client, std::move(upload));
  if (!answer) co_return lcu::fail(text_of(answer.error()));
  // The stored profile path comes from the token's record and is used when the answer names none.
  co_return upload_result_from(*answer, client.base_url, token->record.profile_path);
}

}  // namespace lt::backend

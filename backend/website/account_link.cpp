/*
 * Runs the account link through three calls that share one WebsiteClient. link_start reads the
 * player identity from the League client and posts it to the website. It checks the challenge in
 * the answer and swaps it into client.pending under pending_mutex. link_verify copies that pending
 * link under the same mutex and posts its id and secret without holding the lock; once the answer
 * is linked with tokens, it saves a record under token_lock and then clears the pending link.
 * unlink_account deletes the record under token_lock and clears the pending link.
 */
#include "backend/website/account_link.hpp"

#include "backend/website/access_token.hpp"
#include "backend/website/website_answer.hpp"
#include "lcu/connection/player_identity.hpp"
#include "lcu/connection/watcher.hpp"

namespace lt::backend {

namespace {

// Turns a bare code into the text a website error with that code gets; in English kUnknownCode
// reads "Website error 0 (unknown)", as the tests expect.
std::string text_of(std::string_view code) { return website_error_message(new_website_error(code)); }

// A string member, or nothing when it is missing or of another kind (the answer then lacks
// what the link needs: "unknown").
std::optional<std::string> required_string_field(const nlohmann::json& object, std::string_view name) {
  return string_member(object, name);
}

// A name of "iconName": a string or null.
bool read_name(const nlohmann::json& value, std::optional<std::string>& out) {
  if (value.is_null()) return true;
  // Any other kind, such as a number, fails the whole name, not just this language.
  if (!value.is_string()) return false;
  out = value.get<std::string>();
  return true;
}

// An optional icon id: absent, null, or an integer in 0..2^32-1.
bool read_icon_id(const nlohmann::json& object, std::string_view name, std::optional<std::uint32_t>& out) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_number_integer()) return false;
  // Non-negative parsed integers are kept as unsigned by the library, so they are read as 64 bits
  // here; 4294967296 is above 0xffffffff and fails, unlike the wrap link_start allows.
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    if (v > 0xffffffffu) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
  }
  const auto v = it->get<std::int64_t>();
  if (v < 0 || v > 0xffffffff) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

IconName deserialize_icon_name(const nlohmann::json& value) {
  IconName name;
  if (value.is_object()) {
    const auto de = value.find("de");
    const auto en = value.find("en");
    // A missing member passes; a present one that is neither string nor null fails the name.
    if ((de == value.end() || read_name(*de, name.de)) && (en == value.end() || read_name(*en, name.en))) return name;
  } else if (value.is_array() && value.size() == 2) {
    // Index 0 is de and index 1 is en; any other size falls through to both absent.
    if (read_name(value[0], name.de) && read_name(value[1], name.en)) return name;
  }
  // A fresh IconName drops what read_name wrote before a failure: {"de":"Poro","en":5} gives both
  // absent, not de alone.
  return IconName{};
}

std::optional<VerifyResponse> read_verify_response(const nlohmann::json& answer) {
  if (!answer.is_object()) return std::nullopt;
  VerifyResponse r;
  const auto linked = answer.find("linked");
  // Without a boolean linked member the answer fails even when tokens are present.
  if (linked == answer.end() || !linked->is_boolean()) return std::nullopt;
  r.linked = linked->get<bool>();
  if (!read_icon_id(answer, "iconId", r.icon_id) || !read_icon_id(answer, "currentIconId", r.current_icon_id))
    return std::nullopt;
  // A null profilePath counts as absent, which link_verify turns into an empty path.
  if (const auto path = answer.find("profilePath"); path != answer.end() && !path->is_null()) {
    if (!path->is_string()) return std::nullopt;
    r.profile_path = path->get<std::string>();
  }
  // Tokens are read whatever linked says; link_verify uses them only when linked is true.
  r.tokens = read_token_response(answer);
  return r;
}

lcu::Result<LinkChallenge, std::string> link_start(WebsiteClient& client, const std::optional<lcu::LcuClient>& league) {
  // Without a League client, or at the identity failure below, nothing is sent to the website.
  if (!league) return lcu::fail(lcu::not_connected_message());
  auto identity = lcu::read_player_identity(*league);
  if (!identity) return lcu::fail(lcu::fmt_lcu_error(identity.error()));

  const nlohmann::json body = {{"deviceName", kDeviceName},
                               {"gameName", identity->game_name},
                               {"puuid", identity->puuid},
                               {"region", identity->region},
                               {"tagLine", identity->tag_line}};
  // The test checks that this start request carries no authorization header.
  auto answer = post_json(client, kLinkStartPath, body, std::nullopt);
  if (!answer) return lcu::fail(website_error_message(answer.error()));

  const nlohmann::json& a = *answer;
  if (!a.is_object()) return lcu::fail(text_of(kUnknownCode));
  LinkChallenge challenge;
  // A non-negative integer; a larger one than 32 bits keeps its low 32 bits.
  const auto icon_id = a.find("iconId");
  if (icon_id == a.end() || !icon_id->is_number_integer() ||
      (!icon_id->is_number_unsigned() && icon_id->get<std::int64_t>() < 0))
    return lcu::fail(text_of(kUnknownCode));
  // Reading as uint64 and then casting keeps the low 32 bits: 4294967296 + 7 becomes 7.
  challenge.icon_id = static_cast<std::uint32_t>(icon_id->get<std::uint64_t>());
  // A missing iconName keeps the default, both names absent, the same as a malformed one.
  if (const auto name = a.find("iconName"); name != a.end()) challenge.icon_name = deserialize_icon_name(*name);
  auto expires_at = required_string_field(a, "expiresAt");
  auto riot_id = required_string_field(a, "riotId");
  auto challenge_id = required_string_field(a, "challengeId");
  auto secret = required_string_field(a, "secret");
  // All four are checked before anything is moved or stored, so a failing answer leaves
  // client.pending as it was.
  if (!expires_at || !riot_id || !challenge_id || !secret) return lcu::fail(text_of(kUnknownCode));
  // The secret is kept until the link check sends it back.
  if (secret->size() > kMaxTokenBytes) return lcu::fail(text_of(kCredentialsTooLargeCode));
  challenge.expires_at = std::move(*expires_at);
  challenge.riot_id = std::move(*riot_id);

  // The start's puuid travels with the challenge, so link_verify stores the account that started
  // the link without asking the League client again.
  std::optional<PendingLink> pending =
      PendingLink{std::move(*challenge_id), std::move(*secret), challenge, identity->puuid};
  {
    // The older link, if any, is released outside the lock.
    std::lock_guard lock(client.pending_mutex);
    client.pending.swap(pending);
  }
  return challenge;
}

webview::Task<lcu::Result<LinkCheck, std::string>> link_verify(WebsiteClient& client) {
  std::optional<PendingLink> copy;
  {
    std::lock_guard lock(client.pending_mutex);
    copy = client.pending;
  }
  if (!copy) co_return lcu::fail(text_of(kNoPendingCode));

  auto answer =
      post_json(client, kLinkVerifyPath, {{"challengeId", copy->challenge_id}, {"secret", copy->secret}}, std::nullopt);
  if (!answer) {
    if (answer.error().code == "challenge_expired" || answer.error().code == "challenge_not_found")
      clear_pending_link(client, *copy);
    co_return lcu::fail(website_error_message(answer.error()));
  }
  std::optional<VerifyResponse> check = read_verify_response(*answer);
  if (!check) co_return lcu::fail(text_of(kUnknownCode));
  // Not yet linked: the icon ids go back and the pending link stays for another check.
  if (!check->linked) co_return LinkCheck{false, check->icon_id, check->current_icon_id, std::nullopt};
  if (!check->tokens) co_return lcu::fail(text_of(kUnknownCode));
  // This is checked before the lock is taken, so oversized tokens never reach the store and the
  // link stays pending.
  if (!tokens_fit(*check->tokens)) co_return lcu::fail(text_of(kCredentialsTooLargeCode));

  // unlink_account takes the same lock, so a save and a delete never interleave.
  webview::AsyncMutex::Guard held = co_await client.token_lock.lock();
  TokenResponse& tokens = *check->tokens;
  // A missing path becomes "", so the profile URL is the base address alone.
  const std::string profile_path = check->profile_path.value_or("");
  const Stored record{std::move(tokens.access_token),
                      std::move(tokens.access_expires_at),
                      std::move(tokens.refresh_token),
                      std::move(tokens.refresh_expires_at),
                      profile_path,
                      copy->challenge.riot_id,
                      copy->puuid};
  // A failed save returns before clearing, so the link stays pending and can be checked again.
  if (auto saved = save_stored_credentials(client, record); !saved)
    co_return lcu::fail(website_error_message(saved.error()));
  clear_pending_link(client, *copy);
  co_return LinkCheck{true, std::nullopt, std::nullopt, client.base_url + profile_path};
}

webview::Task<lcu::Result<void, std::string>> unlink_account(WebsiteClient& client) {
  webview::AsyncMutex::Guard held = co_await client.token_lock.lock();
  auto removed = remove_stored_credentials(client);
  // The pending link is cleared even when removal failed, as the test with a refusing store
  // checks.
  clear_pending_link(client);
  if (!removed) co_return lcu::fail(website_error_message(removed.error()));
  co_return lcu::Result<void, std::string>{};
}

}  // namespace lt::backend

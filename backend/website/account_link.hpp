#pragma once
// The account link: the website names a profile icon the player is to select in the League
// client, checks the player's current icon when asked, and once it sees the named one answers
// with tokens, which become the stored credential record. The challenge in between lives in
// memory only (WebsiteClient::pending), its secret never shown to the page.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/website/stored_credentials.hpp"
#include "backend/website/website_client.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/util/result.hpp"
#include "platform/tasks/task.hpp"

namespace lt::backend {

inline constexpr std::string_view kDeviceName = "LoL Trovanta Desktop";

// The challenge icon's names: an object whose "de" and "en" are each a string or null (missing
// counts as null, other members are ignored), or an array of exactly those two values; any
// other shape gives both absent. It never fails.
IconName deserialize_icon_name(const nlohmann::json& value);

// What the website answered to a link check.
struct VerifyResponse {
  bool linked = false;
  std::optional<std::uint32_t> icon_id;
  std::optional<std::uint32_t> current_icon_id;
  std::optional<std::string> profile_path;
  std::optional<TokenResponse> tokens;  // only when all four token members are strings
};

// Nothing when the answer is not an object, "linked" is not a boolean, an icon id is neither
// absent, null nor an integer in 0..2^32-1, or "profilePath" neither absent, null nor a string.
std::optional<VerifyResponse> read_verify_response(const nlohmann::json& answer);

// Reads the player identity from the connected League client, asks the website for a challenge
// and keeps it as the pending link (replacing any older one). The text on failure: not
// connected, the identity's, the website error's, or "unknown" for an answer without an
// "iconId" (a non-negative integer, its low 32 bits kept), "expiresAt", "riotId",
// "challengeId" or "secret".
lcu::Result<LinkChallenge, std::string> link_start(WebsiteClient& client, const std::optional<lcu::LcuClient>& league);

// Asks the website whether the pending challenge is met. Not yet: the icon ids, the link stays
// pending. Met: under token_lock the tokens are stored and the pending link cleared, and the
// answer is the profile address. Only "challenge_expired" and "challenge_not_found" clear the
// pending link on failure.
webview::Task<lcu::Result<LinkCheck, std::string>> link_verify(WebsiteClient& client);

// Under token_lock: deletes the stored record and clears the pending link. A record that is
// not there counts as removed; a credential store that fails to delete it answers the
// "keyring" text (the tokens would otherwise stay stored while the page says unlinked).
webview::Task<lcu::Result<void, std::string>> unlink_account(WebsiteClient& client);

}  // namespace lt::backend

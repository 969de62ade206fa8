#pragma once
// The website commands' answers as the page sees them: the account link state, the running
// link challenge (never with its secret), the challenge icon's names, the result of checking a
// challenge and the result of a snapshot upload. Plain values with their compact JSON writers
// (members in declared order, null for an empty nullable member) and their descriptions for the
// typed-binding registry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lcu/util/type_meta.hpp"

namespace lcu::json {
class JsonWriter;
}

namespace lt::backend {

// The challenge icon's name in both languages, so the player can search for it in the client.
inline constexpr lcu::meta::DeclPlace kIconNamePlace{"backend/website/website_types.hpp", __LINE__ + 1};
struct IconName {
  std::optional<std::string> de;
  std::optional<std::string> en;

  friend bool operator==(const IconName&, const IconName&) = default;
};

// A running link as the page shows it (without the secret).
inline constexpr lcu::meta::DeclPlace kLinkChallengePlace{"backend/website/website_types.hpp", __LINE__ + 1};
struct LinkChallenge {
  std::uint32_t icon_id = 0;
  IconName icon_name;
  std::string expires_at;  // RFC 3339, UTC
  std::string riot_id;

  friend bool operator==(const LinkChallenge&, const LinkChallenge&) = default;
};

// The answer of `account_status`.
inline constexpr lcu::meta::DeclPlace kAccountLinkPlace{"backend/website/website_types.hpp", __LINE__ + 1};
struct AccountLink {
  bool linked = false;
  std::optional<std::string> riot_id;
  std::optional<std::string> profile_url;
  std::optional<std::string> last_upload;
  std::optional<std::string> visibility;
  std::optional<LinkChallenge> pending;
  std::string website;

  friend bool operator==(const AccountLink&, const AccountLink&) = default;
};

// The answer of `upload_snapshot`.
inline constexpr lcu::meta::DeclPlace kUploadResultPlace{"backend/website/website_types.hpp", __LINE__ + 1};
struct UploadResult {
  std::string snapshot_id;
  std::string trust_level;
  std::uint32_t items = 0;
  std::vector<std::string> warnings;  // possibly empty, never null
  std::string profile_url;

  friend bool operator==(const UploadResult&, const UploadResult&) = default;
};

// The answer of `link_verify`.
inline constexpr lcu::meta::DeclPlace kLinkCheckPlace{"backend/website/website_types.hpp", __LINE__ + 1};
struct LinkCheck {
  bool linked = false;
  std::optional<std::uint32_t> icon_id;
  std::optional<std::uint32_t> current_icon_id;
  std::optional<std::string> profile_url;

  friend bool operator==(const LinkCheck&, const LinkCheck&) = default;
};

// Each writes one value at the writer's current position.
void write_json(lcu::json::JsonWriter& out, const IconName& name);
void write_json(lcu::json::JsonWriter& out, const LinkChallenge& challenge);
void write_json(lcu::json::JsonWriter& out, const AccountLink& link);
void write_json(lcu::json::JsonWriter& out, const UploadResult& result);
void write_json(lcu::json::JsonWriter& out, const LinkCheck& check);

// The whole JSON text of one value.
std::string to_json(const IconName& name);
std::string to_json(const LinkChallenge& challenge);
std::string to_json(const AccountLink& link);
std::string to_json(const UploadResult& result);
std::string to_json(const LinkCheck& check);

// Typed-binding descriptions (module `lol_trovanta_lib::website`).
const lcu::meta::TypeMeta& icon_name_meta();
const lcu::meta::TypeMeta& link_challenge_meta();
const lcu::meta::TypeMeta& account_link_meta();
const lcu::meta::TypeMeta& upload_result_meta();
const lcu::meta::TypeMeta& link_check_meta();

}  // namespace lt::backend

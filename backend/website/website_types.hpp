#pragma once
// The website commands' answers as the page sees them: the account link state, the running
// link challenge (never with its secret), the challenge icon's names, the result of checking a
// challenge and the result of a snapshot upload. Each is declared once (lcu/json/record.hpp):
// its table drives the compact JSON writer (members in declared order, null for an empty
// nullable member) and the description for the typed-binding registry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lcu/json/record.hpp"
#include "lcu/json/record_writer.hpp"
#include "lcu/json/type_meta.hpp"

namespace lt::backend {

inline constexpr std::string_view kWebsiteModule = "lol_trovanta_lib::website";

// The challenge icon's name in both languages, so the player can search for it in the client.
struct IconName {
  std::optional<std::string> de;
  std::optional<std::string> en;

  friend bool operator==(const IconName&, const IconName&) = default;
};

// A running link as the page shows it (without the secret).
struct LinkChallenge {
  std::uint32_t icon_id = 0;
  IconName icon_name;
  std::string expires_at;  // RFC 3339, as the website sent it
  std::string riot_id;

  friend bool operator==(const LinkChallenge&, const LinkChallenge&) = default;
};

// The answer of `account_status`.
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
struct UploadResult {
  std::string snapshot_id;
  std::string trust_level;
  std::uint32_t items = 0;
  std::vector<std::string> warnings;  // possibly empty, never null
  std::string profile_url;

  friend bool operator==(const UploadResult&, const UploadResult&) = default;
};

// The answer of `link_verify`.
struct LinkCheck {
  bool linked = false;
  std::optional<std::uint32_t> icon_id;
  std::optional<std::uint32_t> current_icon_id;
  std::optional<std::string> profile_url;

  friend bool operator==(const LinkCheck&, const LinkCheck&) = default;
};

// No naming rule: the declared names are the wire names.
constexpr auto json_record(lcu::json::For<IconName>) {
  using lcu::json::field;
  return lcu::json::record<IconName>("IconName", field("de", &IconName::de), field("en", &IconName::en))
      .described(kWebsiteModule);
}

constexpr auto json_record(lcu::json::For<LinkChallenge>) {
  using lcu::json::field;
  return lcu::json::record<LinkChallenge>(
             "LinkChallenge", field("icon_id", &LinkChallenge::icon_id),
             field("icon_name", &LinkChallenge::icon_name)
                 .doc("Name des Icons auf Deutsch und Englisch, damit man es im Client suchen kann."),
             field("expires_at", &LinkChallenge::expires_at), field("riot_id", &LinkChallenge::riot_id))
      .camel_case()
      .described(kWebsiteModule)
      .doc("Laufende Verknüpfung, wie sie die UI anzeigt (ohne Secret).");
}

constexpr auto json_record(lcu::json::For<AccountLink>) {
  using lcu::json::field;
  return lcu::json::record<AccountLink>(
             "AccountLink", field("linked", &AccountLink::linked), field("riot_id", &AccountLink::riot_id),
             field("profile_url", &AccountLink::profile_url), field("last_upload", &AccountLink::last_upload),
             field("visibility", &AccountLink::visibility), field("pending", &AccountLink::pending),
             field("website", &AccountLink::website))
      .camel_case()
      .described(kWebsiteModule);
}

constexpr auto json_record(lcu::json::For<UploadResult>) {
  using lcu::json::field;
  return lcu::json::record<UploadResult>(
             "UploadResult", field("snapshot_id", &UploadResult::snapshot_id),
             field("trust_level", &UploadResult::trust_level), field("items", &UploadResult::items),
             field("warnings", &UploadResult::warnings), field("profile_url", &UploadResult::profile_url))
      .camel_case()
      .described(kWebsiteModule);
}

constexpr auto json_record(lcu::json::For<LinkCheck>) {
  using lcu::json::field;
  return lcu::json::record<LinkCheck>(
             "LinkCheck", field("linked", &LinkCheck::linked), field("icon_id", &LinkCheck::icon_id),
             field("current_icon_id", &LinkCheck::current_icon_id), field("profile_url", &LinkCheck::profile_url))
      .camel_case()
      .described(kWebsiteModule);
}

// The whole compact JSON text of any declared value (lcu/json/record_writer.hpp); the binding
// descriptions come from lcu::meta::describe<T>() (lcu/json/record_meta.hpp).
using lcu::json::to_json;

}  // namespace lt::backend

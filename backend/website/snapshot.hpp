#pragma once
// The snapshot a linked player uploads to the website: the payload as a wire format written in
// its declared member order (not key-sorted), the rules that pick the uploaded items and their
// purchase dates, the accepted game versions and the signed-inventory evidence.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/collection/model.hpp"
#include "lcu/connection/player_identity.hpp"
#include "lcu/json/record.hpp"
#include "lt_settings.hpp"

namespace lt::backend {

inline constexpr std::string_view kSnapshotClientName = "lol-trovanta-desktop";
inline constexpr std::string_view kSnapshotClientVersion = lt::settings::kAppVersion;
// The upload schema knows the Windows client only; the website may refuse any other value.
inline constexpr std::string_view kSnapshotClientOs = "windows";

// Evidence longer than this many bytes is left out.
inline constexpr std::size_t kMaxEvidenceBytes = 200000;

struct SnapshotItem {
  lcu::model::Game game = lcu::model::Game::Lol;
  lcu::model::ItemCategory category = lcu::model::ItemCategory::Other;
  std::string inventory_type;
  std::int64_t item_id = 0;
  lcu::model::OwnershipType ownership_type = lcu::model::OwnershipType::Owned;
  std::optional<std::string> purchase_date;

  friend bool operator==(const SnapshotItem&, const SnapshotItem&) = default;
};

// "game", "category", "inventoryType", "itemId", "ownershipType", "purchaseDate" (null when absent).
constexpr auto json_record(lcu::json::For<SnapshotItem>) {
  using lcu::json::field;
  return lcu::json::record<SnapshotItem>(
             "SnapshotItem", field("game", &SnapshotItem::game), field("category", &SnapshotItem::category),
             field("inventory_type", &SnapshotItem::inventory_type), field("item_id", &SnapshotItem::item_id),
             field("ownership_type", &SnapshotItem::ownership_type),
             field("purchase_date", &SnapshotItem::purchase_date))
      .camel_case();
}

struct UploadSnapshot {
  std::uint32_t schema_version = 1;
  std::string nonce;  // empty until the upload challenge is answered
  std::string captured_at;
  lcu::PlayerIdentity account;
  std::string game_version;  // after normalize_game_version
  std::vector<SnapshotItem> items;
  std::optional<std::string> evidence;  // the client's signed inventory text
};

// True when bytes 0-3, 5-6, 8-9, 11-12, 14-15 and 17-18 of a 20-byte date are ASCII digits.
bool check_digit_positions(std::string_view date);

// The items the website takes: owned or loyalty items of League (and free ward skins and
// emotes), no chromas, ids 0..2^31-1, no tier copy of an owned skin (id + 60000000) and no
// champion id of 60000 or more, an inventory type of 1..64 bytes of A-Z, 0-9 and "_", and only
// the first kept item of each category and id. A purchase date survives only in the form
// YYYY-MM-DDTHH:MM:SSZ, not before 2009 and not after `captured_at` (compared as bytes).
std::vector<SnapshotItem> build_snapshot_items(const std::vector<lcu::model::InventoryItem>& items,
                                               std::string_view captured_at);

// The longest leading run of digits and "." when it has two or three non-empty parts
// ("14.23.635+abc" -> "14.23.635"); else nothing ("14.23.635.1234", "14", "14..3", "").
std::optional<std::string> normalize_game_version(std::string_view text);

// The signed inventory as evidence when it has 1 to kMaxEvidenceBytes bytes.
std::optional<std::string> snapshot_evidence(std::optional<std::string> signed_inventory);

// The payload as compact JSON in declared member order; "summonerLevel", "profileIconId" and
// "evidence" are left out when absent, "purchaseDate" is written null.
std::string serialize_upload_snapshot(const UploadSnapshot& snapshot);

}  // namespace lt::backend

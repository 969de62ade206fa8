/*
 * Turns a collected inventory and account data into the upload payload for the website.
 * build_snapshot_items filters and deduplicates items in two passes. The date, version and
 * evidence helpers check single values, and each returns nothing when a value fails.
 * serialize_upload_snapshot writes the assembled UploadSnapshot by hand around the items table.
 */
#include "backend/website/snapshot.hpp"

#include <set>
#include <utility>

#include "lcu/json/writer.hpp"
#include "lcu/json/record_writer.hpp"

namespace lt::backend {

namespace {

using lcu::model::Game;
using lcu::model::ItemCategory;
using lcu::model::OwnershipType;

constexpr std::int64_t kTierOffset = 60000000;  // a skin's tier copy has the skin's id plus this
constexpr std::string_view kEarliestPurchase = "2009-01-01T00:00:00Z";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Free-to-play items count only as League ward skins or emotes; rented and unknown ownership never
// count.
bool uploaded_ownership(const lcu::model::InventoryItem& item) {
  switch (item.ownership_type) {
    case OwnershipType::Owned:
    case OwnershipType::Loyalty:
      return true;
    case OwnershipType::F2p:
      return item.game == Game::Lol &&
             (item.category == ItemCategory::WardSkin || item.category == ItemCategory::Emote);
    case OwnershipType::Rented:
    case OwnershipType::Unknown:
      return false;
  }
  // Reached only for a value outside the listed enumerators.
  return false;
}

bool valid_inventory_type(std::string_view type) {
  if (type.empty() || type.size() > 64) return false;
  for (char c : type)
    if (!((c >= 'A' && c <= 'Z') || is_digit(c) || c == '_')) return false;
  return true;
}

// Byte comparison orders dates correctly only because the form is fixed. "2024-05-06T07:08:09Z" is
// kept when it is not after captured_at, while "2008-12-31T23:59:59Z" sorts before
// kEarliestPurchase and is dropped.
std::optional<std::string> uploaded_date(const std::optional<std::string>& date, std::string_view captured_at) {
  if (!date) return std::nullopt;
  const std::string_view d = *date;
  if (d.size() != 20 || d[4] != '-' || d[7] != '-' || d[10] != 'T' || d[13] != ':' || d[16] != ':' || d[19] != 'Z')
    return std::nullopt;
  if (!check_digit_positions(d)) return std::nullopt;
  if (d < kEarliestPurchase || d > captured_at) return std::nullopt;
  return *date;
}

}  // namespace

bool check_digit_positions(std::string_view date) {
  // Guards the highest index read below, 18.
  if (date.size() < 19) return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
    if (!is_digit(date[i])) return false;
  return true;
}

std::vector<SnapshotItem> build_snapshot_items(const std::vector<lcu::model::InventoryItem>& items,
                                               std::string_view captured_at) {
  // The first pass collects owned skins so that a tier copy is dropped wherever it stands in the
  // list. With skin 1001 owned, item 60001001 is skipped even if it comes first.
  std::set<std::int64_t> owned_skins;
  for (const auto& item : items)
    if (item.category == ItemCategory::ChampionSkin && item.ownership_type == OwnershipType::Owned)
      owned_skins.insert(item.item_id);

  std::vector<SnapshotItem> out;
  std::set<std::pair<ItemCategory, std::int64_t>> kept;
  for (const auto& item : items) {
    if (!uploaded_ownership(item)) continue;
    if (item.game != Game::Lol) continue;
    if (item.category == ItemCategory::ChampionSkinChroma) continue;
    // Upper bound 2147483647 is 2^31-1, so every uploaded id fits a signed 32-bit integer.
    if (item.item_id < 0 || item.item_id > 2147483647) continue;
    if (item.category == ItemCategory::ChampionSkin && item.item_id >= kTierOffset &&
        owned_skins.contains(item.item_id - kTierOffset))
      continue;
    if (item.category == ItemCategory::Champion && item.item_id >= 60000) continue;
    if (!valid_inventory_type(item.inventory_type)) continue;
    // Only items that stayed block a later one.
    if (!kept.insert({item.category, item.item_id}).second) continue;
    out.push_back(SnapshotItem{Game::Lol, item.category, item.inventory_type, item.item_id, item.ownership_type,
                               uploaded_date(item.purchase_date, captured_at)});
  }
  return out;
}

// "14.23.635+abc": the run stops at '+', giving "14.23.635" with 3 parts. "14..3" fails at the
// second '.', where i equals part_start. "14." fails at the end of the run for the same reason.
std::optional<std::string> normalize_game_version(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && (is_digit(text[end]) || text[end] == '.')) ++end;
  const std::string_view run = text.substr(0, end);
  std::size_t parts = 1;
  std::size_t part_start = 0;
  // The loop runs to run.size() inclusive, so the end of the text closes the last part just as a
  // '.' would.
  for (std::size_t i = 0; i <= run.size(); ++i) {
    if (i < run.size() && run[i] != '.') continue;
    if (i == part_start) return std::nullopt;  // an empty part (also the empty text)
    if (i < run.size()) ++parts;
    part_start = i + 1;
  }
  if (parts < 2 || parts > 3) return std::nullopt;
  return std::string(run);
}

std::optional<std::string> snapshot_evidence(std::optional<std::string> signed_inventory) {
  if (!signed_inventory || signed_inventory->empty() || signed_inventory->size() > kMaxEvidenceBytes)
    return std::nullopt;
  return signed_inventory;
}

// The items come from their table; the rest is written here because its wire form is not
// "every member in declared order": the client object is fixed text, "summonerLevel",
// "profileIconId" and "evidence" are left out when absent (a table writes null), and the
// evidence is wrapped in an object of its own.
std::string serialize_upload_snapshot(const UploadSnapshot& s) {
  // Members are written in the order the website's schema lists them, not key-sorted.
  lcu::json::JsonWriter out;
  out.begin_object()
      .member("schemaVersion", s.schema_version)
      .member("nonce", s.nonce)
      .member("capturedAt", s.captured_at)
      .key("client")
      .begin_object()
      .member("name", kSnapshotClientName)
      .member("version", kSnapshotClientVersion)
      .member("os", kSnapshotClientOs)
      .end_object()
      .key("account")
      .begin_object()
      .member("puuid", s.account.puuid)
      .member("gameName", s.account.game_name)
      .member("tagLine", s.account.tag_line)
      .member("region", s.account.region);
  if (s.account.summoner_level) out.member("summonerLevel", *s.account.summoner_level);
  if (s.account.profile_icon_id) out.member("profileIconId", *s.account.profile_icon_id);
  out.end_object().member("gameVersion", s.game_version).key("items");
  // The items go through SnapshotItem's record table, which writes purchaseDate as null when
  // absent.
  lcu::json::write_value(out, s.items);
  if (s.evidence) out.key("evidence").begin_object().member("riotSignedInventory", *s.evidence).end_object();
  out.end_object();
  return std::move(out).take();
}

}  // namespace lt::backend

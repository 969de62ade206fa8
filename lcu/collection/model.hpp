#pragma once
// The normalised inventory: one entry per owned, rented or free item, with its category,
// game and ownership, and the per-category counts built from it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/util/type_meta.hpp"

namespace lcu::json {
class JsonWriter;
}

namespace lcu::model {

// Declared order is the comparison order: every sort by category uses it, and tests for
// "at or after ChampionSkinChroma" rely on it.
inline constexpr meta::DeclPlace kItemCategoryPlace{"lcu/collection/model.hpp", __LINE__ + 1};
enum class ItemCategory : std::uint8_t {
  Champion,
  ChampionSkin,
  ChampionSkinChroma,
  WardSkin,
  SummonerIcon,
  Emote,
  RegaliaBanner,
  RegaliaCrest,
  Statstone,
  SkinAugment,
  NexusFinisher,
  SkinBorder,
  AchievementTitle,
  TftCompanion,
  TftMapSkin,
  TftDamageSkin,
  TftZoomSkin,
  TftPlaybook,
  EventPass,
  Bundle,
  Other,
};
inline constexpr std::size_t kItemCategoryCount = 21;

inline constexpr meta::DeclPlace kGamePlace{"lcu/collection/model.hpp", __LINE__ + 1};
enum class Game : std::uint8_t { Lol, Tft };

// Only Owned counts as owned; everything else is counted apart.
inline constexpr meta::DeclPlace kOwnershipTypePlace{"lcu/collection/model.hpp", __LINE__ + 1};
enum class OwnershipType : std::uint8_t { Owned, Rented, F2p, Loyalty, Unknown };

inline constexpr meta::DeclPlace kInventoryItemPlace{"lcu/collection/model.hpp", __LINE__ + 1};
struct InventoryItem {
  ItemCategory category = ItemCategory::Other;
  Game game = Game::Lol;
  std::string inventory_type;  // exactly as the client reports it
  std::int64_t item_id = 0;
  OwnershipType ownership_type = OwnershipType::Unknown;
  // "YYYY-MM-DDTHH:MM:SSZ", or the client's text unchanged when it has another shape.
  std::optional<std::string> purchase_date;

  friend bool operator==(const InventoryItem&, const InventoryItem&) = default;
};

inline constexpr meta::DeclPlace kCategoryCountPlace{"lcu/collection/model.hpp", __LINE__ + 1};
struct CategoryCount {
  ItemCategory category = ItemCategory::Other;
  Game game = Game::Lol;
  std::uint32_t owned = 0;
  std::uint32_t temporary = 0;

  friend bool operator==(const CategoryCount&, const CategoryCount&) = default;
};

// Every category in declared order.
const std::array<ItemCategory, kItemCategoryCount>& all_item_categories();

// "CHAMPION_SKIN_CHROMA", ... (also the website's category codes).
std::string_view item_category_code(ItemCategory category);
std::string_view game_code(Game game);                 // "LOL", "TFT"
std::string_view ownership_code(OwnershipType type);   // "OWNED", "F2P", ...

// The game whose items a category holds: Tft for the five TFT categories, else Lol.
Game game_of(ItemCategory category);

// The category's wire code as a JSON string value.
nlohmann::json encode_item_category(ItemCategory category);

// Member writers for objects written compactly; each writes "," unless it is the first
// member of its object.
void write_category_field(json::JsonWriter& out, ItemCategory category);
void write_game_field(json::JsonWriter& out, Game game);
void write_item_id_field(json::JsonWriter& out, std::int64_t item_id);
void write_ownership_field(json::JsonWriter& out, OwnershipType type);
void write_category_counts(json::JsonWriter& out, std::string_view key,
                           const std::vector<CategoryCount>& rows);
// One CategoryCount object (as a value).
void write_category_count(json::JsonWriter& out, const CategoryCount& row);
// A whole InventoryItem object (as a value, in the writer's current position).
void write_inventory_item(json::JsonWriter& out, const InventoryItem& item);

// Typed-binding descriptions.
const meta::TypeMeta& item_category_meta();
const meta::TypeMeta& game_meta();
const meta::TypeMeta& ownership_type_meta();
const meta::TypeMeta& inventory_item_meta();
const meta::TypeMeta& category_count_meta();

}  // namespace lcu::model

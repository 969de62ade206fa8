#pragma once
// The normalised inventory: one entry per owned, rented or free item, with its category,
// game and ownership, and the per-category counts built from it; their tables at the end give
// their JSON forms and binding descriptions (lcu/json/record.hpp).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/json/record.hpp"

namespace lcu::model {

// Declared order is the comparison order: every sort by category uses it, and tests for
// "at or after ChampionSkinChroma" rely on it.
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

enum class Game : std::uint8_t { Lol, Tft };

// Only Owned counts as owned; everything else is counted apart.
enum class OwnershipType : std::uint8_t { Owned, Rented, F2p, Loyalty, Unknown };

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

struct CategoryCount {
  ItemCategory category = ItemCategory::Other;
  Game game = Game::Lol;
  std::uint32_t owned = 0;
  std::uint32_t temporary = 0;

  friend bool operator==(const CategoryCount&, const CategoryCount&) = default;
};

// ---- declarations: wire forms and binding descriptions (lcu/json/record.hpp) --------------

constexpr auto json_enum(json::For<ItemCategory>) {
  using C = ItemCategory;
  using json::variant;
  return json::enumeration<ItemCategory>(
             "ItemCategory", variant(C::Champion, "Champion"),
             variant(C::ChampionSkin, "ChampionSkin")
                 .doc("Das LCU-Inventory liefert Chromas ebenfalls als `CHAMPION_SKIN`. Die Unterscheidung\n"
                      "macht erst die Anreicherung über CommunityDragon (Schritt 3)."),
             variant(C::ChampionSkinChroma, "ChampionSkinChroma"), variant(C::WardSkin, "WardSkin"),
             variant(C::SummonerIcon, "SummonerIcon"), variant(C::Emote, "Emote"),
             variant(C::RegaliaBanner, "RegaliaBanner"), variant(C::RegaliaCrest, "RegaliaCrest"),
             variant(C::Statstone, "Statstone"), variant(C::SkinAugment, "SkinAugment"),
             variant(C::NexusFinisher, "NexusFinisher"), variant(C::SkinBorder, "SkinBorder"),
             variant(C::AchievementTitle, "AchievementTitle"), variant(C::TftCompanion, "TftCompanion"),
             variant(C::TftMapSkin, "TftMapSkin"), variant(C::TftDamageSkin, "TftDamageSkin"),
             variant(C::TftZoomSkin, "TftZoomSkin"), variant(C::TftPlaybook, "TftPlaybook"),
             variant(C::EventPass, "EventPass"), variant(C::Bundle, "Bundle"), variant(C::Other, "Other"))
      .screaming_snake()
      .described("lcu::model")
      .doc(
          "Kategorie eines Inventory-Eintrags. Generisch, damit LoL- und TFT-Cosmetics sowie\n"
          "spätere Kategorien (Account-Wert) im selben Modell landen.\n"
          "\n"
          "Serialisierung in SCREAMING_SNAKE_CASE, abgestimmt mit dem Upload-Schema der Website\n"
          "(`docs/website/upload-schema.v1.json`).");
}

constexpr auto json_enum(json::For<Game>) {
  return json::enumeration<Game>("Game", json::variant(Game::Lol, "Lol"), json::variant(Game::Tft, "Tft"))
      .screaming_snake()
      .described("lcu::model");
}

constexpr auto json_enum(json::For<OwnershipType>) {
  using O = OwnershipType;
  using json::variant;
  return json::enumeration<OwnershipType>("OwnershipType", variant(O::Owned, "Owned"), variant(O::Rented, "Rented"),
                                          variant(O::F2p, "F2p"), variant(O::Loyalty, "Loyalty"),
                                          variant(O::Unknown, "Unknown"))
      .screaming_snake()
      .described("lcu::model")
      .doc("Normalisierter Besitzstatus (Upload-Schema: OWNED, RENTED, F2P, LOYALTY, UNKNOWN).");
}

constexpr auto json_record(json::For<InventoryItem>) {
  using json::field;
  return json::record<InventoryItem>(
             "InventoryItem", field("category", &InventoryItem::category), field("game", &InventoryItem::game),
             field("inventory_type", &InventoryItem::inventory_type)
                 .doc("Original-`inventoryType` aus dem LCU (z. B. `COMPANION`)."),
             field("item_id", &InventoryItem::item_id)
                 .doc("Item-IDs passen verlustfrei in ein JS-`number`.")
                 .plain_number(),
             field("ownership_type", &InventoryItem::ownership_type)
                 .doc("Nur `OWNED` zählt als Besitz; F2P-Rotation, Leihgabe und Loyalty (PC-Café, Prime)\n"
                      "werden separat geführt."),
             field("purchase_date", &InventoryItem::purchase_date).doc("RFC 3339, wenn parsebar; sonst Rohwert."))
      .camel_case()
      .described("lcu::model")
      .doc("Normalisierter Inventory-Eintrag. Das ist die Basis für Preislogik und Export.");
}

constexpr auto json_record(json::For<CategoryCount>) {
  using json::field;
  return json::record<CategoryCount>(
             "CategoryCount", field("category", &CategoryCount::category), field("game", &CategoryCount::game),
             field("owned", &CategoryCount::owned).doc("`OWNED`"),
             field("temporary", &CategoryCount::temporary).doc("alles andere (F2P, RENTED, LOYALTY, UNKNOWN)"))
      .camel_case()
      .described("lcu::model")
      .doc("Anzahl Items pro Kategorie (für die Test-Ausgabe in Schritt 2).");
}

// Every category in declared order.
inline constexpr std::array<ItemCategory, kItemCategoryCount> kAllItemCategories = json::all_values<ItemCategory>();
inline const std::array<ItemCategory, kItemCategoryCount>& all_item_categories() { return kAllItemCategories; }

// "CHAMPION_SKIN_CHROMA", ... (also the website's category codes); "LOL", "TFT"; "OWNED", "F2P", ...
constexpr std::string_view item_category_code(ItemCategory category) { return json::wire_code(category); }
constexpr std::string_view game_code(Game game) { return json::wire_code(game); }
constexpr std::string_view ownership_code(OwnershipType type) { return json::wire_code(type); }

// The game whose items a category holds: Tft for the five TFT categories, else Lol.
Game game_of(ItemCategory category);

// The category's wire code as a JSON string value.
nlohmann::json encode_item_category(ItemCategory category);

}  // namespace lcu::model

#include "lcu/collection/model.hpp"

#include "lcu/util/json_writer.hpp"

namespace lcu::model {

namespace {

constexpr std::array<std::string_view, kItemCategoryCount> kCategoryCodes = {
    "CHAMPION",        "CHAMPION_SKIN",  "CHAMPION_SKIN_CHROMA", "WARD_SKIN",
    "SUMMONER_ICON",   "EMOTE",          "REGALIA_BANNER",       "REGALIA_CREST",
    "STATSTONE",       "SKIN_AUGMENT",   "NEXUS_FINISHER",       "SKIN_BORDER",
    "ACHIEVEMENT_TITLE", "TFT_COMPANION", "TFT_MAP_SKIN",        "TFT_DAMAGE_SKIN",
    "TFT_ZOOM_SKIN",   "TFT_PLAYBOOK",   "EVENT_PASS",           "BUNDLE",
    "OTHER",
};

constexpr std::array<std::string_view, kItemCategoryCount> kCategoryNames = {
    "Champion",         "ChampionSkin",  "ChampionSkinChroma", "WardSkin",
    "SummonerIcon",     "Emote",         "RegaliaBanner",      "RegaliaCrest",
    "Statstone",        "SkinAugment",   "NexusFinisher",      "SkinBorder",
    "AchievementTitle", "TftCompanion",  "TftMapSkin",         "TftDamageSkin",
    "TftZoomSkin",      "TftPlaybook",   "EventPass",          "Bundle",
    "Other",
};

constexpr std::array<std::string_view, 5> kOwnershipCodes = {"OWNED", "RENTED", "F2P", "LOYALTY",
                                                             "UNKNOWN"};

}  // namespace

const std::array<ItemCategory, kItemCategoryCount>& all_item_categories() {
  static const auto all = [] {
    std::array<ItemCategory, kItemCategoryCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<ItemCategory>(i);
    return out;
  }();
  return all;
}

std::string_view item_category_code(ItemCategory category) {
  return kCategoryCodes[static_cast<std::size_t>(category)];
}

std::string_view game_code(Game game) { return game == Game::Tft ? "TFT" : "LOL"; }

std::string_view ownership_code(OwnershipType type) {
  return kOwnershipCodes[static_cast<std::size_t>(type)];
}

Game game_of(ItemCategory category) {
  return category >= ItemCategory::TftCompanion && category <= ItemCategory::TftPlaybook
             ? Game::Tft
             : Game::Lol;
}

nlohmann::json encode_item_category(ItemCategory category) {
  return nlohmann::json(std::string(item_category_code(category)));
}

void write_category_field(json::JsonWriter& out, ItemCategory category) {
  out.key("category").value(item_category_code(category));
}

void write_game_field(json::JsonWriter& out, Game game) {
  out.key("game").value(game_code(game));
}

void write_item_id_field(json::JsonWriter& out, std::int64_t item_id) {
  out.key("itemId").value(item_id);
}

void write_ownership_field(json::JsonWriter& out, OwnershipType type) {
  out.key("ownershipType").value(ownership_code(type));
}

void write_category_count(json::JsonWriter& out, const CategoryCount& row) {
  out.begin_object();
  write_category_field(out, row.category);
  write_game_field(out, row.game);
  out.member("owned", row.owned).member("temporary", row.temporary);
  out.end_object();
}

void write_category_counts(json::JsonWriter& out, std::string_view key,
                           const std::vector<CategoryCount>& rows) {
  out.key(key).begin_array();
  for (const CategoryCount& row : rows) write_category_count(out, row);
  out.end_array();
}

void write_inventory_item(json::JsonWriter& out, const InventoryItem& item) {
  out.begin_object();
  write_category_field(out, item.category);
  write_game_field(out, item.game);
  out.member("inventoryType", item.inventory_type);
  write_item_id_field(out, item.item_id);
  write_ownership_field(out, item.ownership_type);
  out.member("purchaseDate", item.purchase_date);
  out.end_object();
}

// ---- typed-binding descriptions ----------------------------------------------------------

using meta::Field;
using meta::FieldType;
using meta::NamingRule;
using meta::TypeKind;
using meta::TypeMeta;
using meta::Variant;

const TypeMeta& item_category_meta() {
  static const TypeMeta m = [] {
    TypeMeta t;
    t.name = "ItemCategory";
    t.module_path = "lcu::model";
    t.doc =
        "Kategorie eines Inventory-Eintrags. Generisch, damit LoL- und TFT-Cosmetics sowie\n"
        "spätere Kategorien (Account-Wert) im selben Modell landen.\n"
        "\n"
        "Serialisierung in SCREAMING_SNAKE_CASE, abgestimmt mit dem Upload-Schema der Website\n"
        "(`docs/website/upload-schema.v1.json`).";
    t.place = kItemCategoryPlace;
    t.kind = TypeKind::Enum;
    t.naming = NamingRule::ScreamingSnake;
    for (std::string_view name : kCategoryNames) t.variants.push_back(Variant{name, {}, {}});
    t.variants[static_cast<std::size_t>(ItemCategory::ChampionSkin)].doc =
        "Das LCU-Inventory liefert Chromas ebenfalls als `CHAMPION_SKIN`. Die Unterscheidung\n"
        "macht erst die Anreicherung über CommunityDragon (Schritt 3).";
    return t;
  }();
  return m;
}

const TypeMeta& game_meta() {
  static const TypeMeta m = [] {
    TypeMeta t;
    t.name = "Game";
    t.module_path = "lcu::model";
    t.place = kGamePlace;
    t.kind = TypeKind::Enum;
    t.naming = NamingRule::ScreamingSnake;
    t.variants = {Variant{"Lol", {}, {}}, Variant{"Tft", {}, {}}};
    return t;
  }();
  return m;
}

const TypeMeta& ownership_type_meta() {
  static const TypeMeta m = [] {
    TypeMeta t;
    t.name = "OwnershipType";
    t.module_path = "lcu::model";
    t.doc = "Normalisierter Besitzstatus (Upload-Schema: OWNED, RENTED, F2P, LOYALTY, UNKNOWN).";
    t.place = kOwnershipTypePlace;
    t.kind = TypeKind::Enum;
    t.naming = NamingRule::ScreamingSnake;
    t.variants = {Variant{"Owned", {}, {}}, Variant{"Rented", {}, {}}, Variant{"F2p", {}, {}},
                  Variant{"Loyalty", {}, {}}, Variant{"Unknown", {}, {}}};
    return t;
  }();
  return m;
}

const TypeMeta& inventory_item_meta() {
  static const TypeMeta m = [] {
    TypeMeta t;
    t.name = "InventoryItem";
    t.module_path = "lcu::model";
    t.doc = "Normalisierter Inventory-Eintrag. Das ist die Basis für Preislogik und Export.";
    t.place = kInventoryItemPlace;
    t.kind = TypeKind::Record;
    t.naming = NamingRule::CamelCase;
    t.fields = {
        Field{"category", FieldType::of(&item_category_meta), {}, false, false},
        Field{"game", FieldType::of(&game_meta), {}, false, false},
        Field{"inventory_type", FieldType::text(),
              "Original-`inventoryType` aus dem LCU (z. B. `COMPANION`).", false, false},
        Field{"item_id", FieldType::i64(), "Item-IDs passen verlustfrei in ein JS-`number`.",
              false, true},
        Field{"ownership_type", FieldType::of(&ownership_type_meta),
              "Nur `OWNED` zählt als Besitz; F2P-Rotation, Leihgabe und Loyalty (PC-Café, Prime)\n"
              "werden separat geführt.",
              false, false},
        Field{"purchase_date", FieldType::nullable(FieldType::text()),
              "RFC 3339, wenn parsebar; sonst Rohwert.", true, false},
    };
    return t;
  }();
  return m;
}

const TypeMeta& category_count_meta() {
  static const TypeMeta m = [] {
    TypeMeta t;
    t.name = "CategoryCount";
    t.module_path = "lcu::model";
    t.doc = "Anzahl Items pro Kategorie (für die Test-Ausgabe in Schritt 2).";
    t.place = kCategoryCountPlace;
    t.kind = TypeKind::Record;
    t.naming = NamingRule::CamelCase;
    t.fields = {
        Field{"category", FieldType::of(&item_category_meta), {}, false, false},
        Field{"game", FieldType::of(&game_meta), {}, false, false},
        Field{"owned", FieldType::u32(), "`OWNED`", false, false},
        Field{"temporary", FieldType::u32(), "alles andere (F2P, RENTED, LOYALTY, UNKNOWN)",
              false, false},
    };
    return t;
  }();
  return m;
}

}  // namespace lcu::model

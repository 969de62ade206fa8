#include "lcu/collection/collection.hpp"

#include "lcu/util/record_meta.hpp"
#include "lcu/util/record_writer.hpp"

namespace lcu::collection {

void write_bool_field(json::JsonWriter& out, std::string_view key, bool value) {
  out.key(key).value(value);
}

void write_optional_u32_field(json::JsonWriter& out, std::string_view key,
                              const std::optional<std::uint32_t>& value) {
  out.key(key).value(value);
}

void write_string_list_field(json::JsonWriter& out, std::string_view key,
                             const std::vector<std::string>& values) {
  out.key(key).begin_array();
  for (const std::string& value : values) out.value(value);
  out.end_array();
}

void write_champion(json::JsonWriter& out, const Champion& champion) {
  out.begin_object().member("championId", champion.champion_id).member("name", champion.name);
  write_bool_field(out, "owned", champion.owned);
  out.end_object();
}

void write_champions(json::JsonWriter& out, const std::vector<Champion>& champions) {
  out.key("champions").begin_array();
  for (const Champion& champion : champions) write_champion(out, champion);
  out.end_array();
}

void write_owned_icon(json::JsonWriter& out, const OwnedIcon& icon) {
  out.begin_object()
      .member("iconId", icon.icon_id)
      .member("title", icon.title)
      .member("purchaseDate", icon.purchase_date);
  write_bool_field(out, "owned", icon.owned);
  out.key("price");
  json::write_value(out, icon.price);
  out.end_object();
}

void write_owned_skin(json::JsonWriter& out, const OwnedSkin& skin) {
  out.begin_object()
      .member("skinId", skin.skin_id)
      .member("championId", skin.champion_id)
      .member("name", skin.name)
      .member("rarity", skin.rarity);
  write_bool_field(out, "isLegacy", skin.is_legacy);
  write_bool_field(out, "isChroma", skin.is_chroma);
  write_optional_u32_field(out, "parentSkinId", skin.parent_skin_id);
  write_string_list_field(out, "chromaColors", skin.chroma_colors);
  out.member("tileUrl", skin.tile_url)
      .member("splashUrl", skin.splash_url)
      .member("loadScreenUrl", skin.load_screen_url)
      .member("purchaseDate", skin.purchase_date);
  model::write_ownership_field(out, skin.ownership_type);
  write_bool_field(out, "owned", skin.owned);
  out.key("price");
  json::write_value(out, skin.price);
  out.key("special");
  json::write_value(out, skin.special);
  write_bool_field(out, "extra", skin.extra);
  out.end_object();
}

void write_cosmetic(json::JsonWriter& out, const Cosmetic& cosmetic) {
  out.begin_object();
  model::write_category_field(out, cosmetic.category);
  model::write_item_id_field(out, cosmetic.item_id);
  out.member("name", cosmetic.name)
      .member("imageUrl", cosmetic.image_url)
      .member("rarity", cosmetic.rarity);
  write_bool_field(out, "owned", cosmetic.owned);
  out.member("purchaseDate", cosmetic.purchase_date);
  out.key("price");
  json::write_value(out, cosmetic.price);
  write_optional_u32_field(out, "skinId", cosmetic.skin_id);
  out.end_object();
}

void write_collection(json::JsonWriter& out, const Collection& collection) {
  out.begin_object();
  out.key("icons").begin_array();
  for (const OwnedIcon& icon : collection.icons) write_owned_icon(out, icon);
  out.end_array();
  out.key("skins").begin_array();
  for (const OwnedSkin& skin : collection.skins) write_owned_skin(out, skin);
  out.end_array();
  out.key("cosmetics").begin_array();
  for (const Cosmetic& cosmetic : collection.cosmetics) write_cosmetic(out, cosmetic);
  out.end_array();
  out.key("items").begin_array();
  for (const model::InventoryItem& item : collection.items) model::write_inventory_item(out, item);
  out.end_array();
  model::write_category_counts(out, "summary", collection.summary);
  out.member("gameVersion", collection.game_version)
      .member("clientLocale", collection.client_locale);
  write_champions(out, collection.champions);
  out.key("value");
  json::write_value(out, collection.value);
  out.end_object();
}

void write_collection(const Collection& collection, std::string& out) {
  // Generous room per entry (the largest entries are skins with three image addresses): a
  // buffer too large costs only address space, one too small a copy of megabytes.
  const std::size_t room = 4096 + 1024 * collection.skins.size() + 256 * collection.icons.size() +
                           512 * collection.cosmetics.size() + 256 * collection.items.size() +
                           128 * collection.champions.size() + 64 * collection.summary.size();
  json::JsonWriter writer;
  writer.reserve(room);
  write_collection(writer, collection);
  if (out.empty()) {
    out = std::move(writer).take();
  } else {
    out += writer.text();
  }
}

// ---- typed-binding descriptions ----------------------------------------------------------

using meta::Field;
using meta::FieldType;
using meta::NamingRule;
using meta::TypeKind;
using meta::TypeMeta;

namespace {

TypeMeta record_meta(std::string_view name, meta::DeclPlace place,
                     std::optional<std::string_view> doc, std::vector<Field> fields) {
  TypeMeta t;
  t.name = name;
  t.module_path = "lcu::collection";
  t.doc = doc;
  t.place = place;
  t.kind = TypeKind::Record;
  t.naming = NamingRule::CamelCase;
  t.fields = std::move(fields);
  return t;
}

Field plain(std::string_view name, FieldType type, std::optional<std::string_view> doc = {}) {
  return Field{name, std::move(type), doc, false, false};
}

Field nullable(std::string_view name, FieldType inner, std::optional<std::string_view> doc = {}) {
  return Field{name, FieldType::nullable(std::move(inner)), doc, true, false};
}

}  // namespace

const TypeMeta& owned_skin_meta() {
  static const TypeMeta m = record_meta(
      "OwnedSkin", kOwnedSkinPlace, "Ein besessener Skin oder Chroma, fertig für die UI.",
      {plain("skin_id", FieldType::u32()),
       plain("champion_id", FieldType::u32()),
       plain("name", FieldType::text()),
       plain("rarity", FieldType::text(),
             "CDragon-Rarity ohne Präfix: `epic`, `legendary`, `mythic`, `ultimate`, "
             "`noRarity`, …"),
       plain("is_legacy", FieldType::boolean()),
       plain("is_chroma", FieldType::boolean()),
       nullable("parent_skin_id", FieldType::u32()),
       plain("chroma_colors", FieldType::list(FieldType::text()),
             "Hex-Farben des Chromas (für die Farbpunkte in der UI)."),
       nullable("tile_url", FieldType::text()),
       nullable("splash_url", FieldType::text()),
       nullable("load_screen_url", FieldType::text()),
       nullable("purchase_date", FieldType::text()),
       plain("ownership_type", FieldType::of(&model::ownership_type_meta)),
       plain("owned", FieldType::boolean(),
             "false: steht nur im Katalog, gehört dem Spieler (noch) nicht."),
       nullable("price", FieldType::of(&meta::describe<pricing::Price>),
                "Shop-, Katalog- oder geschätzter Preis, siehe [`lcu::pricing`]."),
       nullable("special", FieldType::of(&meta::describe<pricing::SpecialKind>),
                "Mythic/Prestige/Exalted: außerhalb des RP-Shops, im Wert separat ausgewiesen."),
       plain("extra", FieldType::boolean(),
             "Stufe eines Stufen-Skins oder Classic-Variante, die nicht in `skins.json` steht. "
             "Wird gezeigt,\n"
             "zählt aber wie im Client nicht als eigener Skin.")});
  return m;
}

const TypeMeta& owned_icon_meta() {
  static const TypeMeta m = record_meta(
      "OwnedIcon", kOwnedIconPlace,
      "Beschwörersymbol mit Namen aus `/lol-game-data/assets/v1/summoner-icons.json`.",
      {plain("icon_id", FieldType::u32()), plain("title", FieldType::text()),
       nullable("purchase_date", FieldType::text()), plain("owned", FieldType::boolean()),
       nullable("price", FieldType::of(&meta::describe<pricing::Price>))});
  return m;
}

const TypeMeta& cosmetic_meta() {
  static const TypeMeta m = [] {
    TypeMeta t = record_meta(
        "Cosmetic", kCosmeticPlace,
        "Weitere Kosmetik aus den Client-Stammdaten: Emotes, Ward-Skins, Little Legends,\n"
        "TFT-Finisher und -Arenen. Besitz kommt aus dem Inventory.",
        {plain("category", FieldType::of(&model::item_category_meta)),
         Field{"item_id", FieldType::i64(), std::nullopt, false, true},
         plain("name", FieldType::text()),
         nullable("image_url", FieldType::text()),
         nullable("rarity", FieldType::text(),
                  "CDragon-Rarity ohne Präfix, falls die Stammdaten eine haben."),
         plain("owned", FieldType::boolean()),
         nullable("purchase_date", FieldType::text()),
         nullable("price", FieldType::of(&meta::describe<pricing::Price>)),
         nullable("skin_id", FieldType::u32(),
                  "Skin-Augments: der Skin, zu dem das Augment gehört (Name und Bild kommen von "
                  "dort).")});
    return t;
  }();
  return m;
}

const TypeMeta& champion_meta() {
  static const TypeMeta m =
      record_meta("Champion", kChampionPlace, std::nullopt,
                  {plain("champion_id", FieldType::u32()), plain("name", FieldType::text()),
                   plain("owned", FieldType::boolean())});
  return m;
}

const TypeMeta& collection_meta() {
  static const TypeMeta m = record_meta(
      "Collection", kCollectionPlace, std::nullopt,
      {plain("icons", FieldType::list(FieldType::of(&owned_icon_meta)),
             "Alle Icons aus den Stammdaten, `owned` markiert den Besitz."),
       plain("skins", FieldType::list(FieldType::of(&owned_skin_meta)),
             "Alle Skins und Chromas aus den Stammdaten (ohne Basis-Skins), `owned` markiert den "
             "Besitz."),
       plain("cosmetics", FieldType::list(FieldType::of(&cosmetic_meta))),
       plain("items", FieldType::list(FieldType::of(&model::inventory_item_meta)),
             "Alle übrigen dauerhaft besessenen Items (Icons, Emotes, Ward-Skins, TFT, …), "
             "neueste zuerst."),
       plain("summary", FieldType::list(FieldType::of(&model::category_count_meta))),
       nullable("game_version", FieldType::text()),
       nullable("client_locale", FieldType::text(),
                "Sprache des Clients (`de_DE`, `en_US`, …), in der alle Namen geliefert werden."),
       plain("champions", FieldType::list(FieldType::of(&champion_meta)),
             "Alle Champions mit Namen, `owned` aus dem Inventory."),
       plain("value", FieldType::of(&meta::describe<pricing::TrovantaValue>))});
  return m;
}

}  // namespace lcu::collection

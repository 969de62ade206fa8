/*
 * Defines the collection page's data model: skins, icons, cosmetics and champions, each with an
 * owned flag, gathered into one Collection together with the inventory items, per-category counts,
 * version, locale and total value. Each struct gets a defaulted member-wise equality. Further
 * down, a json_record table binds every member to a snake_case field name, marks the record
 * camel_case and attaches doc text. write_collection emits a Collection through json::write_value
 * into a buffer sized from its list lengths.
 */
#pragma once
// The player's whole collection as the page receives it. Its tables at the end give its compact
// JSON form and binding descriptions (lcu/json/record.hpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/collection/model.hpp"
#include "lcu/collection/pricing.hpp"
#include "lcu/json/record.hpp"

namespace lcu::collection {

// A skin or chroma as the page lists it, owned or only in the catalog; write_collection's buffer
// estimate reserves 1024 bytes per skin, the most of any entry.
struct OwnedSkin {
  std::uint32_t skin_id = 0;
  std::uint32_t champion_id = 0;
  std::string name;
  std::string rarity;  // display form: "epic", "noRarity", ...
  bool is_legacy = false;
  // summary_rows counts an owned, non-extra entry as a chroma when this is set, and as a skin
  // otherwise.
  bool is_chroma = false;
  std::optional<std::uint32_t> parent_skin_id;  // chromas only
  std::vector<std::string> chroma_colors;
  std::optional<std::string> tile_url;
  std::optional<std::string> splash_url;
  std::optional<std::string> load_screen_url;
  std::optional<std::string> purchase_date;
  model::OwnershipType ownership_type = model::OwnershipType::Unknown;
  bool owned = false;  // only with ownership Owned
  // Left empty by the skin list; the builder's price_collection fills it per category, either as
  // each catalog arrives after the game data or at finish.
  std::optional<pricing::Price> price;
  std::optional<pricing::SpecialKind> special;
  bool extra = false;  // shown, but counted neither in the summary nor in the totals

  friend bool operator==(const OwnedSkin&, const OwnedSkin&) = default;
};

// A summoner icon: the builder lists the owned icons first with their purchase date, then every
// other known icon without a date, highest id first; a missing or empty title becomes Icon
// followed by the id.
struct OwnedIcon {
  std::uint32_t icon_id = 0;
  std::string title;
  std::optional<std::string> purchase_date;
  bool owned = false;
  std::optional<pricing::Price> price;

  friend bool operator==(const OwnedIcon&, const OwnedIcon&) = default;
};

struct Cosmetic {
  model::ItemCategory category = model::ItemCategory::Other;
  // A 64-bit id, wider than the 32-bit skin and icon ids; of the records here only this field is
  // marked plain_number. The builder names an unnamed cosmetic # followed by this id.
  std::int64_t item_id = 0;
  std::string name;
  std::optional<std::string> image_url;
  std::optional<std::string> rarity;
  bool owned = false;
  std::optional<std::string> purchase_date;
  std::optional<pricing::Price> price;
  std::optional<std::uint32_t> skin_id;  // skin augments tied to a known skin

  friend bool operator==(const Cosmetic&, const Cosmetic&) = default;
};

// The builder lists champions by name, skipping ids outside 1 to 59999 and aliases starting with
// Jade_, and counts one as owned through its id or its id plus CHAMPION_ALT_ID_OFFSET.
struct Champion {
  std::uint32_t champion_id = 0;
  std::string name;
  bool owned = false;

  friend bool operator==(const Champion&, const Champion&) = default;
};

// The builder fills every list here. items keeps the Owned entries whose category ordinal is
// ChampionSkinChroma's or later, newest first. summary replaces the inventory's skin, chroma and
// cosmetic counts with those of these lists, and the champion count only when champions were
// listed.
struct Collection {
  std::vector<OwnedIcon> icons;
  std::vector<OwnedSkin> skins;
  std::vector<Cosmetic> cosmetics;
  std::vector<model::InventoryItem> items;
  std::vector<model::CategoryCount> summary;
  // Set only when the version answer is a JSON string; client_locale likewise comes only from a
  // string locale member.
  std::optional<std::string> game_version;
  std::optional<std::string> client_locale;
  std::vector<Champion> champions;
  // Computed by compute_value in finish, after every category has been priced.
  pricing::TrovantaValue value;

  friend bool operator==(const Collection&, const Collection&) = default;
};

// ---- declarations: wire forms and binding descriptions (lcu/json/record.hpp) --------------

constexpr auto json_record(json::For<OwnedSkin>) {
  using json::field;
  using S = OwnedSkin;
  // The field list pairs each member with a snake_case name; the .doc strings are German text for
  // the binding descriptions.
  return json::record<OwnedSkin>(
             "OwnedSkin", field("skin_id", &S::skin_id), field("champion_id", &S::champion_id), field("name", &S::name),
             field("rarity", &S::rarity)
                 .doc("CDragon-Rarity ohne Präfix: `epic`, `legendary`, `mythic`, `ultimate`, `noRarity`, …"),
             field("is_legacy", &S::is_legacy), field("is_chroma", &S::is_chroma),
             field("parent_skin_id", &S::parent_skin_id),
             field("chroma_colors", &S::chroma_colors).doc("Hex-Farben des Chromas (für die Farbpunkte in der UI)."),
             field("tile_url", &S::tile_url), field("splash_url", &S::splash_url),
             field("load_screen_url", &S::load_screen_url), field("purchase_date", &S::purchase_date),
             field("ownership_type", &S::ownership_type),
             field("owned", &S::owned).doc("false: steht nur im Katalog, gehört dem Spieler (noch) nicht."),
             field("price", &S::price).doc("Shop-, Katalog- oder geschätzter Preis, siehe [`lcu::pricing`]."),
             field("special", &S::special)
                 .doc("Mythic/Prestige/Exalted: außerhalb des RP-Shops, im Wert separat ausgewiesen."),
             field("extra", &S::extra)
                 .doc("Stufe eines Stufen-Skins oder Classic-Variante, die nicht in `skins.json` steht. Wird "
                      "gezeigt,\nzählt aber wie im Client nicht als eigener Skin."))
      .camel_case()
      .described("lcu::collection")
      .doc("Ein besessener Skin oder Chroma, fertig für die UI.");
}

constexpr auto json_record(json::For<OwnedIcon>) {
  using json::field;
  return json::record<OwnedIcon>("OwnedIcon", field("icon_id", &OwnedIcon::icon_id), field("title", &OwnedIcon::title),
                                 field("purchase_date", &OwnedIcon::purchase_date), field("owned", &OwnedIcon::owned),
                                 field("price", &OwnedIcon::price))
      .camel_case()
      .described("lcu::collection")
      .doc("Beschwörersymbol mit Namen aus `/lol-game-data/assets/v1/summoner-icons.json`.");
}

constexpr auto json_record(json::For<Cosmetic>) {
  using json::field;
  using C = Cosmetic;
  return json::record<Cosmetic>(
             "Cosmetic", field("category", &C::category), field("item_id", &C::item_id).plain_number(),
             field("name", &C::name), field("image_url", &C::image_url),
             field("rarity", &C::rarity).doc("CDragon-Rarity ohne Präfix, falls die Stammdaten eine haben."),
             field("owned", &C::owned), field("purchase_date", &C::purchase_date), field("price", &C::price),
             field("skin_id", &C::skin_id)
                 .doc("Skin-Augments: der Skin, zu dem das Augment gehört (Name und Bild kommen von dort)."))
      .camel_case()
      .described("lcu::collection")
      .doc(
          "Weitere Kosmetik aus den Client-Stammdaten: Emotes, Ward-Skins, Little Legends,\n"
          "TFT-Finisher und -Arenen. Besitz kommt aus dem Inventory.");
}

constexpr auto json_record(json::For<Champion>) {
  using json::field;
  return json::record<Champion>("Champion", field("champion_id", &Champion::champion_id),
                                field("name", &Champion::name), field("owned", &Champion::owned))
      .camel_case()
      .described("lcu::collection");
}

// The root of the page's model: describing it reaches every type of the model through its fields.
constexpr auto json_record(json::For<Collection>) {
  using json::field;
  using C = Collection;
  return json::record<Collection>(
             "Collection", field("icons", &C::icons).doc("Alle Icons aus den Stammdaten, `owned` markiert den Besitz."),
             field("skins", &C::skins)
                 .doc("Alle Skins und Chromas aus den Stammdaten (ohne Basis-Skins), `owned` markiert den Besitz."),
             field("cosmetics", &C::cosmetics),
             field("items", &C::items)
                 .doc("Alle übrigen dauerhaft besessenen Items (Icons, Emotes, Ward-Skins, TFT, …), neueste zuerst."),
             field("summary", &C::summary), field("game_version", &C::game_version),
             field("client_locale", &C::client_locale)
                 .doc("Sprache des Clients (`de_DE`, `en_US`, …), in der alle Namen geliefert werden."),
             field("champions", &C::champions).doc("Alle Champions mit Namen, `owned` aus dem Inventory."),
             field("value", &C::value))
      .camel_case()
      .described("lcu::collection");
}

// Appends the collection's compact JSON form to `out`.
void write_collection(const Collection& collection, std::string& out);

}  // namespace lcu::collection

// The export's rows: which of the collection's entries give rows, their fields and their order.
#include "backend/export_rows.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace lt::backend {
namespace {

using lcu::model::ItemCategory;
using lcu::model::OwnershipType;
using lcu::pricing::Currency;
using lcu::pricing::Price;
using lcu::pricing::PriceSource;

// An owned cosmetic.
lcu::collection::Cosmetic cosmetic(ItemCategory category, std::int64_t id, std::string name,
                                   std::optional<std::string> rarity = std::nullopt) {
  lcu::collection::Cosmetic c;
  c.category = category;
  c.item_id = id;
  c.name = std::move(name);
  c.rarity = std::move(rarity);
  // Marked owned because build_export_rows drops unowned entries; a test that needs an unowned
  // cosmetic resets the flag afterwards, as the not_owned entry below does.
  c.owned = true;
  return c;
}

// A Champion-category inventory item with the CHAMPION inventory type. The id may be the
// champion's own or that id + 60000, and the ownership and date decide whether the item supplies
// the purchase date.
lcu::model::InventoryItem champion_item(std::int64_t id, OwnershipType ownership, std::optional<std::string> date) {
  lcu::model::InventoryItem item;
  item.category = ItemCategory::Champion;
  item.inventory_type = "CHAMPION";
  item.item_id = id;
  item.ownership_type = ownership;
  item.purchase_date = std::move(date);
  return item;
}

// Each champion shows one rule. Annie takes her own item's date, and Olaf only has the 60002 item.
// Galio skips the earlier F2P item for the later owned one. Twisted Fate's first owned item (4)
// has no date, so the dated 60004 after it is not used. Xin Zhao gives no row, and Urgot has no
// item at all.
TEST(BuildExportRows, ChampionsTakeTheDateOfTheItemThatMakesThemOwned) {
  lcu::collection::Collection collection;
  collection.champions = {{1, "Annie", true},        {2, "Olaf", true},      {3, "Galio", true},
                          {4, "Twisted Fate", true}, {5, "Xin Zhao", false}, {6, "Urgot", true}};
  const std::vector<lcu::model::InventoryItem> inventory = {
      champion_item(1, OwnershipType::Owned, "2020-01-01T00:00:00Z"),
      champion_item(60002, OwnershipType::Owned, "2021-02-02T00:00:00Z"),  // owned through id + 60000
      champion_item(3, OwnershipType::F2p, "2024-11-30T00:00:00Z"),        // free rotation: not the purchase
      champion_item(3, OwnershipType::Owned, "2019-03-03T00:00:00Z"),
      champion_item(4, OwnershipType::Owned, std::nullopt),  // the first owned item has no date
      champion_item(60004, OwnershipType::Owned, "2018-04-04T00:00:00Z"),
      champion_item(5, OwnershipType::Owned, "2017-05-05T00:00:00Z"),  // champion not owned: no row
  };
  const auto rows = build_export_rows(collection, inventory);
  // Keyed by name so the check does not depend on the rows' sort order; the loop also checks that
  // champions give only Champion rows.
  std::map<std::string, std::optional<std::string>> dates;
  for (const auto& row : rows) {
    EXPECT_EQ(row.category, ItemCategory::Champion);
    dates[row.name] = row.purchase_date;
  }
  // Urgot is owned but absent from the inventory, so his row exists with no date; Xin Zhao has no
  // entry here because no row was made.
  const std::map<std::string, std::optional<std::string>> expected = {{"Annie", "2020-01-01T00:00:00Z"},
                                                                      {"Olaf", "2021-02-02T00:00:00Z"},
                                                                      {"Galio", "2019-03-03T00:00:00Z"},
                                                                      {"Twisted Fate", std::nullopt},
                                                                      {"Urgot", std::nullopt}};
  EXPECT_EQ(dates, expected);
}

// One owned and one unowned entry of each source, plus every TFT category, to show which entries
// give rows and which fields each source fills.
TEST(BuildExportRows, SourcesFiltersAndFields) {
  lcu::collection::Collection collection;
  // LeBlanc is not owned and gives no row, yet still names the skin below; Vladimir gives the only
  // champion row.
  collection.champions = {{7, "LeBlanc", false}, {8, "Vladimir", true}};
  lcu::collection::OwnedSkin skin;
  skin.skin_id = 7001;
  skin.champion_id = 7;  // a champion the player does not own still names it
  skin.name = "Wicked LeBlanc";
  skin.rarity = "epic";
  skin.is_legacy = true;
  skin.purchase_date = "2015-01-01T00:00:00Z";
  skin.owned = true;
  skin.price = Price{1350, Currency::Rp, PriceSource::Catalog};
  lcu::collection::OwnedSkin chroma;
  chroma.skin_id = 99001;
  chroma.champion_id = 99;  // no such champion
  chroma.name = "Orphan Chroma";
  chroma.is_chroma = true;
  chroma.owned = true;
  // A copy of the skin that differs only in id and ownership, so its absence from the result shows
  // that the owned filter alone removes it.
  lcu::collection::OwnedSkin unowned = skin;
  unowned.skin_id = 7002;
  unowned.owned = false;
  collection.skins = {skin, chroma, unowned};
  // Icon B is unowned and gives no row; Icon A keeps its date and price.
  collection.icons = {
      {588, "Icon A", "2016-06-06T00:00:00Z", true, Price{250, Currency::BlueEssence, PriceSource::Shop}},
      {589, "Icon B", std::nullopt, false, std::nullopt}};
  // The five TFT categories are owned yet give no rows. Angry Cat's empty rarity is kept as an
  // empty string, unlike a skin's.
  collection.cosmetics = {cosmetic(ItemCategory::Emote, 1501, "Angry Cat", ""),
                          cosmetic(ItemCategory::WardSkin, 1, "Bat Ward", std::nullopt),
                          cosmetic(ItemCategory::TftCompanion, 2, "Legend", "epic"),
                          cosmetic(ItemCategory::TftMapSkin, 3, "Map", std::nullopt),
                          cosmetic(ItemCategory::TftDamageSkin, 4, "Boom", std::nullopt),
                          cosmetic(ItemCategory::TftZoomSkin, 5, "Zoom", std::nullopt),
                          cosmetic(ItemCategory::TftPlaybook, 6, "Book", std::nullopt),
                          cosmetic(ItemCategory::EventPass, 7, "Pass", std::nullopt),
                          cosmetic(ItemCategory::Bundle, 8, "Bundle", std::nullopt),
                          cosmetic(ItemCategory::Other, 9, "Other", std::nullopt)};
  // Gives the last row a price with the Other currency and the Estimate source, checking that all
  // three price fields are copied whatever their values.
  collection.cosmetics.back().price = Price{10, Currency::Other, PriceSource::Estimate};
  auto not_owned = cosmetic(ItemCategory::Emote, 1502, "Not mine", std::nullopt);
  not_owned.owned = false;
  collection.cosmetics.push_back(not_owned);

  // Only Vladimir's purchase item; the skin's and the icon's dates come from their collection
  // entries, not from the inventory.
  const std::vector<lcu::model::InventoryItem> inventory = {
      champion_item(8, OwnershipType::Owned, "2014-02-02T00:00:00Z")};
  using R = ExportRow;
  // The rows in category order: Champion, ChampionSkin, ChampionSkinChroma, WardSkin,
  // SummonerIcon, Emote, EventPass, Bundle, Other. The chroma has no champion because no champion
  // in the collection has id 99.
  const std::vector<ExportRow> expected = {
      R{ItemCategory::Champion, 8, "Vladimir", {}, {}, false, "2014-02-02T00:00:00Z", {}, {}, {}},
      R{ItemCategory::ChampionSkin, 7001, "Wicked LeBlanc", "LeBlanc", "epic", true, "2015-01-01T00:00:00Z", 1350,
        Currency::Rp, PriceSource::Catalog},
      R{ItemCategory::ChampionSkinChroma, 99001, "Orphan Chroma", {}, {}, false, {}, {}, {}, {}},  // empty rarity:
                                                                                                   // absent
      R{ItemCategory::WardSkin, 1, "Bat Ward", {}, {}, false, {}, {}, {}, {}},
      R{ItemCategory::SummonerIcon,
        588,
        "Icon A",
        {},
        {},
        false,
        "2016-06-06T00:00:00Z",
        250,
        Currency::BlueEssence,
        PriceSource::Shop},
      R{ItemCategory::Emote, 1501, "Angry Cat", {}, "", false, {}, {}, {}, {}},  // a cosmetic keeps its empty rarity
      R{ItemCategory::EventPass, 7, "Pass", {}, {}, false, {}, {}, {}, {}},
      R{ItemCategory::Bundle, 8, "Bundle", {}, {}, false, {}, {}, {}, {}},
      R{ItemCategory::Other, 9, "Other", {}, {}, false, {}, 10, Currency::Other, PriceSource::Estimate},
  };
  EXPECT_EQ(build_export_rows(collection, inventory), expected);
}

// Rows sort by category position first, then by name as raw bytes, so uppercase letters come
// before lowercase: "B" (0x42) precedes "b" (0x62), and "Twin" falls between them.
TEST(BuildExportRows, SortsByCategoryPositionThenNameBytesThenId) {
  lcu::collection::Collection collection;
  // Wire names would put EMOTE before WARD_SKIN; the category order puts WARD_SKIN first.
  collection.cosmetics = {cosmetic(ItemCategory::Emote, 5, "b"),
                          cosmetic(ItemCategory::Emote, 4, "B"),
                          cosmetic(ItemCategory::Emote, 0, "Same"),
                          cosmetic(ItemCategory::Emote, -1, "Same"),
                          cosmetic(ItemCategory::Emote, 3, "Ab"),
                          cosmetic(ItemCategory::Emote, 2, "A"),
                          cosmetic(ItemCategory::WardSkin, 9, "Zed ward"),
                          cosmetic(ItemCategory::Emote, 7, "Twin", "first"),
                          cosmetic(ItemCategory::Emote, 7, "Twin", "second")};
  // One entry in each other source, each named to sort after every emote, to show that the
  // category outranks the name.
  collection.icons = {{1, "Icon", std::nullopt, true, std::nullopt}};
  lcu::collection::OwnedSkin skin;
  skin.skin_id = 1;
  skin.name = "zz skin";
  skin.owned = true;
  collection.skins = {skin};
  // "zzz champion" still comes first because the Champion category has the lowest position.
  collection.champions = {{1, "zzz champion", true}};
  const std::vector<lcu::model::InventoryItem> inventory = {champion_item(1, OwnershipType::Owned, std::nullopt)};

  // The rarity is kept in the tuple only to tell the two Twin rows apart.
  std::vector<std::tuple<ItemCategory, std::string, std::int64_t, std::optional<std::string>>> order;
  for (const auto& row : build_export_rows(collection, inventory))
    order.emplace_back(row.category, row.name, row.item_id, row.rarity);
  // The two "Same" rows differ only in id, so the id comparison orders -1 before 0.
  const decltype(order) expected = {
      {ItemCategory::Champion, "zzz champion", 1, {}},
      {ItemCategory::ChampionSkin, "zz skin", 1, {}},
      {ItemCategory::WardSkin, "Zed ward", 9, {}},
      {ItemCategory::SummonerIcon, "Icon", 1, {}},
      {ItemCategory::Emote, "A", 2, {}},
      {ItemCategory::Emote, "Ab", 3, {}},
      {ItemCategory::Emote, "B", 4, {}},
      {ItemCategory::Emote, "Same", -1, {}},
      {ItemCategory::Emote, "Same", 0, {}},
      {ItemCategory::Emote, "Twin", 7, "first"},  // full ties keep the collection's order
      {ItemCategory::Emote, "Twin", 7, "second"},
      {ItemCategory::Emote, "b", 5, {}},
  };
  EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace lt::backend

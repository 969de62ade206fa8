#include "lcu/collection/collection_builder.hpp"
#include "lcu/collection/champion_inventory.hpp"
#include "lcu/collection/cosmetics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "lcu/collection/collection_fetch.hpp"
#include "lcu/collection/inventory.hpp"
#include "lcu/connection/lcu_api.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/test_accounts.hpp"

namespace lcu::collection {
namespace {

using model::Game;
using model::InventoryItem;
using model::ItemCategory;
using model::OwnershipType;

InventoryItem item(ItemCategory c, std::int64_t id, OwnershipType o = OwnershipType::Owned,
                   std::optional<std::string> date = std::nullopt) {
  InventoryItem i;
  i.category = c;
  i.game = model::game_of(c);
  i.item_id = id;
  i.ownership_type = o;
  i.purchase_date = std::move(date);
  return i;
}
InventoryItem skin_item(std::int64_t id, OwnershipType o = OwnershipType::Owned, std::optional<std::string> date = {}) {
  return item(ItemCategory::ChampionSkin, id, o, std::move(date));
}

// Champion 1 with a base skin, two skins (one with an unnamed and a named chroma), and a
// tiered skin of champion 2 whose second tier is not listed on its own.
const char* kSkins = R"({
  "1000": {"id":1000,"name":"Base","isBase":true,"rarity":"kNoRarity"},
  "1001": {"id":1001,"name":"Zeta","rarity":"kEpic","tilePath":"/lol-game-data/assets/v1/Tiles/1001.jpg",
           "splashPath":"/lol-game-data/assets/v1/s/1001.jpg","uncenteredSplashPath":"/lol-game-data/assets/v1/u/1001.jpg",
           "chromas":[{"id":1002,"name":"","chromaPath":"/lol-game-data/assets/v1/C/1002.png","colors":["#111111"]},
                      {"id":1003,"name":"Zeta Ruby","colors":["#AA0000","#BB0000"]}]},
  "1004": {"id":1004,"name":"alpha","rarity":"kLegendary","isLegacy":true},
  "2001": {"id":2001,"name":"Tiered","rarity":"kUltimate","questSkinInfo":{"tiers":[{"id":2001,"name":"Tiered"},{"id":2002,"name":"Tier Two"}]}}
})";

struct Built {
  Collection c;
  const OwnedSkin* find(std::uint32_t id, bool owned_part) const {
    for (const auto& s : c.skins) {
      if (s.skin_id == id && (s.ownership_type != OwnershipType::Unknown) == owned_part) return &s;
    }
    return nullptr;
  }
  std::size_t count(std::uint32_t id) const {
    return std::count_if(c.skins.begin(), c.skins.end(), [&](const OwnedSkin& s) { return s.skin_id == id; });
  }
};

// An answer's reading as the fetch hands it on: nothing when the reading fails.
template <class T, class E>
std::optional<T> read_or_nothing(Result<T, E> read) {
  if (!read) return std::nullopt;
  return std::move(*read);
}

std::optional<SkinTable> skin_table(std::optional<std::string_view> skins_json) {
  if (!skins_json) return std::nullopt;
  return read_or_nothing(parse_skins_json(*skins_json));
}

std::optional<std::vector<GameDataIcon>> summoner_icons(std::string_view text) {
  return read_or_nothing(parse_summoner_icons(text));
}

std::optional<std::vector<GameDataChampion>> champion_summary(std::string_view text) {
  return read_or_nothing(parse_champion_summary(text));
}

Built build(std::vector<InventoryItem> items, std::optional<std::string_view> skins = kSkins,
            std::optional<std::string_view> champion_inventory = std::nullopt, bool* asked = nullptr) {
  SkinListBuilder s(std::move(items), skin_table(skins));
  if (asked) *asked = s.needs_champion_inventory();
  std::optional<std::vector<GameDataSkin>> champion_skins;
  if (s.needs_champion_inventory() && champion_inventory) {
    champion_skins = read_champion_inventory_skins(*champion_inventory, s.extra_skin_ids());
  }
  CollectionBuilder b = std::move(s).build_skins(std::move(champion_skins));
  b.on_game_version(nlohmann::json("13.24.1"));
  b.on_region_locale(nlohmann::json{{"locale", "de_DE"}});
  b.on_summoner_icons(std::nullopt);
  b.on_champion_summary(std::nullopt);
  return {std::move(b).finish().collection};
}

TEST(CollectionBuilder, OwnedSkinCases) {
  const auto b = build({skin_item(1000), skin_item(1001), skin_item(1002), skin_item(1004, OwnershipType::Rented),
                        skin_item(60001004), skin_item(60001003), skin_item(266005), skin_item(266000)});
  // A base skin never shows, neither owned nor in the catalog part.
  EXPECT_EQ(b.count(1000), 0u);
  // A named skin.
  const OwnedSkin* zeta = b.find(1001, true);
  ASSERT_NE(zeta, nullptr);
  EXPECT_EQ(zeta->rarity, "epic");
  EXPECT_EQ(zeta->splash_url, std::string(ASSET_MIRROR_PREFIX) + "v1/u/1001.jpg");  // uncentered first
  EXPECT_FALSE(zeta->extra);
  // An unnamed chroma: parent's name, parent's rarity, its own image as tile.
  const OwnedSkin* chroma = b.find(1002, true);
  ASSERT_NE(chroma, nullptr);
  EXPECT_EQ(chroma->name, "Zeta (Chroma)");
  EXPECT_TRUE(chroma->is_chroma);
  EXPECT_EQ(chroma->parent_skin_id, 1001u);
  EXPECT_EQ(chroma->rarity, "epic");
  EXPECT_EQ(chroma->tile_url, std::string(ASSET_MIRROR_PREFIX) + "v1/c/1002.png");
  EXPECT_EQ(chroma->chroma_colors, std::vector<std::string>{"#111111"});
  // A rented skin is listed as not owned and kept out of the catalog part.
  const OwnedSkin* rented = b.find(1004, true);
  ASSERT_NE(rented, nullptr);
  EXPECT_FALSE(rented->owned);
  EXPECT_EQ(rented->ownership_type, OwnershipType::Rented);
  EXPECT_EQ(b.count(1004), 1u);
  // The Classic look of a skin not owned (as Owned): named after it, an extra.
  const OwnedSkin* classic = b.find(60001004, true);
  ASSERT_NE(classic, nullptr);
  EXPECT_EQ(classic->name, "alpha (Classic)");
  EXPECT_EQ(classic->champion_id, 1u);
  EXPECT_TRUE(classic->extra);
  // Classic of a chroma that is not owned and no skin: a placeholder.
  const OwnedSkin* classic_chroma = b.find(60001003, true);
  ASSERT_NE(classic_chroma, nullptr);
  EXPECT_EQ(classic_chroma->name, "Skin 60001003");
  // An id nothing explains: a placeholder extra; a base-skin id: nothing.
  const OwnedSkin* unknown = b.find(266005, true);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->name, "Skin 266005");
  EXPECT_EQ(unknown->rarity, "noRarity");
  EXPECT_FALSE(unknown->tile_url);
  EXPECT_TRUE(unknown->extra);
  EXPECT_EQ(b.count(266000), 0u);
  // Catalog part: what is not owned, by name bytes (upper case first), tiers included as extras.
  std::vector<std::string> catalog;
  for (const auto& s : b.c.skins) {
    if (s.ownership_type == OwnershipType::Unknown) catalog.push_back(s.name);
  }
  EXPECT_EQ(catalog, (std::vector<std::string>{"Tier Two", "Tiered", "Zeta Ruby"}));
  EXPECT_TRUE(b.find(2002, false)->extra);
  EXPECT_FALSE(b.find(2001, false)->extra);
  EXPECT_EQ(b.c.game_version, "13.24.1");
  EXPECT_EQ(b.c.client_locale, "de_DE");
}

TEST(CollectionBuilder, ClassicOfAnOwnedSkinOrChromaGivesNothing) {
  const auto b = build({skin_item(1001), skin_item(60001001), skin_item(1002), skin_item(60001002)});
  EXPECT_EQ(b.count(60001001), 0u);
  EXPECT_EQ(b.count(60001002), 0u);
}

// A skin's images and a chroma's name and colours are shown by several entries at once: the
// skin's catalog entry, its Classic look, its chromas, and a chroma owned twice. Each entry
// shows them whole, whichever comes last.
TEST(CollectionBuilder, TextsShownByManyEntriesReachEachOfThem) {
  const auto b = build({skin_item(1003, OwnershipType::Owned, "2024-05-01T10:00:00Z"), skin_item(1002),
                        skin_item(60001001), skin_item(1003, OwnershipType::Rented)});
  const std::string tile = std::string(ASSET_MIRROR_PREFIX) + "v1/tiles/1001.jpg";
  const std::string splash = std::string(ASSET_MIRROR_PREFIX) + "v1/u/1001.jpg";
  std::vector<const OwnedSkin*> ruby;
  for (const auto& s : b.c.skins) {
    if (s.skin_id == 1003) ruby.push_back(&s);
  }
  ASSERT_EQ(ruby.size(), 2u);
  for (const OwnedSkin* s : ruby) {
    EXPECT_EQ(s->name, "Zeta Ruby");
    EXPECT_EQ(s->chroma_colors, (std::vector<std::string>{"#AA0000", "#BB0000"}));
    EXPECT_EQ(s->tile_url, tile);  // no image of its own: the parent's tile
    EXPECT_EQ(s->splash_url, splash);
  }
  EXPECT_EQ(ruby[0]->ownership_type, OwnershipType::Owned);
  EXPECT_EQ(ruby[1]->ownership_type, OwnershipType::Rented);
  const OwnedSkin* unnamed = b.find(1002, true);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->tile_url, std::string(ASSET_MIRROR_PREFIX) + "v1/c/1002.png");
  EXPECT_EQ(unnamed->splash_url, splash);
  for (const OwnedSkin* zeta : {b.find(60001001, true), b.find(1001, false)}) {
    ASSERT_NE(zeta, nullptr);
    EXPECT_EQ(zeta->tile_url, tile);
    EXPECT_EQ(zeta->splash_url, splash);
    EXPECT_FALSE(zeta->load_screen_url);
  }
  EXPECT_EQ(b.find(60001001, true)->name, "Zeta (Classic)");
  EXPECT_EQ(b.find(1001, false)->name, "Zeta");
}

TEST(CollectionBuilder, OwnedSkinsNewestFirstThenById) {
  const auto b = build({skin_item(1004, OwnershipType::Owned, "2023-01-01T00:00:00Z"), skin_item(1003),
                        skin_item(1002, OwnershipType::Owned, "2024-05-01T10:00:00Z"),
                        skin_item(1001, OwnershipType::Owned, "2024-05-01T10:00:00Z")});
  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < 4; ++i) ids.push_back(b.c.skins[i].skin_id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1001, 1002, 1004, 1003}));
}

TEST(CollectionBuilder, ChampionInventoryOnlyForUnexplainedSkins) {
  const std::string_view champions = R"([
    {"id":1,"skins":[
      {"id":1001,"name":"Other name","chromas":[{"id":1002,"name":"dup"},{"id":1009,"name":"New chroma"},{"id":1010,"name":"Unowned chroma"}]},
      {"id":1005,"name":"Newer skin","rarity":"kMythic","questSkinInfo":{"tiers":[{"id":1005},{"id":1006,"name":"Newer tier"}]}},
      {"id":1007,"name":"Irrelevant"},
      {"id":"bad"}]},
    "junk", {"id":2}
  ])";
  bool asked = false;
  const auto b = build({skin_item(1001), skin_item(1009), skin_item(1006)}, kSkins, champions, &asked);
  EXPECT_TRUE(asked);
  // An existing entry gains only owned, unlisted chromas and keeps its name.
  const OwnedSkin* chroma = b.find(1009, true);
  ASSERT_NE(chroma, nullptr);
  EXPECT_EQ(chroma->name, "New chroma");
  EXPECT_EQ(chroma->parent_skin_id, 1001u);
  EXPECT_TRUE(chroma->extra);
  EXPECT_EQ(b.find(1001, true)->name, "Zeta");
  EXPECT_EQ(b.count(1010), 0u);
  // A skin supplying an owned tier is inserted, and its tiers expanded.
  const OwnedSkin* tier = b.find(1006, true);
  ASSERT_NE(tier, nullptr);
  EXPECT_EQ(tier->name, "Newer tier");
  EXPECT_EQ(tier->rarity, "mythic");  // the parent's rarity
  EXPECT_EQ(tier->special, pricing::SpecialKind::Mythic);
  EXPECT_EQ(b.count(1007), 0u);

  // Nothing unexplained: no champion inventory wanted.
  build({skin_item(1001), skin_item(2002), skin_item(60001004)}, kSkins, std::nullopt, &asked);
  EXPECT_FALSE(asked);
  // The chromas of a tier listed only inside its tiered skin are explained too.
  const char* tier_chroma = R"({"2001": {"id":2001,"questSkinInfo":{"tiers":[{"id":2002,"chromas":[{"id":2003}]}]}}})";
  build({skin_item(2003)}, tier_chroma, std::nullopt, &asked);
  EXPECT_FALSE(asked);
  build({skin_item(2004)}, tier_chroma, std::nullopt, &asked);
  EXPECT_TRUE(asked);
}

// The champion inventory's skins that explain extras as its parsed value gives them: elements
// that are objects with a "skins" array, each skin converted from its value. Nothing (no merge)
// for a value that is not an array.
std::optional<std::vector<GameDataSkin>> skins_of_parsed_value(const nlohmann::json& champions,
                                                               const std::unordered_set<std::int64_t>& extras) {
  if (!champions.is_array()) return std::nullopt;
  std::vector<GameDataSkin> skins;
  for (const auto& champion : champions) {
    if (!champion.is_object()) continue;
    const auto list = champion.find("skins");
    if (list == champion.end() || !list->is_array()) continue;
    for (const auto& value : *list) {
      auto converted = convert_skin_value(value);
      if (converted && explains_extra(*converted, extras)) skins.push_back(std::move(*converted));
    }
  }
  return skins;
}

TEST(CollectionBuilder, ChampionInventoryReadFromTextMergesAsTheParsedValue) {
  // Odd shapes the text route must treat as the parsed value does: elements that are no object
  // or lack a "skins" array, a repeated "skins" (the last counts), skins that do not read,
  // repeated members inside a skin, and a positional skin.
  const std::string texts[] = {
      R"([{"id":1,"skins":[{"id":1001,"chromas":[{"id":1009,"name":"New"}]},{"id":"bad"},5,
          [1005,"Positional",false,false,"kMythic",null,null,null,null,[],{"tiers":[{"id":1006,"name":"T"}]}]]},
          "junk",{"skins":{"id":1001}},{"id":2}])",
      R"([{"skins":[{"id":1001,"chromas":[{"id":1009,"name":"First"}]}],
           "skins":[{"id":1005,"name":"Last","id":1005,"questSkinInfo":{"tiers":[{"id":1006}]}}]}])",
      R"([{"skins":[{"id":1005,"name":"Dup","name":"Kept","questSkinInfo":{"tiers":[{"id":1006,"id":1006}]}},
                    {"id":1001,"chromas":[{"id":1009},{"id":1009,"name":"x","name":5}]}]}])",
      R"({"skins":[{"id":1005}]})",
      "[]",
      // An extra's id outside every skin: the champion holds it, yet nothing merges.
      R"([{"id":1009,"skins":[{"id":1002,"name":"x"}]},{"id":1006,"skins":"none"}])",
  };
  const std::vector<InventoryItem> items = {skin_item(1001), skin_item(1009), skin_item(1006)};
  auto finish = [](SkinListBuilder& s, std::optional<std::vector<GameDataSkin>> champion_skins) {
    CollectionBuilder b = std::move(s).build_skins(std::move(champion_skins));
    b.on_summoner_icons(std::nullopt);
    std::string out;
    write_collection(std::move(b).finish().collection, out);
    return out;
  };
  SkinListBuilder without(items, skin_table(kSkins));
  const std::string unmerged = finish(without, std::nullopt);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const std::string& text = texts[i];
    SCOPED_TRACE(text);
    SkinListBuilder by_value(items, skin_table(kSkins));
    ASSERT_TRUE(by_value.needs_champion_inventory());
    auto value_skins = skins_of_parsed_value(nlohmann::json::parse(text), by_value.extra_skin_ids());

    SkinListBuilder by_text(items, skin_table(kSkins));
    auto skins = read_champion_inventory_skins(text, by_text.extra_skin_ids());
    ASSERT_TRUE(skins);
    const std::string merged = finish(by_text, std::move(skins));
    EXPECT_EQ(merged, finish(by_value, std::move(value_skins)));
    EXPECT_EQ(merged != unmerged, i < 3);  // the first three hold skins that explain extras
  }
  EXPECT_FALSE(read_champion_inventory_skins("[{\"skins\":[]},", {1009}));
}

TEST(CollectionBuilder, UnreadableSkinListLeavesOnlyPlaceholders) {
  bool asked = false;
  const auto b =
      build({skin_item(1001), skin_item(1000), skin_item(60001001)}, R"({"1001": {"id": "x"}})", std::nullopt, &asked);
  EXPECT_TRUE(asked);
  ASSERT_EQ(b.c.skins.size(), 2u);
  EXPECT_EQ(b.c.skins[0].name, "Skin 1001");
  EXPECT_EQ(b.c.skins[1].name, "Skin 60001001");
}

TEST(CollectionBuilder, CosmeticsOwnershipOrderAndSummary) {
  SkinListBuilder s(
      {item(ItemCategory::Emote, 5, OwnershipType::F2p),
       item(ItemCategory::Emote, 7, OwnershipType::Owned, "2020-01-01T00:00:00Z"),
       item(ItemCategory::Emote, 8, OwnershipType::Owned, "2021-01-01T00:00:00Z"),
       item(ItemCategory::Emote, 99, OwnershipType::Owned), item(ItemCategory::Emote, 99, OwnershipType::Owned),
       item(ItemCategory::TftCompanion, 3, OwnershipType::F2p), item(ItemCategory::Emote, 6, OwnershipType::Rented),
       item(ItemCategory::Champion, 103), item(ItemCategory::Champion, 60104),
       item(ItemCategory::Champion, 105, OwnershipType::F2p), skin_item(1001), skin_item(1002), skin_item(266005)},
      skin_table(kSkins));
  CollectionBuilder b = std::move(s).build_skins(std::nullopt);
  b.on_game_version(std::nullopt);
  b.on_region_locale(nlohmann::json{{"locale", 5}});
  b.on_summoner_icons(std::nullopt);
  b.on_champion_summary(
      champion_summary(R"([{"id":103,"name":"Ahri","alias":"Ahri"},{"id":104,"name":"Graves","alias":"Graves"},
                           {"id":105,"name":"Aatrox","alias":"Aatrox"},{"id":-1,"name":"None","alias":"None"},
                           {"id":106,"name":"Jade","alias":"Jade"},{"id":107,"name":"X","alias":"Jade_X"}])"));
  b.on_game_data_file(ItemCategory::Emote,
                      read_game_data_file(ItemCategory::Emote,
                                          R"([{"id":5,"name":"five"},{"id":6,"name":"six"},{"id":7,"name":"seven"},
                                              {"id":8,"name":"eight"},{"id":9,"name":"Nine"},{"id":10,"name":"alpha"}])"));
  b.on_game_data_file(ItemCategory::TftCompanion,
                      read_game_data_file(ItemCategory::TftCompanion, R"([{"itemId":3,"name":"c"}])"));
  const Collection c = std::move(b).finish().collection;

  std::vector<std::string> emotes;
  for (const auto& x : c.cosmetics) {
    if (x.category == ItemCategory::Emote) emotes.push_back(x.name + (x.owned ? "+" : "-"));
  }
  // Owned first, newest first, undated after dated (then by name); not owned by name bytes.
  EXPECT_EQ(emotes, (std::vector<std::string>{"eight+", "seven+", "#99+", "five+", "Nine-", "alpha-", "six-"}));
  EXPECT_FALSE(c.cosmetics.back().owned);  // the F2P companion marks nothing
  EXPECT_EQ(c.client_locale, std::nullopt);

  const std::vector<model::CategoryCount> summary = {
      {ItemCategory::Champion, Game::Lol, 2, 1},      // 103, and 104 through 60104
      {ItemCategory::ChampionSkin, Game::Lol, 1, 0},  // 1001 (the placeholder is an extra)
      {ItemCategory::ChampionSkinChroma, Game::Lol, 1, 0}, {ItemCategory::Emote, Game::Lol, 4, 2},  // 5 (F2P), 7, 8, 99
      {ItemCategory::TftCompanion, Game::Tft, 0, 1},
  };
  EXPECT_EQ(c.summary, summary);
  std::vector<std::string> champions;
  for (const auto& x : c.champions) champions.push_back(x.name + (x.owned ? "+" : "-"));
  EXPECT_EQ(champions, (std::vector<std::string>{"Aatrox-", "Ahri+", "Graves+", "Jade-"}));
}

TEST(CollectionBuilder, CatalogsPriceTheirEntriesBeforeOrAfterTheGameData) {
  // The fetch hands the catalogs over after the game data; they may also come before its last
  // answer. Either way every entry ends with the price of the last answer of its own catalog type.
  auto prices = [](std::initializer_list<std::pair<const std::int64_t, std::uint32_t>> rp) {
    CategoryPrices out;
    for (const auto& [id, amount] : rp)
      out[id] = pricing::Price{amount, pricing::Currency::Rp, pricing::PriceSource::Shop};
    return out;
  };
  for (const bool catalogs_first : {false, true}) {
    SCOPED_TRACE(catalogs_first ? "catalogs before the game data" : "catalogs after the game data");
    SkinListBuilder s({skin_item(1001), skin_item(1004), item(ItemCategory::SummonerIcon, 30),
                       item(ItemCategory::Emote, 7), item(ItemCategory::WardSkin, 8)},
                      skin_table(kSkins));
    CollectionBuilder b = std::move(s).build_skins(std::nullopt);
    b.on_summoner_icons(summoner_icons(R"([{"id":30,"title":"Thirty"}])"));
    b.on_game_data_file(ItemCategory::Emote, read_game_data_file(ItemCategory::Emote, R"([{"id":7,"name":"seven"}])"));
    b.on_game_data_file(ItemCategory::WardSkin,
                        read_game_data_file(ItemCategory::WardSkin, R"([{"id":8,"name":"eight"}])"));
    // The game data's other answers, failed: after them the game data is complete.
    auto rest_of_game_data = [&] {
      b.on_champion_summary(std::nullopt);
      for (const auto& file : GAME_DATA_FILES) {
        if (file.category != ItemCategory::Emote && file.category != ItemCategory::WardSkin)
          b.on_game_data_file(file.category, std::nullopt);
      }
    };
    auto catalogs = [&] {
      b.on_catalog(ItemCategory::ChampionSkin, prices({{1001, 1}, {1004, 2}}));
      b.on_catalog(ItemCategory::SummonerIcon, prices({{30, 3}}));
      b.on_catalog(ItemCategory::Emote, prices({{7, 4}}));
      b.on_catalog(ItemCategory::ChampionSkin, prices({{1001, 5}}));  // the later answer counts
    };
    if (catalogs_first) catalogs();
    rest_of_game_data();
    if (!catalogs_first) catalogs();
    const Collection c = std::move(b).finish().collection;

    std::vector<std::string> priced;
    auto text = [](const std::optional<pricing::Price>& p) {
      return p ? std::to_string(p->amount) + (p->source == pricing::PriceSource::Estimate ? "e" : "")
               : std::string("-");
    };
    for (const auto& x : c.skins) {
      if (x.owned) priced.push_back("skin " + std::to_string(x.skin_id) + ":" + text(x.price));
    }
    for (const auto& x : c.icons) priced.push_back("icon " + std::to_string(x.icon_id) + ":" + text(x.price));
    for (const auto& x : c.cosmetics) priced.push_back("cosmetic " + std::to_string(x.item_id) + ":" + text(x.price));
    std::sort(priced.begin(), priced.end());
    // 1004 is no longer in the ChampionSkin catalog: a legendary's estimate; no ward catalog.
    EXPECT_EQ(priced, (std::vector<std::string>{"cosmetic 7:4", "cosmetic 8:-", "icon 30:3", "skin 1001:5",
                                                "skin 1004:1820e"}));
    EXPECT_EQ(c.value.rp_total, 5u + 1820u + 3u + 4u);
    EXPECT_EQ(c.value.unpriced_items, 1u);  // the ward
  }
}

TEST(CollectionBuilder, ItemsAndIcons) {
  SkinListBuilder s({item(ItemCategory::SummonerIcon, 30, OwnershipType::Owned, "2020-01-01T00:00:00Z"),
                     item(ItemCategory::SummonerIcon, 4), item(ItemCategory::SummonerIcon, 2),
                     item(ItemCategory::SummonerIcon, 31, OwnershipType::Owned, "2022-01-01T00:00:00Z"),
                     item(ItemCategory::SummonerIcon, 50, OwnershipType::Loyalty), item(ItemCategory::Bundle, 1),
                     item(ItemCategory::Champion, 1), skin_item(1001)},
                    std::nullopt);
  CollectionBuilder b = std::move(s).build_skins(std::nullopt);
  b.on_summoner_icons(
      summoner_icons(R"([{"id":2,"title":"Two"},{"id":4,"title":""},{"id":9,"title":"Nine"},{"id":31,"title":"Old"},
                         {"id":31,"title":"New"},{"id":-3,"title":"neg"},{"id":100},{"id":50,"title":"Fifty"}])"));
  const Collection c = std::move(b).finish().collection;
  std::vector<std::string> icons;
  for (const auto& i : c.icons) icons.push_back(std::to_string(i.icon_id) + ":" + i.title + (i.owned ? "+" : "-"));
  EXPECT_EQ(icons, (std::vector<std::string>{"31:New+", "30:Icon 30+", "2:Two+", "4:Icon 4+", "100:Icon 100-",
                                             "50:Fifty-", "9:Nine-"}));
  std::vector<std::int64_t> items;
  for (const auto& i : c.items) items.push_back(i.item_id);
  EXPECT_EQ(items, (std::vector<std::int64_t>{31, 30, 1, 2, 4}));  // no champion, no skin, no loyalty icon
}

// An icon owned twice is listed twice, each time with its title (the last one of its id), also
// when a title is empty or the icons file repeats the id.
TEST(CollectionBuilder, AnIconOwnedTwiceShowsItsTitleTwice) {
  SkinListBuilder s({item(ItemCategory::SummonerIcon, 30, OwnershipType::Owned, "2020-01-01T00:00:00Z"),
                     item(ItemCategory::SummonerIcon, 4), item(ItemCategory::SummonerIcon, 30),
                     item(ItemCategory::SummonerIcon, 4), item(ItemCategory::SummonerIcon, 7)},
                    std::nullopt);
  CollectionBuilder b = std::move(s).build_skins(std::nullopt);
  b.on_summoner_icons(summoner_icons(
      R"([{"id":30,"title":"Old"},{"id":4,"title":""},{"id":8,"title":"Eight"},{"id":30,"title":"Thirty"}])"));
  const Collection c = std::move(b).finish().collection;
  std::vector<std::string> icons;
  for (const auto& i : c.icons) icons.push_back(std::to_string(i.icon_id) + ":" + i.title + (i.owned ? "+" : "-"));
  EXPECT_EQ(icons,
            (std::vector<std::string>{"30:Thirty+", "4:Icon 4+", "4:Icon 4+", "7:Icon 7+", "30:Thirty+", "8:Eight-"}));
}

TEST(CollectionBuilder, SkinAugmentsTieToSkinsByAssetPath) {
  SkinListBuilder s(
      {item(ItemCategory::SkinAugment, 1)},
      skin_table(R"({"7005": {"id":7005,"name":"Nova Five","tilePath":"/lol-game-data/assets/v1/T/7005.jpg"}})"));
  CollectionBuilder b = std::move(s).build_skins(std::nullopt);
  b.on_champion_summary(champion_summary(R"([{"id":7,"name":"Nova","alias":"NOVA"}])"));
  b.on_game_data_file(ItemCategory::SkinAugment, read_game_data_file(ItemCategory::SkinAugment, R"([
    {"itemId":1,"name":"Aug","p":"/lol-game-data/assets/Characters/Nobody/Skins/Skin01/x.png|ASSETS/Characters/Nova/Skins/Skin05/a.png"},
    {"itemId":1,"p":"characters/nova/skins/skin01"},
    {"itemId":2,"name":"Lost","p":"characters/nova/skins/skin09/x"},
    {"itemId":3,"name":"No number","p":"characters/nova/skins/skinx/"},
    {"itemId":"4","p":"characters/nova/skins/skin05"}
  ])"));
  const Collection c = std::move(b).finish().collection;
  ASSERT_EQ(c.cosmetics.size(), 3u);
  EXPECT_EQ(c.cosmetics[0].name, "Nova Five");
  EXPECT_EQ(c.cosmetics[0].skin_id, 7005u);
  EXPECT_EQ(c.cosmetics[0].image_url, std::string(ASSET_MIRROR_PREFIX) + "v1/t/7005.jpg");
  EXPECT_EQ(c.cosmetics[1].name, "Lost");  // a skin the table lacks: kept as it was
  EXPECT_EQ(c.cosmetics[1].skin_id, std::nullopt);
  EXPECT_EQ(c.cosmetics[2].skin_id, std::nullopt);
}

// The typical account's answer to `target`, as its fake League client serves it.
std::string typical_answer(std::string_view target) {
  return testsupport::account_document_text(testsupport::account_folder("typical"), std::string(target));
}

// The typical account built from its answers, read as the fetch reads them. After the skin list
// the answers are handed over in request order, or all in the reverse order: the catalogs before
// any game data, the files backwards, the version last.
BuiltCollection build_typical(bool request_order) {
  auto items = model::normalize_inventory_text(typical_answer(inventory_bulk_path()));
  EXPECT_TRUE(items);
  SkinListBuilder s(items ? std::move(*items) : std::vector<InventoryItem>{},
                    read_or_nothing(parse_skins_json(typical_answer(api::kSkins))));
  EXPECT_TRUE(s.needs_champion_inventory());
  auto champion_skins = read_champion_inventory_skins(typical_answer("/lol-champions/v1/inventories/2847561/champions"),
                                                      s.extra_skin_ids());
  CollectionBuilder b = std::move(s).build_skins(std::move(champion_skins));

  auto json_value = [](std::string_view target) { return read_or_nothing(json::parse_value(typical_answer(target))); };
  std::vector<std::function<void()>> answers = {
      [&] { b.on_game_version(json_value(api::kGameVersion)); },
      [&] { b.on_region_locale(json_value(api::kRegionLocale)); },
      [&] { b.on_summoner_icons(summoner_icons(typical_answer(api::kSummonerIcons))); },
      [&] { b.on_champion_summary(champion_summary(typical_answer(api::kChampionSummary))); },
  };
  for (const auto& file : GAME_DATA_FILES) {
    answers.push_back([&b, file] {
      b.on_game_data_file(file.category,
                          read_game_data_file(file.category, typical_answer(api::game_data_path(file.file))));
    });
  }
  for (const auto& row : CATALOG_TYPES) {
    answers.push_back([&b, row] {
      b.on_catalog(row.category, read_catalog_text(typical_answer(api::catalog_items_path(row.type))));
    });
  }
  if (!request_order) std::reverse(answers.begin(), answers.end());
  for (const auto& answer : answers) answer();
  return std::move(b).finish();
}

TEST(CollectionBuilder, LaterAnswersInAnyOrderBuildWhatTheFetchBuilds) {
  testsupport::FakeLeagueClient server{testsupport::account_options("typical")};
  auto fetched = fetch_collection(testsupport::client_for_fake(server));
  ASSERT_TRUE(fetched);
  std::string expected;
  write_collection(fetched->collection, expected);
  for (const bool request_order : {true, false}) {
    SCOPED_TRACE(request_order ? "request order" : "reverse order");
    const BuiltCollection built = build_typical(request_order);
    std::string json;
    write_collection(built.collection, json);
    const auto differ = std::mismatch(json.begin(), json.end(), expected.begin(), expected.end());
    EXPECT_TRUE(json == expected) << "first different byte " << (differ.first - json.begin()) << ": got ["
                                  << json.substr(differ.first - json.begin(), 80) << "], want ["
                                  << expected.substr(differ.second - expected.begin(), 80) << "]";
    EXPECT_EQ(built.champion_items, fetched->champion_items);
  }
}

}  // namespace
}  // namespace lcu::collection

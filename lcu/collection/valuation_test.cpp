/*
 * Tests the valuation code by feeding small JSON catalog answers through the readers and checking
 * the prices, special kinds and totals that come out. A table of skin cases builds a one-entry
 * CHAMPION_SKIN answer per skin, classifies the skin and then prices it. The cases cover currency
 * choice, cost limits, the estimate table, and the special and extra rules. Other tests check that
 * the text reader and the arriving reader match the tree reader on odd answers, and that
 * compute_value counts only owned, counted entries and saturates its sums.
 */
#include "lcu/collection/valuation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <thread>

namespace lcu::collection {
namespace {

using model::ItemCategory;
using model::OwnershipType;
using pricing::Currency;
using pricing::Price;
using pricing::PriceSource;
using pricing::SpecialKind;

// Short names for the currencies used in the expected prices of the case table.
constexpr auto RP = Currency::Rp;
constexpr auto ME = Currency::MythicEssence;
constexpr auto BE = Currency::BlueEssence;
constexpr auto OE = Currency::OrangeEssence;

// One skin entry priced from a one-entry catalog answer (or no catalog answer at all), the
// way the collection does it: classify first, then price.
struct SkinCase {
  const char* what;
  // With nullptr, nothing is stored for ChampionSkin, so lookup finds no map and only the estimate
  // can price the skin.
  const char* catalog;  // the entry of the CHAMPION_SKIN answer for skin_id, or nullptr
  std::uint32_t skin_id;
  const char* rarity;
  const char* name;
  bool is_chroma;
  bool extra;
  // Empty means price_skin is expected to give no price at all.
  std::optional<Price> price;
  std::optional<SpecialKind> special;
};

std::string entry(std::uint32_t id, const char* body) {
  // Wraps the body in an object that starts with itemId. An empty body adds no comma, so entry(7,
  // "") is {"itemId":7}.
  return std::string("{\"itemId\":") + std::to_string(id) + (*body ? "," : "") + body + "}";
}

TEST(Pricing, SkinPricesFromCatalogEstimatesAndKinds) {
  // Take the first case. IP 450 becomes a BlueEssence candidate, RP cost 0 is dropped, and rp 520
  // adds an Rp candidate. Rp ranks lower, so 520 RP wins even though 450 is smaller. Cases whose
  // only price is refused use rarity epic, so the fallback shows as 1350 RP Estimate.
  const SkinCase cases[] = {
      // Catalog precedence and currencies.
      {"lowest currency wins, cost 0 dropped",
       R"("prices":[{"currency":"IP","cost":450},{"currency":"RP","cost":0}],"rp":520)",
       1001,
       "epic",
       "A",
       false,
       false,
       Price{520, RP, PriceSource::Shop},
       {}},
      {"blue essence only",
       R"("prices":[{"currency":"lol_blue_essence","cost":6300}])",
       1002,
       "epic",
       "A",
       false,
       false,
       Price{6300, BE, PriceSource::Shop},
       {}},
      {"upper-case word",
       R"("prices":[{"currency":"Lol_Orange_Essence","cost":1050}])",
       1003,
       "epic",
       "A",
       false,
       false,
       Price{1050, OE, PriceSource::Shop},
       {}},
      {"contains blue",
       R"("prices":[{"currency":"xblue","cost":10}])",
       1004,
       "epic",
       "A",
       false,
       false,
       Price{10, BE, PriceSource::Shop},
       {}},
      {"short codes",
       R"("prices":[{"currency":"oe","cost":7},{"currency":"me","cost":9}])",
       1005,
       "epic",
       "A",
       false,
       false,
       Price{9, ME, PriceSource::Shop},
       {}},
      {"unknown currency falls back to estimate",
       R"("prices":[{"currency":"lol_gems","cost":99}])",
       1006,
       "epic",
       "A",
       false,
       false,
       Price{1350, RP, PriceSource::Estimate},
       {}},
      {"inactive entry",
       R"("active":false,"prices":[{"currency":"RP","cost":975}])",
       1007,
       "epic",
       "A",
       false,
       false,
       Price{975, RP, PriceSource::Catalog},
       {}},
      {"active as text is shop",
       R"("active":"false","rp":750)",
       1008,
       "epic",
       "A",
       false,
       false,
       Price{750, RP, PriceSource::Shop},
       {}},
      {"negative and fractional costs dropped",
       R"("prices":[{"currency":"RP","cost":-5},{"currency":"RP","cost":5.5}],"ip":800)",
       1009,
       "epic",
       "A",
       false,
       false,
       Price{800, BE, PriceSource::Shop},
       {}},
      {"cost beyond 32 bits dropped, not wrapped",
       R"("prices":[{"currency":"RP","cost":4294968271}])",
       1010,
       "epic",
       "A",
       false,
       false,
       Price{1350, RP, PriceSource::Estimate},
       {}},
      {"largest 32-bit cost kept",
       R"("rp":4294967295)",
       1011,
       "epic",
       "A",
       false,
       false,
       Price{4294967295u, RP, PriceSource::Shop},
       {}},
      {"bad price element only loses itself",
       R"("prices":[7,{"currency":5,"cost":1},{"currency":"RP","cost":1350}])",
       1012,
       "rare",
       "A",
       false,
       false,
       Price{1350, RP, PriceSource::Shop},
       {}},
      // The estimate table.
      {"rare", nullptr, 2001, "rare", "A", false, false, Price{975, RP, PriceSource::Estimate}, {}},
      {"epic", nullptr, 2002, "epic", "A", false, false, Price{1350, RP, PriceSource::Estimate}, {}},
      {"legendary", nullptr, 2003, "legendary", "A", false, false, Price{1820, RP, PriceSource::Estimate}, {}},
      {"ultimate", nullptr, 2004, "ultimate", "A", false, false, Price{3250, RP, PriceSource::Estimate}, {}},
      {"no rarity", nullptr, 2005, "noRarity", "A", false, false, Price{975, RP, PriceSource::Estimate}, {}},
      {"unknown rarity", nullptr, 2006, "common", "A", false, false, std::nullopt, {}},
      {"rarity compared exactly", nullptr, 2007, "Rare", "A", false, false, std::nullopt, {}},
      // Special kinds.
      {"mythic with essence price", R"("prices":[{"currency":"lol_mythic_essence","cost":10}])", 3001, "mythic", "A",
       false, false, Price{10, ME, PriceSource::Shop}, SpecialKind::Mythic},
      {"mythic without price gets no estimate", nullptr, 3002, "mythic", "A", false, false, std::nullopt,
       SpecialKind::Mythic},
      {"prestige by name beats rarity", nullptr, 3003, "epic", "Prestige K/DA Ahri", false, false, std::nullopt,
       SpecialKind::Prestige},
      {"prestige in capitals", nullptr, 3004, "mythic", "PRESTIGE Ahri", false, false, std::nullopt,
       SpecialKind::Prestige},
      {"exalted", nullptr, 3005, "exalted", "A", false, false, std::nullopt, SpecialKind::Exalted},
      {"transcendent", nullptr, 3006, "transcendent", "A", false, false, std::nullopt, SpecialKind::Transcendent},
      {"prestige-like word in another script is no prestige",
       nullptr,
       3007,
       "legendary",
       "Prestígio",
       false,
       false,
       Price{1820, RP, PriceSource::Estimate},
       {}},
      // Extras and Classic variants.
      {"extra gets catalog price",
       R"("rp":1350)",
       4001,
       "epic",
       "A",
       false,
       true,
       Price{1350, RP, PriceSource::Shop},
       {}},
      {"extra gets no estimate", nullptr, 4002, "epic", "A", false, true, std::nullopt, {}},
      {"classic variant gets no estimate", nullptr, 60001001, "epic", "A (Classic)", false, true, std::nullopt, {}},
      {"classic variant id limit is exclusive",
       nullptr,
       59999999,
       "epic",
       "A",
       false,
       false,
       Price{1350, RP, PriceSource::Estimate},
       {}},
      // Chromas.
      {"chroma estimate ignores rarity",
       nullptr,
       5001,
       "legendary",
       "A (Chroma)",
       true,
       false,
       Price{290, RP, PriceSource::Estimate},
       {}},
      {"chroma with catalog price",
       R"("prices":[{"currency":"RP","cost":390}])",
       5002,
       "epic",
       "A",
       true,
       false,
       Price{390, RP, PriceSource::Shop},
       {}},
      {"chroma with empty price list is estimated",
       R"("prices":[])",
       5003,
       "epic",
       "A",
       true,
       false,
       Price{290, RP, PriceSource::Estimate},
       {}},
  };
  // Each case gets a fresh table, so no catalog price carries over from one skin to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PriceTable table;
    if (c.catalog) {
      // The answer is a one-element array parsed into a tree, so this goes through
      // read_catalog_answer rather than the text reader.
      table.store(ItemCategory::ChampionSkin,
                  read_catalog_answer(nlohmann::json::parse("[" + entry(c.skin_id, c.catalog) + "]")));
    }
    OwnedSkin skin;
    skin.skin_id = c.skin_id;
    skin.rarity = c.rarity;
    skin.name = c.name;
    skin.is_chroma = c.is_chroma;
    skin.extra = c.extra;
    // Classification runs before pricing because price_skin reads skin.special: a mythic skin
    // without a catalog price then gets no estimate.
    skin.special = classify_special_skin(skin.rarity, skin.name);
    EXPECT_EQ(skin.special, c.special);
    EXPECT_EQ(price_skin(skin, table), c.price);
  }
}

// Tracing this answer: id 1 keeps 200 as the later entry. Id 2 keeps 300 because its second entry
// has only a zero cost. The text id "3", the fractional 4.0 and 9223372036854775808 (beyond signed
// 64 bits) are refused, -7 is accepted, and "junk" and 5 are skipped.
TEST(Pricing, CatalogAnswerShapes) {
  // Later entries replace earlier ones; an entry without a usable price leaves the earlier one.
  const auto prices = read_catalog_answer(nlohmann::json::parse(R"([
      {"itemId":1,"rp":100},
      {"itemId":1,"rp":200},
      {"itemId":2,"rp":300},
      {"itemId":2,"prices":[{"currency":"RP","cost":0}]},
      {"itemId":"3","rp":400},
      {"itemId":4.0,"rp":400},
      {"itemId":9223372036854775808,"rp":400},
      {"itemId":-7,"rp":50},
      "junk", 5
  ])"));
  // The three surviving ids are 1, 2 and -7.
  EXPECT_EQ(prices.size(), 3u);
  EXPECT_EQ(prices.at(1).amount, 200u);
  EXPECT_EQ(prices.at(2).amount, 300u);
  EXPECT_EQ(prices.at(-7).amount, 50u);

  // Read from the text without a tree: the same prices, also where an entry repeats a member
  // (the last one counts), is no object, or holds members of odd kinds.
  for (const char* text : {
           R"([{"itemId":1,"rp":100},{"itemId":1,"rp":200},{"itemId":2,"rp":300},
               {"itemId":2,"prices":[{"currency":"RP","cost":0}]},{"itemId":"3","rp":400},
               {"itemId":4.0,"rp":400},{"itemId":9223372036854775808,"rp":400},{"itemId":-7,"rp":50},"junk",5])",
           R"([{"itemId":5,"rp":100,"itemId":6},{"itemId":"x","itemId":7,"ip":450,"ip":"no"},[8,null,null,100]])",
           R"([{"itemId":9,"active":"no","prices":{"currency":"RP"},"rp":-1,"ip":4294967296},
               {"itemId":10,"active":false,"active":null,"prices":[null,{"currency":5,"cost":1},
                {"currency":"lol_blue_essence","cost":6300}],"rp":1350,"extra":{"deep":[[{}]]}},
               {"itemId":11,"active":false,"prices":[{"currency":"RP","cost":975}]}])",
           R"({"itemId":1,"rp":1})", "null", "[]"}) {
    // Every text here parses, including the single object and "null", so each must give a map
    // equal to the tree reader's. In the second text, {"itemId":5,"rp":100,"itemId":6} prices id
    // 6.
    const auto from_text = read_catalog_text(text);
    ASSERT_TRUE(from_text) << text;
    EXPECT_EQ(*from_text, read_catalog_answer(nlohmann::json::parse(text))) << text;
  }
  // This object has no "active" member, so the source is Shop.
  EXPECT_EQ(read_catalog_text(R"([{"itemId":6,"rp":1}])")->at(6), (Price{1, RP, PriceSource::Shop}));
  // A price that does not read costs itself only; the entry's other prices still count.
  const auto odd = read_catalog_text(R"([
      {"itemId":9,"prices":{"currency":"RP"},"rp":-1,"ip":4294967296},
      {"itemId":10,"active":false,"active":null,"prices":[null,{"currency":5,"cost":1},{"currency":"IP","cost":7},
        {"currency":"lol_blue_essence","cost":6300,"cost":6301}]},
      {"itemId":11,"active":false,"prices":[{"currency":"RP","cost":975},{"currency":"RP"},{"cost":5}]},
      {"itemId":12,"prices":[{"currency":"RP","cost":"5"},{"currency":null,"cost":3}]}])");
  // Id 9 has no list of prices, and rp -1 and ip 4294967296 are both refused. Id 12 has a text
  // cost and a null currency. Neither id gets a price.
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->size(), 2u);
  // For id 10 the last "active" is null, so the source is Shop. IP 7 and the blue essence cost
  // 6301 (the last "cost") are both BlueEssence, and the first one found wins.
  EXPECT_EQ(odd->at(10), (Price{7, BE, PriceSource::Shop}));
  // Of id 11's prices, only the first has both members. The false "active" makes it Catalog.
  EXPECT_EQ(odd->at(11), (Price{975, RP, PriceSource::Catalog}));
  // Id 1 is priced despite being inactive; id 2's text rp gives no candidate, so only one id
  // remains.
  EXPECT_EQ(read_catalog_text(R"([{"itemId":1,"active":false,"rp":1},{"itemId":2,"rp":"x"}])")->size(), 1u);
  // A text that does not parse is no answer at all.
  EXPECT_FALSE(read_catalog_text(R"([{"itemId":1,"rp":1},])"));
  EXPECT_FALSE(read_catalog_text(""));

  // Only a category that answered has prices; an answer that is no array counts as answered.
  PriceTable table;
  // An object answer is stored as an empty map. The category counts as answered, yet no id is
  // found in it.
  table.store(ItemCategory::Emote, read_catalog_answer(nlohmann::json::parse(R"({"itemId":1,"rp":1})")));
  table.store(ItemCategory::WardSkin, prices);
  EXPECT_FALSE(lookup_price(table, ItemCategory::Emote, 1));
  EXPECT_TRUE(table.by_category[static_cast<std::size_t>(ItemCategory::Emote)].has_value());
  // SummonerIcon was never stored, so its slot stays empty.
  EXPECT_FALSE(lookup_price(table, ItemCategory::SummonerIcon, 1));
  // The WardSkin map is the first answer's, where id 1 kept its later price of 200.
  EXPECT_EQ(lookup_price(table, ItemCategory::WardSkin, 1), (Price{200, RP, PriceSource::Shop}));
}

// Test skin with only the fields compute_value reads. ownership_type merely follows owned.
OwnedSkin skin(std::uint32_t id, bool owned, std::optional<Price> price, std::optional<SpecialKind> special = {},
               bool extra = false) {
  OwnedSkin s;
  s.skin_id = id;
  s.owned = owned;
  s.ownership_type = owned ? OwnershipType::Owned : OwnershipType::Rented;
  s.price = price;
  s.special = special;
  s.extra = extra;
  return s;
}

// Read while it arrives, a catalog gives what read_catalog_text gives, also when the reading
// ends on another thread than the one that received the bytes, as in a fetch.
TEST(Pricing, CatalogReadWhileArrivingAsTheTextIsRead) {
  // Ids are i % 5000, so ids 0 to 999 appear twice and their later entries, i from 5000 to 5999,
  // are the ones kept. Entries with i % 3 == 0 are inactive and priced as Catalog. The listed RP
  // cost i wins over rp i + 1 and IP 450, except at i = 0, where cost 0 drops out and rp 1 wins.
  std::string large = "[";
  for (int i = 0; i < 6000; ++i) {
    large += std::string(i ? "," : "") + R"({"itemId":)" + std::to_string(i % 5000) + R"(,"active":)" +
             (i % 3 ? "true" : "false") + R"(,"prices":[{"currency":"RP","cost":)" + std::to_string(i) +
             R"(},{"currency":"IP","cost":450}],"rp":)" + std::to_string(i + 1) +
             R"(,"inventoryType":"CHAMPION_SKIN"})";
  }
  large += "]";
  const std::string cases[] = {
      large,
      large.substr(0, large.size() / 2),  // cut short
      R"({"itemId":1,"rp":1})",
      "[]",
      R"([{"itemId":1,"rp":1},])",
      " \n[{\"itemId\":7,\"rp\":5}] ",
  };
  for (const auto& original : cases) {
    SCOPED_TRACE(original.substr(0, 40));
    std::string text = original;
    text.reserve(text.size() + lcu::json::kReadPadding);
    CatalogReadWhileArriving reading;
    for (std::size_t n = 0; n < text.size();) {
      // Each call hands over a prefix 4096 bytes longer than the last, together with the full text
      // length.
      n = std::min(n + 4096, text.size());
      reading.watcher().received(std::string_view(text).substr(0, n), text.size());
    }
    std::optional<CategoryPrices> streamed;
    // finish runs on a separate thread that is joined before the comparison, as the header allows
    // once the request has returned.
    std::thread([&] { streamed = reading.finish(text); }).join();
    // Equality includes the cases where both results are nothing.
    EXPECT_EQ(streamed, read_catalog_text(text));
  }
  // A request that failed after some bytes: the reading lets go of them and gives nothing.
  CatalogReadWhileArriving failed;
  failed.watcher().received(std::string_view(large).substr(0, large.size() / 2), large.size());
  // Half the bytes arrive, then the request is given up without finish; the test only needs this
  // to complete.
  failed.give_up();
}

// The sums trace as follows: RP skins 1350 + 975 + 520, icon 1's 250 and the emote's 350. Skin 5
// is unowned, skins 6 and 11 are extras, icon 3 is unowned, and the TFT companion and playbook are
// excluded. Special rows: Prestige 1 with no essence, since its RP is ignored; Mythic 2 with 10,
// since skin 9 has no price; Transcendent 1 with 125.
TEST(Pricing, TotalsCountOwnedCountedEntriesOnly) {
  Collection c;
  c.skins = {
      skin(1, true, Price{1350, RP, PriceSource::Estimate}),
      skin(2, true, Price{975, RP, PriceSource::Catalog}),
      skin(3, true, Price{520, RP, PriceSource::Shop}),
      skin(4, true, std::nullopt),                                  // unpriced
      skin(5, false, Price{9999, RP, PriceSource::Shop}),           // not owned
      skin(6, true, Price{9999, RP, PriceSource::Shop}, {}, true),  // extra
      skin(7, true, Price{125, ME, PriceSource::Shop}, SpecialKind::Transcendent),
      skin(8, true, Price{10, ME, PriceSource::Shop}, SpecialKind::Mythic),
      skin(9, true, std::nullopt, SpecialKind::Mythic),
      skin(10, true, Price{500, RP, PriceSource::Shop}, SpecialKind::Prestige),  // RP of a special skin is not summed
      skin(11, true, Price{10, ME, PriceSource::Shop}, SpecialKind::Mythic, true),  // extra special: not counted
  };
  c.icons = {{1, "a", {}, true, Price{250, RP, PriceSource::Shop}},
             {2, "b", {}, true, Price{250, BE, PriceSource::Shop}},  // not RP: unpriced
             {3, "c", {}, false, Price{250, RP, PriceSource::Shop}}};
  auto cosmetic = [](ItemCategory cat, bool owned, std::optional<Price> p) {
    Cosmetic x;
    x.category = cat;
    x.owned = owned;
    x.price = p;
    return x;
  };
  c.cosmetics = {cosmetic(ItemCategory::Emote, true, Price{350, RP, PriceSource::Shop}),
                 cosmetic(ItemCategory::TftCompanion, true, Price{750, RP, PriceSource::Shop}),
                 cosmetic(ItemCategory::TftPlaybook, true, std::nullopt),
                 cosmetic(ItemCategory::WardSkin, true, std::nullopt)};

  const auto v = compute_value(c);
  EXPECT_EQ(v.rp_total, 1350u + 975 + 520 + 250 + 350);
  EXPECT_EQ(v.rp_shop, 520u + 250 + 350);
  EXPECT_EQ(v.rp_catalog, 975u);
  EXPECT_EQ(v.rp_estimated, 1350u);
  // Five priced items: skins 1 to 3, icon 1 and the emote.
  EXPECT_EQ(v.priced_items, 5u);
  EXPECT_EQ(v.unpriced_items, 3u);  // skin 4, the BE icon, the ward skin
  const std::vector<pricing::SpecialValue> special = {
      {SpecialKind::Prestige, 1, 0}, {SpecialKind::Mythic, 2, 10}, {SpecialKind::Transcendent, 1, 125}};
  EXPECT_EQ(v.special, special);
}

// 4000000000 + 4000000000 exceeds 4294967295, so rp_total, rp_shop and the Mythic row's essence
// all stop at that value.
TEST(Pricing, TotalsSaturateInsteadOfWrapping) {
  Collection c;
  c.skins = {skin(1, true, Price{4000000000u, RP, PriceSource::Shop}),
             skin(2, true, Price{4000000000u, RP, PriceSource::Shop}),
             skin(3, true, Price{4000000000u, ME, PriceSource::Shop}, SpecialKind::Mythic),
             skin(4, true, Price{4000000000u, ME, PriceSource::Shop}, SpecialKind::Mythic)};
  const auto v = compute_value(c);
  constexpr auto max = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(v.rp_total, max);
  EXPECT_EQ(v.rp_shop, max);
  // Only the two non-special skins count as priced; the Mythic skins go to their row instead.
  EXPECT_EQ(v.priced_items, 2u);
  ASSERT_EQ(v.special.size(), 1u);
  EXPECT_EQ(v.special[0].mythic_essence, max);
}

}  // namespace
}  // namespace lcu::collection

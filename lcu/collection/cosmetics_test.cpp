/*
 * Tests for cosmetic extraction from game-data JSON, for the text helpers and for the file
 * constants. Most tests run through extract, which reads the same text both from a parsed nlohmann
 * value and straight from the text, and requires the two results to match. Table tests feed
 * extract through expect_ids and compare only the resulting ids. The name, image, rarity and
 * genuine-file tests check the other fields of each Cosmetic. The last tests cover
 * first_nonempty_string, normalize_rarity, rewrite_asset_url and GAME_DATA_FILES on their own.
 */
#include "lcu/collection/cosmetics.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>

#include "testsupport/game_data_file.hpp"

namespace lcu::collection {
namespace {

using model::ItemCategory;
using ::testing::ElementsAre;

// A std::string copy of the mirror prefix, so expected URLs can be built with + (for example
// kMirror + "a/b.png").
const std::string kMirror(ASSET_MIRROR_PREFIX);

using testsupport::game_data_text;

// nlohmann::json::parse throws on invalid text, so a missing or broken data file fails the test
// with an exception rather than an empty result.
nlohmann::json parsed_game_data(const std::string& name) { return nlohmann::json::parse(game_data_text(name)); }

// The cosmetics of a file's text, by both routes: from its parsed value and straight from the
// text. They must agree.
std::vector<Cosmetic> extract(ItemCategory category, const std::string& text) {
  // Parsing throws on invalid JSON, so only well-formed texts may go through extract; broken texts
  // are tested against read_cosmetics_text directly.
  auto by_value = extract_cosmetics(category, nlohmann::json::parse(text));
  const auto by_text = read_cosmetics_text(category, text);
  // EXPECT_TRUE does not stop the test, so the comparison is guarded; the value route's result is
  // still returned and checked by the caller.
  EXPECT_TRUE(by_text) << text;
  if (by_text) {
    EXPECT_EQ(*by_text, by_value) << text;
  }
  return by_value;
}

std::vector<std::int64_t> ids_of(const std::vector<Cosmetic>& cosmetics) {
  std::vector<std::int64_t> ids;
  for (const auto& c : cosmetics) ids.push_back(c.item_id);
  return ids;
}

std::vector<std::int64_t> ids(ItemCategory category, const std::string& text) {
  return ids_of(extract(category, text));
}

// A file's text read as a category, and the ids of the cosmetics it must give, in order.
struct IdsCase {
  ItemCategory category;
  const char* file;
  std::vector<std::int64_t> ids;
};

// The file text is streamed on failure, so the failing row can be found in the table.
void expect_ids(std::initializer_list<IdsCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(ids(c.category, c.file), c.ids) << c.file;
}

// Only Statstone unwraps "packData", and only from a top-level object. RegaliaBanner keeps an
// element only when "regaliaType" is exactly "kBanner", so "KBANNER", null and a missing member
// are all dropped. Array elements that are not objects are skipped, so [1,"x",null,[5],{"id":4}]
// yields just 4.
TEST(ExtractCosmetics, FileShapes) {
  expect_ids({
      {ItemCategory::Statstone, R"([{"id":1}])", {}},  // a bare array has no "packData"
      {ItemCategory::Statstone, R"({"packData":[{"id":1},{"itemId":2}],"statstoneData":[{"id":3}]})", {1, 2}},
      {ItemCategory::Statstone, R"({"statstoneData":[{"id":3}]})", {}},
      {ItemCategory::Statstone, R"({"packData":{"id":1}})", {}},
      {ItemCategory::WardSkin, R"({"packData":[{"id":1}]})", {}},  // only statstones unwrap
      {ItemCategory::WardSkin, R"(null)", {}},
      {ItemCategory::WardSkin, R"("text")", {}},
      {ItemCategory::WardSkin, R"([1,"x",null,[5],{"id":4}])", {4}},
      {ItemCategory::RegaliaBanner,
       R"([{"id":1,"regaliaType":"kBanner"},{"id":2,"regaliaType":"kCrest"},{"id":3},
           {"id":4,"regaliaType":"KBANNER"},{"id":5,"regaliaType":null},{"id":6,"regaliaType":"kBanner"}])",
       {1, 6}},
      // Other categories do not look at regaliaType.
      {ItemCategory::RegaliaCrest, R"([{"id":1,"regaliaType":"kBanner"},{"id":2}])", {1, 2}},
  });
}

// "itemId" wins only as an integer that fits int64. The value 9223372036854775808 is INT64_MAX +
// 1, so it falls back to "id". An integer -3 is taken as the id and then dropped as non-positive,
// so "id" is never consulted. Text ids accept a sign and digits only: spaces, "_", a double sign,
// a lone sign and an empty string all fail. A JSON float such as 4.0 is not an integer either.
TEST(ExtractCosmetics, FindsTheIdInItemIdThenId) {
  struct Case {
    const char* element;
    std::optional<std::int64_t> id;
  };
  const Case cases[] = {
      {R"({"itemId":7,"id":9})", 7},
      {R"({"itemId":"7","id":9})", 9},  // a string itemId is not parsed
      {R"({"itemId":7.5,"id":9})", 9},
      {R"({"itemId":null,"id":9})", 9},
      {R"({"itemId":9223372036854775808,"id":9})", 9},
      {R"({"itemId":-3,"id":9})", std::nullopt},  // taken, then skipped as non-positive
      {R"({"id":"42"})", 42},
      {R"({"id":"+42"})", 42},
      {R"({"id":"0042"})", 42},
      {R"({"id":"9223372036854775807"})", INT64_MAX},
      {R"({"id":"9223372036854775808"})", std::nullopt},
      {R"({"id":" 42"})", std::nullopt},
      {R"({"id":"42 "})", std::nullopt},
      {R"({"id":"4_2"})", std::nullopt},
      {R"({"id":"+-42"})", std::nullopt},
      {R"({"id":""})", std::nullopt},
      {R"({"id":"+"})", std::nullopt},
      {R"({"id":"-"})", std::nullopt},
      {R"({"id":4.5})", std::nullopt},
      {R"({"id":4.0})", std::nullopt},
      {R"({"id":true})", std::nullopt},
      {R"({"id":null})", std::nullopt},
      {R"({"id":[4]})", std::nullopt},
      {R"({"name":"no id"})", std::nullopt},
  };
  for (const auto& c : cases) {
    // WardSkin has no rule of its own beyond rejecting non-positive ids, so only the id lookup
    // decides each result.
    const auto found = ids(ItemCategory::WardSkin, std::string("[") + c.element + "]");
    if (c.id) {
      EXPECT_THAT(found, ElementsAre(*c.id)) << c.element;
    } else {
      EXPECT_TRUE(found.empty()) << c.element;
    }
  }
}

// The third emote row traces the seen-before-name order. {"id":0} enters seen and is then dropped
// for having no name. Both later elements with id 0 hit seen and return before their names are
// read, so nothing is kept. An empty "name" counts as no name, and the text "-0" parses to 0.
TEST(ExtractCosmetics, NonPositiveIdsAndRepeats) {
  expect_ids({
      {ItemCategory::WardSkin, R"([{"id":0,"name":"Default"},{"id":-1,"name":"x"},{"id":1}])", {1}},
      {ItemCategory::Emote, R"([{"id":0,"name":"Zero"},{"id":-2,"name":"Minus"}])", {0, -2}},
      // An unnamed emote with a non-positive id is dropped but still claims its id.
      {ItemCategory::Emote, R"([{"id":0},{"id":0,"name":"later"},{"id":0,"title":"later"}])", {}},
      {ItemCategory::Emote, R"([{"id":0,"name":""},{"id":5}])", {5}},
      {ItemCategory::Emote, R"([{"id":"-0","name":"signed zero text"}])", {0}},
      // The first element with an id wins.
      {ItemCategory::TftCompanion, R"([{"itemId":12,"name":"first"},{"id":12,"name":"second"}])", {12}},
  });
  // expect_ids compares only ids, so this checks directly that the kept duplicate carries the
  // first element's name.
  const auto first = extract_cosmetics(
      ItemCategory::TftCompanion, nlohmann::json::parse(R"([{"itemId":12,"name":"first"},{"id":12,"name":"second"}])"));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].name, "first");
}

// NexusFinisher has no category rule, so each single element gives exactly one cosmetic. Names
// follow COSMETIC_NAME_KEYS order, not member order, which is why "titleName" beats
// "localizedName". " " is non-empty and so counts as a name. The first non-empty image member is
// passed to rewrite_asset_url even when it yields nothing. Rarity "Default" becomes "default" and
// "k" becomes "noRarity", and both are dropped. "KEpic" keeps its upper-case K, giving "kEpic".
TEST(ExtractCosmetics, NameImageAndRarity) {
  struct Case {
    const char* element;
    std::string name;
    std::optional<std::string> image;
    std::optional<std::string> rarity;
  };
  const Case cases[] = {
      {R"({"id":1})", "", std::nullopt, std::nullopt},
      {R"({"id":1,"name":"","title":"T"})", "T", std::nullopt, std::nullopt},
      {R"({"id":1,"name":5,"title":"T"})", "T", std::nullopt, std::nullopt},
      {R"({"id":1,"name":" ","title":"T"})", " ", std::nullopt, std::nullopt},
      {R"({"id":1,"localizedName":"L","titleName":"N"})", "N", std::nullopt, std::nullopt},
      {R"({"id":1,"assetPath":"/lol-game-data/assets/A/B.PNG"})", "", kMirror + "a/b.png", std::nullopt},
      // The first non-empty image member decides, even when it is no client asset path.
      {R"({"id":1,"loadoutsIcon":"https://x/y.png","inventoryIcon":"/lol-game-data/assets/z.png"})", "", std::nullopt,
       std::nullopt},
      {R"({"id":1,"loadoutsIcon":"","inventoryIcon":"/lol-game-data/assets/Z.png"})", "", kMirror + "z.png",
       std::nullopt},
      {R"({"id":1,"loadoutsIcon":7,"wardImagePath":"/lol-game-data/assets/w.png"})", "", kMirror + "w.png",
       std::nullopt},
      {R"({"id":1,"rarity":"kEpic"})", "", std::nullopt, "epic"},
      {R"({"id":1,"rarity":"kNoRarity"})", "", std::nullopt, std::nullopt},
      {R"({"id":1,"rarity":"Default"})", "", std::nullopt, std::nullopt},
      {R"({"id":1,"rarity":"default"})", "", std::nullopt, std::nullopt},
      {R"({"id":1,"rarity":"k"})", "", std::nullopt, std::nullopt},
      {R"({"id":1,"rarity":"KEpic"})", "", std::nullopt, "kEpic"},
      {R"({"id":1,"rarity":"Legendary"})", "", std::nullopt, "legendary"},
      {R"({"id":1,"rarity":""})", "", std::nullopt, std::nullopt},
      {R"({"id":1,"rarity":2})", "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto cosmetics = extract(ItemCategory::NexusFinisher, std::string("[") + c.element + "]");
    ASSERT_EQ(cosmetics.size(), 1u) << c.element;
    const Cosmetic& got = cosmetics[0];
    EXPECT_EQ(got.category, ItemCategory::NexusFinisher);
    EXPECT_EQ(got.name, c.name) << c.element;
    EXPECT_EQ(got.image_url, c.image) << c.element;
    EXPECT_EQ(got.rarity, c.rarity) << c.element;
    // Extraction leaves ownership, purchase date, price and skin id unset; these tests expect them
    // to stay empty for every case.
    EXPECT_FALSE(got.owned);
    EXPECT_FALSE(got.purchase_date);
    EXPECT_FALSE(got.price);
    EXPECT_FALSE(got.skin_id);
  }
}

// The counts are tied to the files in the test data. Each row checks the total, the rarity
// histogram, a mirror image URL and a non-empty name for every cosmetic.
TEST(ExtractCosmetics, GenuineFilesPerKind) {
  struct Case {
    ItemCategory category;
    const char* file;
    std::size_t elements;
    std::size_t cosmetics;
    std::map<std::string, std::size_t> rarities;  // "" counts the absent ones
  };
  const Case cases[] = {
      // Id 0 has an empty name: an emote without a name is dropped.
      {ItemCategory::Emote, "summoner-emotes.pt_BR.2023.json", 1509, 1508, {{"", 1508}}},
      // Id 0 is the default ward; no "rarity" key, only a "rarities" array.
      {ItemCategory::WardSkin, "ward-skins.pt_BR.2023.json", 243, 242, {{"", 242}}},
      {ItemCategory::TftCompanion,
       "companions.json",
       1714,
       1714,
       {{"", 501}, {"epic", 856}, {"legendary", 295}, {"mythic", 62}}},
      {ItemCategory::TftDamageSkin, "tftdamageskins.json", 261, 261, {{"", 1}, {"epic", 259}, {"mythic", 1}}},
      {ItemCategory::TftMapSkin, "tftmapskins.json", 108, 108, {{"", 61}, {"legendary", 32}, {"mythic", 15}}},
  };
  for (const auto& c : cases) {
    const std::string text = game_data_text(c.file);
    // Checking the top-level element count first shows whether a changed data file, rather than
    // the extraction, explains a count mismatch.
    ASSERT_EQ(nlohmann::json::parse(text).size(), c.elements) << c.file;
    const auto cosmetics = extract(c.category, text);
    EXPECT_EQ(cosmetics.size(), c.cosmetics) << c.file;
    std::map<std::string, std::size_t> rarities;
    for (const auto& cosmetic : cosmetics) {
      ++rarities[cosmetic.rarity.value_or("")];
      EXPECT_EQ(cosmetic.category, c.category);
      ASSERT_TRUE(cosmetic.image_url) << c.file << " " << cosmetic.item_id;
      // rfind with position 0 can match only at the start, so this is a starts-with test.
      EXPECT_EQ(cosmetic.image_url->rfind(kMirror, 0), 0u);
      EXPECT_FALSE(cosmetic.name.empty()) << c.file << " " << cosmetic.item_id;
    }
    EXPECT_EQ(rarities, c.rarities) << c.file;
  }

  const auto companions = extract_cosmetics(ItemCategory::TftCompanion, parsed_game_data("companions.json"));
  ASSERT_FALSE(companions.empty());
  EXPECT_EQ(companions[0].item_id, 13010);
  EXPECT_EQ(companions[0].name, "Beatmaker Ossia");
  EXPECT_EQ(companions[0].image_url, kMirror + "assets/loadouts/companions/tooltip_akalidragon_beatmaker_tier1.png");

  // One emote's image path is exactly the asset prefix: it maps onto the bare mirror prefix.
  const auto emotes = extract_cosmetics(ItemCategory::Emote, parsed_game_data("summoner-emotes.pt_BR.2023.json"));
  ASSERT_FALSE(emotes.empty());
  EXPECT_EQ(emotes[0].item_id, 1);
  // That path equals ASSET_PATH_PREFIX exactly, so the remainder is empty and the URL is the bare
  // mirror prefix.
  EXPECT_EQ(emotes[0].image_url, kMirror);
}

// A repeated key keeps its last value. In {"itemId":3,"itemId":"x","id":4} the last itemId is
// text, so the id comes from "id" and is 4. For Statstone, a final "packData":5 replaces the
// earlier array and gives no elements. A top-level array still parses, so it yields an empty list
// rather than nullopt.
TEST(ReadCosmeticsText, RepeatedMembersAndUnreadableTexts) {
  // A repeated member keeps its last value, as in the parsed file.
  expect_ids({
      {ItemCategory::WardSkin, R"([{"id":1,"id":2,"name":"a"},{"itemId":3,"itemId":"x","id":4}])", {2, 4}},
      {ItemCategory::Statstone, R"({"packData":[{"id":1}],"x":[{"id":9}],"packData":[{"id":2}]})", {2}},
      {ItemCategory::Statstone, R"({"packData":[{"id":1}],"packData":5})", {}},
      {ItemCategory::Statstone, R"([{"packData":[{"id":1}]}])", {}},
      {ItemCategory::WardSkin, R"({"a":[{"id":1}]})", {}},
  });
  // These texts are empty, have a trailing comma, hold two values, or are left unterminated.
  // Statstone reads through the object-entry path and WardSkin through the list reader, so both
  // reading paths must return nullopt.
  for (const char* broken : {"", "[{\"id\":1},]", "[] []", "{\"packData\":[{\"id\":1}]"}) {
    EXPECT_FALSE(read_cosmetics_text(ItemCategory::Statstone, broken)) << broken;
    EXPECT_FALSE(read_cosmetics_text(ItemCategory::WardSkin, broken)) << broken;
  }
}

// A value that is not an object gives nullopt. Key names are case-sensitive, so "A" does not match
// "a".
TEST(FirstNonemptyString, TakesTheFirstKeyHoldingText) {
  const std::string_view keys[] = {"a", "b", "c"};
  struct Case {
    const char* value;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"({"a":"x","b":"y"})", "x"},          {R"({"a":"","b":"y"})", "y"},
      {R"({"a":null,"b":[1],"c":"z"})", "z"}, {R"({"c":"z","b":"y"})", "y"},  // key order, not member order
      {R"({"a":1,"b":false})", std::nullopt}, {R"({"A":"x"})", std::nullopt},
      {R"(["a","x"])", std::nullopt},         {R"("a")", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_nonempty_string(nlohmann::json::parse(c.value), keys), c.expected) << c.value;
  }
}

// Only one lower-case leading 'k' is removed, so "kk" becomes "k". Only the first character is
// lowered, by full Unicode mapping: "İ" becomes two code points and "ΣΑ" keeps its second letter.
TEST(NormalizeRarity, DropsOneLowerKAndLowersTheFirstCharacter) {
  struct Case {
    const char* code;
    const char* shown;
  };
  const Case cases[] = {
      {"kEpic", "epic"},
      {"kNoRarity", "noRarity"},
      {"Legendary", "legendary"},
      {"kk", "k"},
      {"", "noRarity"},
      {"k", "noRarity"},
      {"KEpic", "kEpic"},
      {"kULTIMATE", "uLTIMATE"},
      {"epic", "epic"},
      {"kÉpico", "épico"},
      {"Ωmega", "ωmega"},
      {"kİ", "i\u0307"},
      {"k1", "1"},
      {"kΣΑ", "σΑ"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_rarity(c.code), c.shown) << c.code;
}

// The prefix match is case-sensitive and must start at position 0; only the remainder is lowered,
// including any query and fragment. Non-ASCII remainders take the full-Unicode path, where Σ
// becomes final ς only at a word's end.
TEST(RewriteAssetUrl, MapsClientAssetPathsOntoTheMirror) {
  struct Case {
    std::string path;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {"/lol-game-data/assets/A/B.PNG", kMirror + "a/b.png"},
      {"/lol-game-data/assets/", kMirror},
      {"/lol-game-data/assets/v1/x.jpg?Q=A#F", kMirror + "v1/x.jpg?q=a#f"},
      // Sigma takes its final form only at a word's end: "." is case-ignorable, "/" is not.
      {"/lol-game-data/assets/ÄÖ/ΟΔΟΣ.png", kMirror + "äö/οδοσ.png"},
      {"/lol-game-data/assets/ΟΔΟΣ/X", kMirror + "οδος/x"},
      {"/lol-game-data/assets/ΟΔΟΣ", kMirror + "οδος"},
      {"/lol-game-data/assets/a b%20C", kMirror + "a b%20c"},
      {"/LOL-GAME-DATA/ASSETS/a.png", std::nullopt},
      {"https://example.org/lol-game-data/assets/a.png", std::nullopt},
      {"/lol-game-data/assets", std::nullopt},
      {"lol-game-data/assets/a.png", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_asset_url(c.path), c.url) << c.path;
}

// The category checks at indices 8, 9 and 11 pin the positions of the two categories with special
// extraction rules and of the last file. The 22 matches the length of "/lol-game-data/assets/".
TEST(GameDataFiles, TwelveFilesInFetchOrder) {
  std::vector<std::string_view> files;
  for (const auto& entry : GAME_DATA_FILES) files.push_back(entry.file);
  EXPECT_THAT(files,
              ElementsAre("summoner-emotes.json", "ward-skins.json", "companions.json", "tftdamageskins.json",
                          "tftmapskins.json", "nexusfinishers.json", "skinborders.json", "achievementtitles.json",
                          "regalia.json", "statstones.json", "event-passes.json", "skinaugments.json"));
  EXPECT_EQ(GAME_DATA_FILES[8].category, ItemCategory::RegaliaBanner);
  EXPECT_EQ(GAME_DATA_FILES[9].category, ItemCategory::Statstone);
  EXPECT_EQ(GAME_DATA_FILES[11].category, ItemCategory::SkinAugment);
  EXPECT_EQ(ASSET_PATH_PREFIX.size(), 22u);
  EXPECT_EQ(kMirror, std::string(LCU_COMMUNITY_MIRROR_ORIGIN) + "/latest/plugins/rcp-be-lol-game-data/global/default/");
}

}  // namespace
}  // namespace lcu::collection

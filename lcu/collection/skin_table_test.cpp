/*
 * Checks the skin table helpers against hand-written cases and genuine game-data files. The cases
 * cover id formatting and checked id composition at the int64 limits, what parse_skins_json
 * accepts and how it keys repeated or escaped names, and insert_skin handing back the replaced
 * skin. They also cover the rules of tier expansion and the effect of calling it again. keys_of
 * sorts the keys because the table's iteration order is unspecified.
 */
#include "lcu/collection/skin_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testsupport/game_data_file.hpp"

namespace lcu::collection {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

std::vector<std::string> keys_of(const SkinTable& table) {
  std::vector<std::string> keys;
  for (const auto& [key, skin] : table) keys.push_back(key);
  // Sorting lets key lists be compared with ElementsAre even though the map has no order.
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::size_t chroma_count(const SkinTable& table) {
  std::size_t count = 0;
  for (const auto& [key, skin] : table) count += skin.chromas.size();
  return count;
}

// A table the way the collection fetch builds one from a champion's "skins" array.
SkinTable table_from_champion_file(const std::string& name) {
  // Each converted skin is filed under format_id of its own id, the key form that find_skin uses.
  // A failed conversion is reported and then skipped.
  const nlohmann::json champion = nlohmann::json::parse(testsupport::game_data_text(name));
  SkinTable table;
  for (const nlohmann::json& element : champion.at("skins")) {
    auto skin = convert_skin_value(element);
    EXPECT_TRUE(skin) << name;
    if (skin) insert_skin(table, format_id(skin->id), std::move(*skin));
  }
  return table;
}

TEST(FormatId, WritesSignedDecimal) {
  struct Case {
    std::int64_t id;
    const char* text;
  };
  // The extremes show that the minus sign and all 19 digits fit the formatting buffer.
  const Case cases[] = {{0, "0"},
                        {-5, "-5"},
                        {103086, "103086"},
                        {INT64_MAX, "9223372036854775807"},
                        {INT64_MIN, "-9223372036854775808"}};
  for (const auto& c : cases) EXPECT_EQ(format_id(c.id), c.text);
}

TEST(ComposeSkinId, OverflowIsNoId) {
  struct Case {
    std::int64_t champion;
    std::int64_t number;
    std::optional<std::int64_t> id;
  };
  // INT64_MAX / 1000 times 1000 is 9223372036854775000, so adding 807 gives INT64_MAX and adding
  // 808 overflows. INT64_MIN / 1000 truncates toward zero, which leaves -808 as the last number
  // that fits.
  const Case cases[] = {
      {7, 5, 7005},
      {103, 86, 103086},
      {-1, 0, -1000},
      {INT64_MAX / 1000, 807, INT64_MAX},
      {INT64_MAX / 1000, 808, std::nullopt},
      {INT64_MAX / 1000 + 1, 0, std::nullopt},
      {INT64_MIN / 1000, -808, INT64_MIN},
      {INT64_MIN / 1000 - 1, 0, std::nullopt},
      {0, INT64_MAX, INT64_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compose_skin_id(c.champion, c.number), c.id) << c.champion << " " << c.number;
  }
}

TEST(ParseSkinsJson, ReadsTheTopLevelObject) {
  const auto empty = parse_skins_json(" {} ");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // Each rejected text fails in a different way: a wrong top-level type, empty or trailing text, a
  // trailing comma, a member that is not an object, and a later member whose id has the wrong
  // type, which fails the whole read.
  for (const char* bad : {"[]", "", "null", R"({"1":{"id":1}} x)", R"({"1":{"id":1},})", R"({"1":5})", R"({"1":null})",
                          R"({"1":{"id":1},"2":{"id":"2"}})"}) {
    EXPECT_FALSE(parse_skins_json(bad)) << bad;
  }

  // A repeated member name: the later skin wins. Keys are the names as written.
  const auto repeated = parse_skins_json(R"({"1000":{"id":1000,"name":"A"},"01":{"id":1},"1000":{"name":"B"}})");
  ASSERT_TRUE(repeated);
  EXPECT_THAT(keys_of(*repeated), ElementsAre("01", "1000"));
  EXPECT_EQ(repeated->at("1000").name, "B");
  EXPECT_EQ(repeated->at("1000").id, 0);
  EXPECT_EQ(find_skin(*repeated, 1), nullptr) << "lookups go by format_id text";
  ASSERT_NE(find_skin(*repeated, 1000), nullptr);

  // Escapes in member names are resolved.
  const auto escaped = parse_skins_json(R"({"1\u0030":{"id":10}})");
  ASSERT_TRUE(escaped);
  EXPECT_THAT(keys_of(*escaped), ElementsAre("10"));
}

TEST(InsertSkin, HandsBackTheReplacedSkin) {
  SkinTable table;
  GameDataSkin first;
  first.id = 1;
  first.name = "first";
  // The first insert under a key hands back nothing.
  EXPECT_FALSE(insert_skin(table, "1", first));
  GameDataSkin second;
  second.id = 1;
  second.name = "second";
  const auto replaced = insert_skin(table, "1", second);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->name, "first");
  EXPECT_EQ(table.at("1").name, "second");
  EXPECT_EQ(table.size(), 1u);
}

GameDataSkin parse_skin(const char* text) {
  auto skin = convert_skin_value(nlohmann::json::parse(text));
  EXPECT_TRUE(skin) << text;
  return skin ? *skin : GameDataSkin{};
}

TEST(ExpandQuestSkinTiers, AddsOnlyMissingPositiveTiersOfOtherIds) {
  SkinTable table;
  // The tier list holds every skipped case: ids 0 and -1, the parent's own id 7, and 5, which is
  // already a key. Only 8 should be added.
  insert_skin(table, "7", parse_skin(R"({"id":7,"rarity":"kTranscendent","isLegacy":true,
      "tilePath":"/parent-tile","splashPath":"/parent-splash",
      "questSkinInfo":{"tiers":[{"id":0},{"id":-1},{"id":7},{"id":5,"name":"already there"},
        {"id":8,"name":"Tier 8","isBase":true,"rarity":"kEpic",
         "chromas":[{"id":81,"colors":["#fff"]}],
         "questSkinInfo":{"tiers":[{"id":99}]}}]}})"));
  insert_skin(table, "5", parse_skin(R"({"id":5,"name":"top-level five"})"));

  expand_quest_skin_tiers(table);
  EXPECT_THAT(keys_of(table), ElementsAre("5", "7", "8"));
  EXPECT_EQ(table.at("5").name, "top-level five") << "an existing entry is never touched";

  const GameDataSkin& tier = table.at("8");
  EXPECT_EQ(tier.id, 8);
  EXPECT_EQ(tier.name, "Tier 8");
  EXPECT_FALSE(tier.is_base);
  EXPECT_TRUE(tier.is_legacy);
  EXPECT_EQ(tier.rarity, "kTranscendent") << "the parent's rarity replaces the tier's";
  EXPECT_EQ(tier.tile_path, "/parent-tile") << "the tile falls back to the parent's";
  EXPECT_EQ(tier.splash_path, std::nullopt) << "no fallback for the splash";
  ASSERT_EQ(tier.chromas.size(), 1u);
  EXPECT_EQ(tier.chromas[0].id, 81);
  EXPECT_FALSE(tier.quest_skin_info) << "tiers of a tier are never added";

  // Idempotent.
  const SkinTable once = table;
  expand_quest_skin_tiers(table);
  EXPECT_EQ(table, once);
}

TEST(ExpandQuestSkinTiers, SharedTierIdGivesOneEntryAndLaterCallsAddNewTiers) {
  SkinTable table;
  // Tier 3 is queued three times, twice from parent 1 and once from parent 2. The later inserts
  // replace the earlier ones, leaving one entry whose rarity depends on the unspecified visiting
  // order.
  insert_skin(table, "1", parse_skin(R"({"id":1,"rarity":"kA","questSkinInfo":{"tiers":[{"id":3},{"id":3}]}})"));
  insert_skin(table, "2",
              parse_skin(R"({"id":2,"rarity":"kB","questSkinInfo":{"tiers":[{"id":3,"tilePath":"/own"}]}})"));
  expand_quest_skin_tiers(table);
  EXPECT_THAT(keys_of(table), ElementsAre("1", "2", "3"));
  EXPECT_THAT(table.at("3").rarity, ::testing::AnyOf("kA", "kB"));

  // A parent inserted after an earlier expansion still gets its tiers on the next call.
  insert_skin(table, "4", parse_skin(R"({"id":4,"questSkinInfo":{"tiers":[{"id":5}]}})"));
  expand_quest_skin_tiers(table);
  EXPECT_THAT(keys_of(table), ElementsAre("1", "2", "3", "4", "5"));
}

TEST(CollectTierIds, KeepsOrderDuplicatesAndNonPositiveIds) {
  // A skin without tier info and one with an empty tier list both give no ids.
  EXPECT_TRUE(collect_tier_ids(parse_skin(R"({"id":1})")).empty());
  EXPECT_TRUE(collect_tier_ids(parse_skin(R"({"id":1,"questSkinInfo":{"tiers":[]}})")).empty());
  EXPECT_THAT(collect_tier_ids(parse_skin(R"({"id":1,"questSkinInfo":{"tiers":[{"id":3},{"id":3},{"id":0}]}})")),
              ElementsAre(3, 3, 0));
}

TEST(SkinTableRealDocuments, GenuineSkinFilesReadWithTheirCounts) {
  struct Case {
    const char* file;
    std::size_t skins;
    std::size_t chromas;
    std::size_t after_tiers;
  };
  const Case cases[] = {
      // In both, 147001 lists tiers 147001-147003: its own id is skipped, two tiers are new.
      {"skins.pt_BR.2023.json", 1755, 4974, 1757},
      {"skins.zh_CN.2020-11.json", 1296, 1966, 1298},
  };
  for (const auto& c : cases) {
    auto table = parse_skins_json(testsupport::game_data_text(c.file));
    ASSERT_TRUE(table) << c.file << ": " << table.error().message;
    EXPECT_EQ(table->size(), c.skins) << c.file;
    EXPECT_EQ(chroma_count(*table), c.chromas) << c.file;
    // Every key in the genuine files equals format_id of its skin's id, so find_skin can reach
    // every skin.
    for (const auto& [key, skin] : *table) EXPECT_EQ(key, format_id(skin.id)) << c.file;
    expand_quest_skin_tiers(*table);
    EXPECT_EQ(table->size(), c.after_tiers) << c.file;
  }
}

TEST(SkinTableRealDocuments, ChampionSkinsAddTiersThatAreNoTopLevelSkin) {
  struct Case {
    const char* file;
    std::size_t skins;
    std::vector<std::int64_t> tiers;
    std::vector<std::string> added;
  };
  const Case cases[] = {
      {"champions-103.json", 21, {103085, 103086}, {"103086"}},
      {"champions-147.json", 10, {147001, 147002, 147003}, {"147002", "147003"}},
      {"champions-222.json", 15, {}, {}},
  };
  for (const auto& c : cases) {
    SkinTable table = table_from_champion_file(c.file);
    ASSERT_EQ(table.size(), c.skins) << c.file;
    std::vector<std::int64_t> tiers;
    for (const auto& [key, skin] : table) {
      for (std::int64_t id : collect_tier_ids(skin)) tiers.push_back(id);
    }
    EXPECT_EQ(tiers, c.tiers) << c.file;

    const SkinTable before = table;
    expand_quest_skin_tiers(table);
    std::vector<std::string> added;
    for (const auto& key : keys_of(table)) {
      if (!before.contains(key)) added.push_back(key);
    }
    EXPECT_EQ(added, c.added) << c.file;
    // Expansion must leave every earlier entry equal to its copy taken before the call.
    for (const auto& [key, skin] : before) EXPECT_EQ(table.at(key), skin) << "untouched " << key;
  }

  // An added tier takes the parent's rarity, is never a base look, and carries no nested tiers.
  SkinTable ahri = table_from_champion_file("champions-103.json");
  expand_quest_skin_tiers(ahri);
  const GameDataSkin& tier = ahri.at("103086");
  EXPECT_EQ(tier.rarity, "kTranscendent");
  EXPECT_FALSE(tier.is_base);
  EXPECT_FALSE(tier.quest_skin_info);
}

}  // namespace
}  // namespace lcu::collection

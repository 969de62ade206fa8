/*
 * Checks the game-data readers against hand-written JSON and against real client files. Skin texts
 * go through read_skin_both_ways, which reads each one both as the value of a skins.json member
 * and as a parsed value, and requires the two routes to agree. Case tables pair each input with an
 * expected record or with a part of the error message. Duplicate members, nesting depth, the two
 * list parsers and the champion key lookup each get their own test.
 */
#include "lcu/collection/game_data.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "lcu/collection/skin_table.hpp"
#include "testsupport/game_data_file.hpp"

namespace lcu::collection {
namespace {

using ::testing::HasSubstr;

// A skin with only the id set, which is what a sparse input such as {"id":1000} or [1000] should
// produce.
GameDataSkin skin(std::int64_t id) {
  GameDataSkin s;
  s.id = id;
  return s;
}

// Reads one skin through both routes: as the value of a skins.json member (text) and from a
// parsed value. Both must agree.
Result<GameDataSkin, GameDataError> read_skin_both_ways(const std::string& skin_text) {
  // Wraps the skin as the value of member "k" so parse_skins_json reads it on the text route, and
  // the result is looked up under that key.
  auto by_text = parse_skins_json(R"({"k":)" + skin_text + "}");
  auto by_value = convert_skin_value(nlohmann::json::parse(skin_text));
  EXPECT_EQ(by_text.has_value(), by_value.has_value()) << skin_text;
  // On failure the text route's error is returned, so callers see its message.
  if (!by_text) return fail(by_text.error());
  // A mismatch between the routes is reported here, but the value route's record is what the
  // caller gets back.
  EXPECT_EQ(by_text->at("k"), *by_value) << skin_text;
  return by_value;
}

TEST(GameDataSkinReader, MissingMembersTakeDefaultsAndPresentOnesTheirKind) {
  GameDataSkin full;
  full.id = -7;
  full.name = "Ahri";
  full.is_base = true;
  full.is_legacy = true;
  full.rarity = "kEpic";
  full.tile_path = "/t";
  full.splash_path = "/s";
  full.uncentered_splash_path = "/u";
  full.load_screen_path = "/l";
  full.chromas = {GameDataChroma{5, "Ruby", "/c", {"#aa0000", "#00aa00"}}, GameDataChroma{6, "", std::nullopt, {}}};
  full.quest_skin_info = QuestSkinInfo{{skin(8), skin(9)}};

  // An empty questSkinInfo, given as an object or as an array, gives a present QuestSkinInfo with
  // no tiers, whereas null leaves the member absent.
  GameDataSkin with_empty_quest = skin(1);
  with_empty_quest.quest_skin_info = QuestSkinInfo{};

  struct Case {
    const char* text;
    GameDataSkin expected;
  };
  // In the positional form, the chroma [6] gives id 6 with the rest at their defaults.
  // [[[8],{"id":9}]] is a positional QuestSkinInfo whose single value, tiers, mixes a positional
  // skin and an object skin.
  const Case cases[] = {
      {R"({"id":1000})", skin(1000)},
      {R"({})", skin(0)},
      {R"({"id":-7,"name":"Ahri","isBase":true,"isLegacy":true,"rarity":"kEpic",
          "tilePath":"/t","splashPath":"/s","uncenteredSplashPath":"/u","loadScreenPath":"/l",
          "chromas":[{"id":5,"name":"Ruby","chromaPath":"/c","colors":["#aa0000","#00aa00"]},{"id":6}],
          "questSkinInfo":{"tiers":[{"id":8},{"id":9}],"name":"ignored"}})",
       full},
      // Positional forms, nested ones included; a short array leaves defaults.
      {R"([-7,"Ahri",true,true,"kEpic","/t","/s","/u","/l",
          [[5,"Ruby","/c",["#aa0000","#00aa00"]],[6]],[[[8],{"id":9}]]])",
       full},
      {R"([1000])", skin(1000)},
      {R"([])", skin(0)},
      // Null for optional members means absent.
      {R"({"id":1,"tilePath":null,"splashPath":null,"uncenteredSplashPath":null,
          "loadScreenPath":null,"questSkinInfo":null})",
       skin(1)},
      {R"({"id":1,"questSkinInfo":{}})", with_empty_quest},
      {R"({"id":1,"questSkinInfo":[]})", with_empty_quest},
      // Keys are case-sensitive; unknown members are read over whatever they hold.
      {R"({"ID":5,"Name":"x","id":1,"skinLines":[{"id":"x"}],"emblems":null,
          "chromaPath":{"deep":[[[]]]},"featuresText":1.5})",
       skin(1)},
  };
  for (const auto& c : cases) {
    const auto read = read_skin_both_ways(c.text);
    // ASSERT stops at the first unreadable case and prints the reader's message.
    ASSERT_TRUE(read) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
}

TEST(GameDataSkinReader, WrongKindsFailTheWholeRead) {
  struct Case {
    const char* text;
    const char* message_part;
  };
  // Integral-looking numbers such as 1000.0 and 1e3 still fail as the wrong kind.
  // 9223372036854775808 is one past the int64 maximum, and its empty part only requires failure.
  // The array with twelve values is one longer than the eleven skin members.
  const Case cases[] = {
      {R"({"id":1000.0})", "invalid type"},
      {R"({"id":1e3})", "invalid type"},
      {R"({"id":"1000"})", "invalid type"},
      {R"({"id":null})", "invalid type"},
      {R"({"id":9223372036854775808})", ""},
      {R"({"name":null})", "invalid type"},
      {R"({"name":5})", "invalid type"},
      {R"({"isBase":null})", "invalid type"},
      {R"({"isLegacy":0})", "invalid type"},
      {R"({"rarity":null})", "invalid type"},
      {R"({"tilePath":5})", "invalid type"},
      {R"({"tilePath":false})", "invalid type"},
      {R"({"chromas":null})", "invalid type"},
      {R"({"chromas":{}})", "invalid type"},
      {R"({"chromas":[null]})", "struct GameDataChroma"},
      {R"({"chromas":[{"colors":[null]}]})", "invalid type"},
      {R"({"chromas":[{"colors":"#fff"}]})", "invalid type"},
      {R"({"questSkinInfo":5})", "struct QuestSkinInfo"},
      {R"({"questSkinInfo":{"tiers":null}})", "invalid type"},
      // One bad member deep inside a tier's chroma spoils everything.
      {R"({"questSkinInfo":{"tiers":[{"id":2,"chromas":[{"id":3,"name":7}]}]}})", "invalid type"},
      {R"([1,"",false,false,"",null,null,null,null,[],null,"one too many"])", "invalid length"},
      {R"(5)", "struct GameDataSkin"},
      {R"("skin")", "struct GameDataSkin"},
      {R"(null)", "struct GameDataSkin"},
  };
  for (const auto& c : cases) {
    const auto read = read_skin_both_ways(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_THAT(read.error().message, HasSubstr(c.message_part)) << c.text;
  }
}

// The text route rejects a repeated key, while nlohmann's parse keeps the last occurrence, so here
// alone the two routes disagree.
TEST(GameDataSkinReader, RepeatedMemberFailsOnlyTheTextRoute) {
  const std::string text = R"({"id":1,"id":2})";
  const auto by_text = parse_skins_json(R"({"1":)" + text + "}");
  ASSERT_FALSE(by_text);
  EXPECT_THAT(by_text.error().message, HasSubstr("duplicate field `id`"));
  EXPECT_GT(by_text.error().line, 0u) << "the text route reports a position";

  // A parsed value kept the last occurrence.
  const auto by_value = convert_skin_value(nlohmann::json::parse(text));
  ASSERT_TRUE(by_value);
  EXPECT_EQ(by_value->id, 2);
}

TEST(GameDataListReaders, ReadArraysOfRecordsStrictly) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t count;
  };
  // Surrounding whitespace is accepted and unknown members such as imagePath are skipped. Short
  // positional entries like [7] count as records, which gives three items from three entries.
  const Case icon_cases[] = {
      {R"([])", true, 0},
      {" \t\r\n[{\"id\":5}] \n", true, 1},
      {R"([{"id":5,"title":"T","imagePath":"/x","rarities":[{"rarity":0}]},[6,"U"],[7]])", true, 3},
      {R"([{"id":5,"title":null}])", false, 0},
      {R"([{"id":5},{"id":6.5}])", false, 0},
      {R"([{"id":5},])", false, 0},    // trailing comma
      {R"([{"id":5}] [])", false, 0},  // a second value after the first
      {R"([{"id":5}] x)", false, 0},
      {R"({"id":5})", false, 0},  // top level must be an array
      {R"([5])", false, 0},
      {R"([null])", false, 0},
      {R"([[1,"a","b"]])", false, 0},  // longer than the record
      {"", false, 0},
      {"\xEF\xBB\xBF[]", false, 0},  // a byte order mark is not whitespace
  };
  for (const auto& c : icon_cases) {
    const auto icons = parse_summoner_icons(c.text);
    // Sizes are compared only for the cases expected to read.
    ASSERT_EQ(icons.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(icons->size(), c.count) << c.text;
    }
  }

  const auto icons = parse_summoner_icons(R"([{"id":5},[6,"U"]])");
  ASSERT_TRUE(icons);
  // The object {"id":5} leaves title empty, and [6,"U"] fills both members by position.
  EXPECT_EQ(*icons, (std::vector<GameDataIcon>{{5, ""}, {6, "U"}}));
  const auto bad_icon = parse_summoner_icons(R"([{"id":5,"title":null}])");
  ASSERT_FALSE(bad_icon);
  EXPECT_THAT(bad_icon.error().message, HasSubstr("invalid type: null"));

  // Repeated ids (266 twice) are both kept, so the list readers do not deduplicate. [266] leaves
  // name and alias empty, and the unknown member roles is ignored.
  const auto champions =
      parse_champion_summary(R"([[266,"A","B"],[266],{"id":1,"name":"Annie","alias":"Annie","roles":["mage"]}])");
  ASSERT_TRUE(champions);
  EXPECT_EQ(*champions, (std::vector<GameDataChampion>{{266, "A", "B"}, {266, "", ""}, {1, "Annie", "Annie"}}));
  // Each of these fails: four values for a three-member record, an object at the top level, a
  // second value after the array, and null for the non-optional alias.
  EXPECT_FALSE(parse_champion_summary(R"([[266,"A","B","C"]])"));
  EXPECT_FALSE(parse_champion_summary(R"({"1":{"id":1}})"));
  EXPECT_FALSE(parse_champion_summary(R"([{"id":1}]{"id":2})"));
  EXPECT_FALSE(parse_champion_summary(R"([{"id":1,"alias":null}])"));
}

TEST(GameDataListReaders, NestingDeeperThan127Fails) {
  // The top-level array and the record object are two levels; the ignored member adds the rest.
  auto icons_with_depth = [](int depth) {
    // The outer array and the record object take two levels, so depth 127 becomes 125 opening and
    // 125 closing brackets in the ignored member; depth 128 crosses the limit by one.
    const int inner = depth - 2;
    return "[{\"id\":1,\"deep\":" + std::string(inner, '[') + std::string(inner, ']') + "}]";
  };
  EXPECT_TRUE(parse_summoner_icons(icons_with_depth(127)));
  const auto too_deep = parse_summoner_icons(icons_with_depth(128));
  ASSERT_FALSE(too_deep);
  EXPECT_THAT(too_deep.error().message, HasSubstr("recursion limit"));
  // Far deeper input fails the same way instead of exhausting the stack.
  EXPECT_FALSE(parse_summoner_icons(icons_with_depth(100000)));
}

TEST(GameDataChampionFields, IdentifiesMembersCaseSensitively) {
  struct Case {
    const char* key;
    std::size_t index;
  };
  const Case cases[] = {{"id", 0}, {"name", 1}, {"alias", 2}, {"Alias", 3}, {"", 3}, {"roles", 3}};
  for (const auto& c : cases) EXPECT_EQ(identify_champion_field(c.key), c.index) << c.key;

  // The unknown member x is ignored and the missing name stays empty; the second call fails
  // because id is a string.
  const auto champion = convert_champion_value(nlohmann::json::parse(R"({"id":7,"alias":"Nova","x":1})"));
  ASSERT_TRUE(champion);
  EXPECT_EQ(*champion, (GameDataChampion{7, "", "Nova"}));
  EXPECT_FALSE(convert_champion_value(nlohmann::json::parse(R"({"id":"7"})")));
}

TEST(GameDataRealDocuments, EveryGenuineListReads) {
  struct Case {
    const char* file;
    std::size_t count;
  };
  // The counts and first records pin the fixture files returned by testsupport::game_data_text, so
  // changing a fixture means updating these numbers.
  const Case icon_files[] = {{"summoner-icons.json", 4599}};
  for (const auto& c : icon_files) {
    const auto icons = parse_summoner_icons(testsupport::game_data_text(c.file));
    ASSERT_TRUE(icons) << c.file << ": " << icons.error().message;
    EXPECT_EQ(icons->size(), c.count) << c.file;
  }
  const Case champion_files[] = {{"champion-summary.json", 174}, {"champion-summary.pt_BR.2023.json", 166}};
  for (const auto& c : champion_files) {
    const auto champions = parse_champion_summary(testsupport::game_data_text(c.file));
    ASSERT_TRUE(champions) << c.file << ": " << champions.error().message;
    EXPECT_EQ(champions->size(), c.count) << c.file;
    // Every champion fixture starts with a record whose id is -1, which is why the first real
    // champion is checked at index 1.
    EXPECT_EQ(champions->front().id, -1) << c.file;
  }
  const auto icons = parse_summoner_icons(testsupport::game_data_text("summoner-icons.json"));
  ASSERT_TRUE(icons);
  EXPECT_EQ(icons->front(), (GameDataIcon{0, "Blue Minion Bruiser Icon"}));
  const auto champions = parse_champion_summary(testsupport::game_data_text("champion-summary.json"));
  ASSERT_TRUE(champions);
  EXPECT_EQ(champions->at(1), (GameDataChampion{1, "Annie", "Annie"}));
}

}  // namespace
}  // namespace lcu::collection

/*
 * Tests the strict JSON reader by reading texts into the records declared in
 * reader_test_support.hpp and checking either the record or the exact error text, position
 * included. Most cases go through read_both, which reads the text directly and also reads
 * nlohmann's parsed tree of the same text. It demands the same record from both, or the same
 * message once the text route's " at line L column C" is cut off. Cases with repeated members call
 * read or parse_value on their own, because nlohmann's parse keeps only the last of a repeated key
 * and the two routes would then disagree. Error columns point at the last character of the
 * offending token, so a message can be traced by counting characters in the case's text.
 */
#include "lcu/json/reader.hpp"

#include <gtest/gtest.h>

#include <cstddef>

#include "lcu/json/reader_test_support.hpp"
#include "testsupport/game_data_file.hpp"

namespace lcu::json {
namespace {

using namespace reader_test_support;

// The text minus " at line L column C": what the value route reports for the same fault.
std::string without_position(const std::string& message) {
  const auto at = message.rfind(" at line ");
  return at == std::string::npos ? message : message.substr(0, at);
}

// Reads `text` by both routes (the value route from nlohmann's own parse of the text) and
// checks they agree: same record, or the same error text apart from the position.
template <class T>
Result<T, JsonError> read_both(const std::string& text) {
  auto by_text = read<T>(text);
  // nlohmann::json::parse throws on malformed text, so read_both only takes texts that are valid
  // JSON; syntax failures are tested through read_list and parse_value instead.
  const auto tree = nlohmann::json::parse(text);
  auto by_value = read_value<T>(tree);
  // A temporary copy of the tree is read as well, so reading from an rvalue must give the same
  // record as reading from a const reference.
  auto by_moved_value = read_value<T>(nlohmann::json(tree));
  EXPECT_EQ(by_text.has_value(), by_value.has_value()) << text;
  if (by_text && by_value) {
    EXPECT_EQ(*by_text, *by_value) << text;
    EXPECT_EQ(*by_text, *by_moved_value) << text;
  } else if (!by_text && !by_value) {
    // The value route has no text to point into, so its message must equal the text route's
    // message with the position removed, and its line must stay 0.
    EXPECT_EQ(without_position(by_text.error().message), by_value.error().message) << text;
    EXPECT_EQ(by_value.error().line, 0u);
  }
  // Returns the text route's result so that callers can check full messages, positions included.
  return by_text;
}

// Members absent from the text keep the struct's member initialisers. Members the record does not
// name are skipped whatever their shape.
TEST(JsonReader, MissingMembersTakeDefaultsAndUnknownOnesAreReadOver) {
  const auto skin = read_both<Skin>(R"({"id": 1000})");
  ASSERT_TRUE(skin);
  EXPECT_EQ(*skin, (Skin{1000, "", false, std::nullopt, {}, std::nullopt}));

  const auto noisy = read_both<Skin>(
      R"({"x": {"a": [1, {"b": null}], "id": "no"}, "id": 3, "y": [[[]]], "z": "s", "w": 1.5, "v": null,
          "ID": 9, "Name": "case matters", "name": "kept", "u": true, "x": 2})");
  ASSERT_TRUE(noisy);
  EXPECT_EQ(noisy->id, 3);
  EXPECT_EQ(noisy->name, "kept");

  const auto kinds = read_both<Kinds>("{}");
  ASSERT_TRUE(kinds);
  EXPECT_EQ(*kinds, Kinds{});  // the member initialisers are the defaults
}

TEST(JsonReader, MemberKindsAndRanges) {
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  };
  // The range rows trace the parser's number kinds. 2^63 is still an unsigned integer, so i64
  // refuses it as an "invalid value", while -2^63-1 and 2^64 only fit a float and fail as "invalid
  // type". 1e3 is a float even though it is whole, and it is printed as 1000.0. -0 reads as the
  // integer 0, even into u8.
  const std::vector<Case> cases = {
      {R"({"i64": 9223372036854775807})", ""},
      {R"({"i64": -9223372036854775808})", ""},
      {R"({"i64": -7})", ""},
      {R"({"i64": 9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"i64": -9223372036854775809})", "invalid type: floating point `-9.223372036854776e+18`, expected i64"},
      {R"({"i64": 1000.0})", "invalid type: floating point `1000.0`, expected i64"},
      {R"({"i64": 1e3})", "invalid type: floating point `1000.0`, expected i64"},
      {R"({"i64": 0.5})", "invalid type: floating point `0.5`, expected i64"},
      {R"({"i64": "1000"})", "invalid type: string \"1000\", expected i64"},
      {R"({"i64": null})", "invalid type: null, expected i64"},
      {R"({"i64": true})", "invalid type: boolean `true`, expected i64"},
      {R"({"i64": {}})", "invalid type: map, expected i64"},
      {R"({"i64": []})", "invalid type: sequence, expected i64"},
      {R"({"u64": 18446744073709551615})", ""},
      {R"({"u64": 18446744073709551616})", "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"u64": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"u32": 4294967295})", ""},
      {R"({"u32": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"u16": 65535})", ""},
      {R"({"u16": 65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"u8": 255})", ""},
      {R"({"u8": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"u8": -0})", ""},
      {R"({"f64": 1})", ""},
      {R"({"f64": -1})", ""},
      {R"({"f64": 1e300})", ""},
      {R"({"f64": "1.5"})", "invalid type: string \"1.5\", expected f64"},
      {R"({"flag": false})", ""},
      {R"({"flag": null})", "invalid type: null, expected a boolean"},
      {R"({"flag": 0})", "invalid type: integer `0`, expected a boolean"},
      {R"({"text": "\u00e9\ud83d\ude00"})", ""},
      {R"({"text": null})", "invalid type: null, expected a string"},
      {R"({"text": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"maybe": null})", ""},
      {R"({"maybe": 5})", ""},
      {R"({"maybe": 5.5})", "invalid type: floating point `5.5`, expected i64"},
      {R"({"raw": {"b": [1, -2, 3.5, "x", null, true, {}]}})", ""},
      {R"({"maybeRaw": null})", ""},
      {R"({"names": {"b": "1", "a": "2"}})", ""},
      {R"({"names": {"a": 1}})", "invalid type: integer `1`, expected a string"},
      {R"({"names": []})", "invalid type: sequence, expected a map"},
  };
  for (const auto& c : cases) {
    const auto result = read_both<Kinds>(c.text);
    if (c.error.empty()) {
      // gtest evaluates a streamed message only when the check fails, so error() is called only on
      // a failed result.
      EXPECT_TRUE(result) << c.text << ": " << result.error().message;
    } else {
      ASSERT_FALSE(result) << c.text;
      EXPECT_EQ(without_position(result.error().message), c.error) << c.text;
    }
  }
}

TEST(JsonReader, ValuesLandInTheirMembers) {
  const auto k = read_both<Kinds>(
      R"({"i64": -5, "u64": 7, "u32": 8, "u16": 9, "u8": 10, "f64": 2, "flag": false, "text": "t\"x",
          "maybe": 11, "raw": {"z": 1, "a": [null]}, "maybeRaw": "s", "names": {"n": "v"}})");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->i64, -5);
  EXPECT_EQ(k->u64, 7u);
  EXPECT_EQ(k->u32, 8u);
  EXPECT_EQ(k->u16, 9u);
  EXPECT_EQ(k->u8, 10u);
  EXPECT_EQ(k->f64, 2.0);
  EXPECT_FALSE(k->flag);
  EXPECT_EQ(k->text, "t\"x");
  EXPECT_EQ(k->maybe, 11);
  // nlohmann compares objects by content, so the key order in the text does not matter here.
  EXPECT_EQ(k->raw, nlohmann::json::parse(R"({"a": [null], "z": 1})"));
  EXPECT_EQ(k->maybe_raw, nlohmann::json("s"));
  EXPECT_EQ(k->names, (std::map<std::string, std::string>{{"n", "v"}}));
}

// A loose scalar holds a string, a boolean, or an integer that fits int64. Anything else, such as
// 2^63, 1.0, 1e2, null, an object or an array, leaves it empty, as if the member were missing, and
// the read still succeeds.
TEST(JsonReader, LooseScalarsKeepStringsBooleansAndFittingIntegersOnly) {
  struct Case {
    const char* value;
    std::optional<std::string> text;
    std::optional<std::int64_t> integer;
    std::optional<bool> boolean;
  };
  const Case cases[] = {
      {R"("a\u00e9")", "a\u00e9", {}, {}},
      {R"("")", "", {}, {}},
      {R"("12")", "12", {}, {}},
      {"-9223372036854775808", {}, INT64_MIN, {}},
      {"9223372036854775807", {}, INT64_MAX, {}},
      {"0", {}, 0, {}},
      {"-0", {}, 0, {}},
      {"false", {}, {}, false},
      {"true", {}, {}, true},
      // Held as none of them, like a missing member:
      {"9223372036854775808", {}, {}, {}},
      {"18446744073709551615", {}, {}, {}},
      {"1.0", {}, {}, {}},
      {"1e2", {}, {}, {}},
      {"null", {}, {}, {}},
      {R"({"a": [1, {"b": "c"}]})", {}, {}, {}},
      {R"(["x"])", {}, {}, {}},
  };
  for (const auto& c : cases) {
    // Each value is wrapped as the "loose" member of a Kinds object, so one table covers every
    // kind.
    const std::string text = std::string(R"({"loose": )") + c.value + "}";
    const auto k = read_both<Kinds>(text);
    ASSERT_TRUE(k) << text << ": " << k.error().message;
    const std::string* held = k->loose.string();
    EXPECT_EQ(held ? std::optional<std::string>(*held) : std::nullopt, c.text) << text;
    EXPECT_EQ(k->loose.integer(), c.integer) << text;
    EXPECT_EQ(k->loose.boolean(), c.boolean) << text;
  }
  // A repeated member still fails the text; in a tolerant list the element read again keeps the
  // last value.
  EXPECT_FALSE(read<Kinds>(R"({"loose": 1, "loose": "x"})"));
  // The first element repeats "loose", so it is read again and ends up holding the last value,
  // "x". The second element's nested array leaves its loose scalar empty.
  const auto list = read<TolerantList<Kinds>>(R"([{"loose": 1, "loose": "x"}, {"loose": [[0]]}])");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->items.size(), 2u);
  ASSERT_NE(list->items[0].loose.string(), nullptr);
  EXPECT_EQ(*list->items[0].loose.string(), "x");
  EXPECT_EQ(list->items[1].loose, LooseScalar{});
}

TEST(JsonReader, NestedRecordsOptionalsAndLists) {
  const auto skin = read_both<Skin>(R"({
    "id": 7, "tilePath": null,
    "chromas": [{"id": 71, "colors": ["#fff", "#000"], "chromaPath": "/c.png"}],
    "questSkinInfo": {"tiers": [{"id": 8, "questSkinInfo": {}}, [9, "nine"]]}})");
  ASSERT_TRUE(skin);
  EXPECT_EQ(skin->tile_path, std::nullopt);
  ASSERT_EQ(skin->chromas.size(), 1u);
  EXPECT_EQ(skin->chromas[0], (Chroma{71, "", "/c.png", {"#fff", "#000"}}));
  ASSERT_TRUE(skin->quest_skin_info);
  ASSERT_EQ(skin->quest_skin_info->tiers.size(), 2u);
  EXPECT_EQ(skin->quest_skin_info->tiers[0].quest_skin_info, Quest{});  // {} is present, no tiers
  EXPECT_EQ(skin->quest_skin_info->tiers[1].name, "nine");

  EXPECT_FALSE(read_both<Skin>(R"({"questSkinInfo": null})")->quest_skin_info.has_value());

  // One bad member deep inside fails the whole read.
  const auto deep = read_both<std::vector<Skin>>(
      R"([{"id": 1}, {"questSkinInfo": {"tiers": [{"chromas": [{"colors": ["#fff", 5]}]}]}}])");
  ASSERT_FALSE(deep);
  EXPECT_EQ(without_position(deep.error().message), "invalid type: integer `5`, expected a string");

  // Null reads only into optional members. For chromas, which is a plain vector, null fails.
  // tilePath may be null but not a number.
  for (const char* bad : {R"({"chromas": null})", R"({"chromas": {}})", R"({"questSkinInfo": 5})",
                          R"({"questSkinInfo": {"tiers": null}})", R"({"tilePath": 5})"}) {
    EXPECT_FALSE(read_both<Skin>(bad)) << bad;
  }
  // Column 21 is the closing quote of "x": the key ends at 16, the colon is at 17, a space at 18,
  // and the value spans 19 to 21.
  EXPECT_EQ(read_both<Skin>(R"({"questSkinInfo": "x"})").error().message,
            "invalid type: string \"x\", expected struct Quest at line 1 column 21");
}

// Positional elements fill members in declared order. A short array leaves the rest at their
// defaults. An extra element, a null in a non-optional slot, or a wrongly typed element fails the
// read.
TEST(JsonReader, PositionalArraysFollowMemberOrder) {
  struct Case {
    std::string text;
    std::optional<Champion> expected;  // nothing: fails
  };
  const std::vector<Case> cases = {
      {R"([266, "A", "B"])", Champion{266, "A", "B"}},
      {R"([266])", Champion{266, "", ""}},
      {R"([])", Champion{}},
      {R"([266, "A", "B", "C"])", std::nullopt},
      {R"([266, "A", "B", null])", std::nullopt},
      {R"(["266"])", std::nullopt},
      {R"([266, null])", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = read_both<Champion>(c.text);
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.text;
    if (c.expected) {
      EXPECT_EQ(*result, *c.expected) << c.text;
    }
  }
  // The column points at the end of the fourth element, "C", which spans columns 17 to 19.
  EXPECT_EQ(read<Champion>(R"([266, "A", "B", "C"])").error().message,
            "invalid length: more than 3 elements, expected struct Champion at line 1 column 19");

  // read_list accepts objects and positional arrays mixed in one list.
  const auto list = read_list<Champion>(R"([{"id": 1, "alias": "X"}, [2, "Two"], []])");
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<Champion>{{1, "", "X"}, {2, "Two", ""}, {}}));
}

TEST(JsonReader, RequiredMembersMustBePresent) {
  struct Case {
    std::string text;
    std::optional<Token> expected;  // nothing: fails
  };
  const std::vector<Case> cases = {
      {R"({"access": "a", "refresh": "r"})", Token{"a", "r", std::nullopt}},
      {R"({"refresh": "r", "x": 1, "access": ""})", Token{"", "r", std::nullopt}},
      {R"(["a", "r"])", Token{"a", "r", std::nullopt}},
      {R"(["a", "r", null])", Token{"a", "r", std::nullopt}},
      {R"({"access": "a"})", std::nullopt},
      {R"({"access": "a", "refresh": null})", std::nullopt},
      {R"({})", std::nullopt},
      {R"(["a"])", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = read_both<Token>(c.text);
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.text;
    if (c.expected) {
      EXPECT_EQ(*result, *c.expected) << c.text;
    }
  }
  // A missing member is reported at the record's closing brace: column 15 in the object text and
  // column 5 in the array.
  EXPECT_EQ(read<Token>(R"({"access": "a"})").error().message, "missing field `refresh` at line 1 column 15");
  EXPECT_EQ(read<Token>(R"(["a"])").error().message, "missing field `refresh` at line 1 column 5");

  // In a tolerant list the element alone is left out, nested or not.
  const auto list =
      read<TolerantList<Token>>(R"([{"access": "a"}, ["b", "c"], [[1]], {"access": "d", "refresh": "e"}])");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->items, (std::vector<Token>{{"b", "c", std::nullopt}, {"d", "e", std::nullopt}}));
  EXPECT_EQ(read_value<TolerantList<Token>>(nlohmann::json::parse(R"([{"access": "a"}, ["b", "c"]])"))->items,
            (std::vector<Token>{{"b", "c", std::nullopt}}));
  // A tolerant list drops whole elements. The first element holds a good ["x", "y"] beside two bad
  // Tokens, yet the entire element is left out, not just the bad Tokens.
  const auto nested = read<TolerantList<std::vector<Token>>>(R"([[["x", "y"], {"access": "a"}, ["z"]], [["b", "c"]]])");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->items, (std::vector<std::vector<Token>>{{{"b", "c", std::nullopt}}}));
}

TEST(JsonReader, RecordsNotDeclaredPositionalRefuseArrays) {
  for (const char* text : {R"([266, "A"])", "[]", R"([{"id": 266}])"}) {
    // Without positional(), any array fails at its opening bracket, column 1, before its contents
    // are looked at.
    EXPECT_EQ(read_both<ObjectOnlyChampion>(text).error().message,
              "invalid type: sequence, expected struct ObjectOnlyChampion at line 1 column 1")
        << text;
  }
  EXPECT_EQ(*read_both<ObjectOnlyChampion>(R"({"id": 266, "name": "A"})"), (ObjectOnlyChampion{266, "A"}));
  // Inside a list of them, or a positional parent, the same.
  EXPECT_FALSE(read_both<std::vector<ObjectOnlyChampion>>(R"([{"id": 1}, [2]])"));
  // In a plain vector, the array element fails the whole read. In a tolerant list, only that
  // element is dropped.
  const auto tolerant = read<TolerantList<ObjectOnlyChampion>>(R"([{"id": 1}, [2, "Two"], {"id": 3}])");
  ASSERT_TRUE(tolerant);
  EXPECT_EQ(tolerant->items, (std::vector<ObjectOnlyChampion>{{1, ""}, {3, ""}}));
}

TEST(JsonReader, RepeatedMemberFailsTheTextButNotTheParsedValue) {
  const auto text = read<Champion>(R"({"id": 1, "id": 2})");
  ASSERT_FALSE(text);
  // Column 14 is the closing quote of the second "id" key, so the repeat is caught at the key,
  // before its value is read.
  EXPECT_EQ(text.error().message, "duplicate field `id` at line 1 column 14");

  // The parsed tree holds only the last value, so the value route sees a single "id" equal to 2.
  const auto tree = parse_value(R"({"id": 1, "id": 2})");  // the parse keeps the last one
  ASSERT_TRUE(tree);
  EXPECT_EQ(read_value<Champion>(*tree)->id, 2);

  // Inside a nested record too; a repeated name the record does not know is harmless.
  EXPECT_FALSE(read<Skin>(R"({"chromas": [{"name": "a", "name": "b"}]})"));
  EXPECT_TRUE(read<Skin>(R"({"other": 1, "other": 2})"));
  // Sibling objects each get their own check.
  EXPECT_TRUE(read_list<Champion>(R"([{"id": 1}, {"id": 2}])"));
  // An untyped map keeps the last value, like the parsed value does.
  EXPECT_EQ(read<Kinds>(R"({"names": {"a": "1", "a": "2"}})")->names.at("a"), "2");
  // Untyped members and maps follow the parsed tree's rule: the last repeated key wins instead of
  // failing.
  EXPECT_EQ(read<Kinds>(R"({"raw": {"a": {"x": 1}, "a": [2]}})")->raw, nlohmann::json::parse(R"({"a": [2]})"));
}

TEST(JsonReader, NestingLimitIs127) {
  // 127 nested arrays parse. The 128th '[' at column 128 is the one that fails.
  EXPECT_TRUE(parse_value(nested_arrays(127)));
  const auto too_deep = parse_value(nested_arrays(128));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message, "recursion limit exceeded at line 1 column 128");

  // The record's own object counts: 1 + 126 skipped arrays is fine, 1 + 127 is not.
  EXPECT_TRUE(read<Champion>("{\"skip\": " + nested_arrays(126) + "}"));
  EXPECT_FALSE(read<Champion>("{\"skip\": " + nested_arrays(127) + "}"));
  // Objects count like arrays; a 100,000-deep text fails without exhausting the stack.
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  EXPECT_FALSE(parse_value(objects));
  // Deep input is refused by counting levels, not by recursing until failure.
  EXPECT_FALSE(parse_value(nested_arrays(100000)));

  // A tree built in memory is held to the same limit by the value route.
  nlohmann::json deep = nlohmann::json::array();
  // 200 levels are built in memory and then wrapped in an object. The value route counts the depth
  // itself and reports no position.
  for (int i = 0; i < 200; ++i) deep = nlohmann::json::array({deep});
  const auto from_tree = read_value<Kinds>(nlohmann::json{{"raw", deep}});
  ASSERT_FALSE(from_tree);
  EXPECT_EQ(from_tree.error().message, "recursion limit exceeded");
}

TEST(JsonReader, TextAroundTheValue) {
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  };
  const std::vector<Case> cases = {
      {" \t\r\n[{\"id\": 1}] \n\t ", ""},
      {"[] x", "trailing characters at line 1 column 4"},
      {"[]\n\n  []", "trailing characters at line 3 column 3"},
      {"[] 1", "trailing characters at line 1 column 4"},
      {"[]]", "trailing characters at line 1 column 3"},
      {std::string("[]\0", 3), "trailing characters at line 1 column 3"},
      {std::string("[] \0[]", 6), "trailing characters at line 1 column 4"},
      {std::string("[\0]", 3),
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 2"},
      {std::string("[\"\0\"]", 5),
       "syntax error while parsing value - invalid string: control character U+0000 (NUL) must be escaped to \\u0000; last read: '\"<U+0000>' at line 1 column 3"},
      {"\xEF\xBB\xBF[]", "expected value, found a byte order mark at line 1 column 1"},
      {"",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 0"},
      {"[{\"id\": 1},]",
       "syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal at line 1 column 12"},
      {"[\n{\"id\": 1}", "syntax error while parsing array - unexpected end of input; expected ']' at line 2 column 9"},
      {"{\"id\": 1}", "invalid type: map, expected a sequence at line 1 column 1"},
      {"[\"\xFF\"]",
       "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xFF' at line 1 column 3"},
      {"[\n  {\"id\": 1,\n   \"name\": null}]", "invalid type: null, expected a string at line 3 column 15"},
  };
  for (const auto& c : cases) {
    const auto result = read_list<Champion>(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(result) << c.text << ": " << result.error().message;
    } else {
      ASSERT_FALSE(result) << c.text;
      EXPECT_EQ(result.error().message, c.error) << c.text;
    }
  }
  const auto positioned = read_list<Champion>("[\n  {\"id\": 1,\n   \"name\": null}]");
  EXPECT_EQ(positioned.error().line, 3u);
  EXPECT_EQ(positioned.error().column, 15u);

  EXPECT_FALSE(parse_value("\xEF\xBB\xBF{}"));
  EXPECT_FALSE(parse_value("{} {}"));
  // Repeated keys keep the last value, and dump writes the keys in sorted order, since nlohmann's
  // default object is sorted by key.
  EXPECT_EQ(parse_value(" {\"b\": 1, \"a\": 2, \"b\": 3} ")->dump(), R"({"a":2,"b":3})");
}

// A text handed on unread needs only to be JSON: nesting is held to simdjson's own limit, not to
// the reader's, and what simdjson refuses gets the ordinary reading's verdict.
TEST(JsonReader, IsJsonChecksATextHandedOnUnread) {
  struct Case {
    std::string text;
    bool json;
  };
  // Nesting up to 1024 passes and 1025 fails. The 30-digit integer is refused by simdjson, falls
  // back to the ordinary reading, and is accepted as JSON.
  const Case cases[] = {
      {R"({"a":[1,-0,2.5e3,{"b":"\u00e9"}],"c":null})", true},
      {nested_arrays(200), true},  // deeper than a read may go
      {nested_arrays(1024), true},
      {nested_arrays(1025), false},
      {"123456789012345678901234567890", true},  // refused by simdjson, JSON all the same
      {"[1,]", false},
      {"[] x", false},
      {"\xEF\xBB\xBF[]", false},
      {std::string("[1]\0", 4), false},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(is_json(text), c.json) << c.text.substr(0, 40);
    EXPECT_EQ(text, c.text);
  }
  // is_json accepts 200 levels, but a typed read of the same text still stops at the 127 limit.
  EXPECT_FALSE(read<AnyValue>(nested_arrays(200)));
}

TEST(JsonReader, ObjectEntriesArriveInDocumentOrder) {
  std::vector<std::pair<std::string, Champion>> seen;
  // The callback takes rvalue references so that each key and record can be moved into the vector.
  const auto collect = [&](std::string&& key, Champion&& value) {
    seen.emplace_back(std::move(key), std::move(value));
  };

  ASSERT_TRUE(
      read_object_entries<Champion>(R"({"b": {"id": 2}, "a": [1, "A"], "b": {"id": 3}, "\u00e9": {}})", collect));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::pair<std::string, Champion>{"b", {2, "", ""}}));
  EXPECT_EQ(seen[1], (std::pair<std::string, Champion>{"a", {1, "A", ""}}));
  EXPECT_EQ(seen[2], (std::pair<std::string, Champion>{"b", {3, "", ""}}));  // repeats are passed on
  EXPECT_EQ(seen[3], (std::pair<std::string, Champion>{"\xC3\xA9", {}}));    // escapes resolved

  seen.clear();
  EXPECT_TRUE(read_object_entries<Champion>("{}", collect));
  EXPECT_TRUE(seen.empty());

  // The input fails if the text is not an object, is empty, has a member that is not a Champion,
  // or has text after the object.
  for (const char* bad : {"[]", "", "{\"a\": {\"id\": \"x\"}}", "{\"a\": {}} x", "{\"a\": 5}", "null"}) {
    EXPECT_FALSE(read_object_entries<Champion>(bad, collect)) << bad;
  }
  // Repeated members inside an entry's value are still checked. Column 20 is the closing quote of
  // the second "id".
  EXPECT_EQ(read_object_entries<Champion>("{\"a\": {\"id\": 1, \"id\": 1}}", collect).error().message,
            "duplicate field `id` at line 1 column 20");
}

std::string game_data(const char* name) { return testsupport::game_data_text(name); }

TEST(JsonReader, RealGameDataReadsTheSameByBothRoutes) {
  for (const char* file : {"skins.pt_BR.2023.json", "skins.zh_CN.2020-11.json"}) {
    const std::string text = game_data(file);
    std::vector<std::pair<std::string, Skin>> entries;
    const auto read_ok = read_object_entries<Skin>(
        text, [&](std::string&& key, Skin&& skin) { entries.emplace_back(std::move(key), std::move(skin)); });
    ASSERT_TRUE(read_ok) << file << ": " << read_ok.error().message;

    const auto tree = parse_value(text);
    ASSERT_TRUE(tree) << file;
    // The tree keeps one value per key, while the callback receives every entry. Equal counts
    // therefore also show that the file repeats no key.
    ASSERT_EQ(entries.size(), tree->size()) << file;
    for (const auto& [key, skin] : entries) {
      const auto by_value = read_value<Skin>(tree->at(key));
      ASSERT_TRUE(by_value) << key;
      EXPECT_EQ(*by_value, skin) << key;
    }
    if (std::string_view(file) == "skins.pt_BR.2023.json") {
      std::size_t chromas = 0;
      for (const auto& entry : entries) chromas += entry.second.chromas.size();
      // These are fixed counts for this one data file, so the streamed read must neither lose nor
      // invent entries.
      EXPECT_EQ(entries.size(), 1755u);
      EXPECT_EQ(chromas, 4974u);
    }
  }
  const auto champions = read_list<Champion>(game_data("champion-summary.json"));
  ASSERT_TRUE(champions);
  // The summary's first entry is the placeholder champion with id -1.
  EXPECT_EQ(champions->front(), (Champion{-1, "None", "None"}));
}
}  // namespace
}  // namespace lcu::json

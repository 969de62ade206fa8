#include "lcu/json/reader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <iterator>
#include <latch>
#include <limits>
#include <unordered_set>

#include "lcu/util/reader_pool.hpp"
#include "testsupport/game_data_file.hpp"

namespace lcu::json {
namespace {

// Records shaped like the client's game data: recursive (a quest tier is a skin), optional
// texts and records, lists, and every scalar member kind.
struct Chroma {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> chroma_path;
  std::vector<std::string> colors;
  friend bool operator==(const Chroma&, const Chroma&) = default;
};
constexpr auto json_record(For<Chroma>) {
  return record<Chroma>("Chroma", field("id", &Chroma::id), field("name", &Chroma::name),
                        field("chromaPath", &Chroma::chroma_path), field("colors", &Chroma::colors))
      .positional();
}

struct Skin;
struct Quest {
  std::vector<Skin> tiers;
  friend bool operator==(const Quest&, const Quest&) = default;
};
struct Skin {
  std::int64_t id = 0;
  std::string name;
  bool is_base = false;
  std::optional<std::string> tile_path;
  std::vector<Chroma> chromas;
  std::optional<Quest> quest_skin_info;
  friend bool operator==(const Skin&, const Skin&) = default;
};
constexpr auto json_record(For<Quest>) { return record<Quest>("Quest", field("tiers", &Quest::tiers)).positional(); }
constexpr auto json_record(For<Skin>) {
  return record<Skin>("Skin", field("id", &Skin::id), field("name", &Skin::name),
                      field("isBase", &Skin::is_base), field("tilePath", &Skin::tile_path),
                      field("chromas", &Skin::chromas), field("questSkinInfo", &Skin::quest_skin_info))
      .positional();
}

struct Champion {
  std::int64_t id = 0;
  std::string name;
  std::string alias;
  friend bool operator==(const Champion&, const Champion&) = default;
};
constexpr auto json_record(For<Champion>) {
  return record<Champion>("Champion", field("id", &Champion::id), field("name", &Champion::name),
                          field("alias", &Champion::alias))
      .positional();
}

// The same members without `.positional()`: only a JSON object reads.
struct ObjectOnlyChampion {
  std::int64_t id = 0;
  std::string name;
  friend bool operator==(const ObjectOnlyChampion&, const ObjectOnlyChampion&) = default;
};
constexpr auto json_record(For<ObjectOnlyChampion>) {
  return record<ObjectOnlyChampion>("ObjectOnlyChampion", field("id", &ObjectOnlyChampion::id),
                                    field("name", &ObjectOnlyChampion::name));
}

// Every member required; may come positionally.
struct Token {
  std::string access;
  std::string refresh;
  std::optional<std::string> note;  // optional, and not required
  friend bool operator==(const Token&, const Token&) = default;
};
constexpr auto json_record(For<Token>) {
  return record<Token>("Token", field("access", &Token::access).required(),
                       field("refresh", &Token::refresh).required(), field("note", &Token::note))
      .positional();
}

struct Kinds {
  std::int64_t i64 = -1;
  std::uint64_t u64 = 1;
  std::uint32_t u32 = 2;
  std::uint16_t u16 = 3;
  std::uint8_t u8 = 4;
  double f64 = 0.5;
  bool flag = true;
  std::string text = "default";
  std::optional<std::int64_t> maybe;
  nlohmann::json raw;
  std::optional<nlohmann::json> maybe_raw;
  std::map<std::string, std::string> names;
  LooseScalar loose;
  friend bool operator==(const Kinds&, const Kinds&) = default;
};
constexpr auto json_record(For<Kinds>) {
  return record<Kinds>("Kinds", field("i64", &Kinds::i64), field("u64", &Kinds::u64),
                       field("u32", &Kinds::u32), field("u16", &Kinds::u16), field("u8", &Kinds::u8),
                       field("f64", &Kinds::f64), field("flag", &Kinds::flag), field("text", &Kinds::text),
                       field("maybe", &Kinds::maybe), field("raw", &Kinds::raw),
                       field("maybeRaw", &Kinds::maybe_raw), field("names", &Kinds::names),
                       field("loose", &Kinds::loose))
      .positional();
}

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
  const auto tree = nlohmann::json::parse(text);
  auto by_value = read_value<T>(tree);
  auto by_moved_value = read_value<T>(nlohmann::json(tree));
  EXPECT_EQ(by_text.has_value(), by_value.has_value()) << text;
  if (by_text && by_value) {
    EXPECT_EQ(*by_text, *by_value) << text;
    EXPECT_EQ(*by_text, *by_moved_value) << text;
  } else if (!by_text && !by_value) {
    EXPECT_EQ(without_position(by_text.error().message), by_value.error().message) << text;
    EXPECT_EQ(by_value.error().line, 0u);
  }
  return by_text;
}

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
  EXPECT_EQ(k->raw, nlohmann::json::parse(R"({"a": [null], "z": 1})"));
  EXPECT_EQ(k->maybe_raw, nlohmann::json("s"));
  EXPECT_EQ(k->names, (std::map<std::string, std::string>{{"n", "v"}}));
}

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

  for (const char* bad : {R"({"chromas": null})", R"({"chromas": {}})", R"({"questSkinInfo": 5})",
                          R"({"questSkinInfo": {"tiers": null}})", R"({"tilePath": 5})"}) {
    EXPECT_FALSE(read_both<Skin>(bad)) << bad;
  }
  EXPECT_EQ(read_both<Skin>(R"({"questSkinInfo": "x"})").error().message,
            "invalid type: string \"x\", expected struct Quest at line 1 column 21");
}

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
  EXPECT_EQ(read<Champion>(R"([266, "A", "B", "C"])").error().message,
            "invalid length: more than 3 elements, expected struct Champion at line 1 column 19");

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
  EXPECT_EQ(read<Token>(R"({"access": "a"})").error().message, "missing field `refresh` at line 1 column 15");
  EXPECT_EQ(read<Token>(R"(["a"])").error().message, "missing field `refresh` at line 1 column 5");

  // In a tolerant list the element alone is left out, nested or not.
  const auto list = read<TolerantList<Token>>(R"([{"access": "a"}, ["b", "c"], [[1]], {"access": "d", "refresh": "e"}])");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->items, (std::vector<Token>{{"b", "c", std::nullopt}, {"d", "e", std::nullopt}}));
  EXPECT_EQ(read_value<TolerantList<Token>>(nlohmann::json::parse(R"([{"access": "a"}, ["b", "c"]])"))->items,
            (std::vector<Token>{{"b", "c", std::nullopt}}));
  const auto nested = read<TolerantList<std::vector<Token>>>(R"([[["x", "y"], {"access": "a"}, ["z"]], [["b", "c"]]])");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->items, (std::vector<std::vector<Token>>{{{"b", "c", std::nullopt}}}));
}

TEST(JsonReader, RecordsNotDeclaredPositionalRefuseArrays) {
  for (const char* text : {R"([266, "A"])", "[]", R"([{"id": 266}])"}) {
    EXPECT_EQ(read_both<ObjectOnlyChampion>(text).error().message,
              "invalid type: sequence, expected struct ObjectOnlyChampion at line 1 column 1")
        << text;
  }
  EXPECT_EQ(*read_both<ObjectOnlyChampion>(R"({"id": 266, "name": "A"})"), (ObjectOnlyChampion{266, "A"}));
  // Inside a list of them, or a positional parent, the same.
  EXPECT_FALSE(read_both<std::vector<ObjectOnlyChampion>>(R"([{"id": 1}, [2]])"));
  const auto tolerant = read<TolerantList<ObjectOnlyChampion>>(R"([{"id": 1}, [2, "Two"], {"id": 3}])");
  ASSERT_TRUE(tolerant);
  EXPECT_EQ(tolerant->items, (std::vector<ObjectOnlyChampion>{{1, ""}, {3, ""}}));
}

TEST(JsonReader, RepeatedMemberFailsTheTextButNotTheParsedValue) {
  const auto text = read<Champion>(R"({"id": 1, "id": 2})");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message, "duplicate field `id` at line 1 column 14");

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
  EXPECT_EQ(read<Kinds>(R"({"raw": {"a": {"x": 1}, "a": [2]}})")->raw, nlohmann::json::parse(R"({"a": [2]})"));
}

std::string nested_arrays(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

TEST(JsonReader, NestingLimitIs127) {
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
  EXPECT_FALSE(parse_value(nested_arrays(100000)));

  // A tree built in memory is held to the same limit by the value route.
  nlohmann::json deep = nlohmann::json::array();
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
      {std::string("[\0]", 3), "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 2"},
      {std::string("[\"\0\"]", 5), "syntax error while parsing value - invalid string: control character U+0000 (NUL) must be escaped to \\u0000; last read: '\"<U+0000>' at line 1 column 3"},
      {"\xEF\xBB\xBF[]", "expected value, found a byte order mark at line 1 column 1"},
      {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 0"},
      {"[{\"id\": 1},]", "syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal at line 1 column 12"},
      {"[\n{\"id\": 1}", "syntax error while parsing array - unexpected end of input; expected ']' at line 2 column 9"},
      {"{\"id\": 1}", "invalid type: map, expected a sequence at line 1 column 1"},
      {"[\"\xFF\"]", "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xFF' at line 1 column 3"},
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
  EXPECT_EQ(parse_value(" {\"b\": 1, \"a\": 2, \"b\": 3} ")->dump(), R"({"a":2,"b":3})");
}

TEST(JsonReader, ObjectEntriesArriveInDocumentOrder) {
  std::vector<std::pair<std::string, Champion>> seen;
  const auto collect = [&](std::string&& key, Champion&& value) { seen.emplace_back(std::move(key), std::move(value)); };

  ASSERT_TRUE(read_object_entries<Champion>(R"({"b": {"id": 2}, "a": [1, "A"], "b": {"id": 3}, "\u00e9": {}})", collect));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::pair<std::string, Champion>{"b", {2, "", ""}}));
  EXPECT_EQ(seen[1], (std::pair<std::string, Champion>{"a", {1, "A", ""}}));
  EXPECT_EQ(seen[2], (std::pair<std::string, Champion>{"b", {3, "", ""}}));  // repeats are passed on
  EXPECT_EQ(seen[3], (std::pair<std::string, Champion>{"\xC3\xA9", {}}));    // escapes resolved

  seen.clear();
  EXPECT_TRUE(read_object_entries<Champion>("{}", collect));
  EXPECT_TRUE(seen.empty());

  for (const char* bad : {"[]", "", "{\"a\": {\"id\": \"x\"}}", "{\"a\": {}} x", "{\"a\": 5}", "null"}) {
    EXPECT_FALSE(read_object_entries<Champion>(bad, collect)) << bad;
  }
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
    ASSERT_EQ(entries.size(), tree->size()) << file;
    for (const auto& [key, skin] : entries) {
      const auto by_value = read_value<Skin>(tree->at(key));
      ASSERT_TRUE(by_value) << key;
      EXPECT_EQ(*by_value, skin) << key;
    }
    if (std::string_view(file) == "skins.pt_BR.2023.json") {
      std::size_t chromas = 0;
      for (const auto& entry : entries) chromas += entry.second.chromas.size();
      EXPECT_EQ(entries.size(), 1755u);
      EXPECT_EQ(chromas, 4974u);
    }
  }
  const auto champions = read_list<Champion>(game_data("champion-summary.json"));
  ASSERT_TRUE(champions);
  EXPECT_EQ(champions->front(), (Champion{-1, "None", "None"}));
}

}  // namespace
}  // namespace lcu::json

namespace lcu::json {
namespace {

std::vector<std::int64_t> chroma_ids(const std::vector<Chroma>& list) {
  std::vector<std::int64_t> ids;
  for (const auto& c : list) ids.push_back(c.id);
  return ids;
}

// What reading each element of the parsed value on its own gives: the tolerant list must match.
std::vector<Chroma> elementwise_from_tree(std::string_view text, bool objects_only) {
  std::vector<Chroma> out;
  auto tree = parse_value(text);
  if (!tree || !tree->is_array()) return out;
  for (const auto& element : *tree) {
    if (objects_only && !element.is_object()) continue;
    if (auto chroma = read_value<Chroma>(element)) out.push_back(*chroma);
  }
  return out;
}

TEST(JsonReaderTolerantList, UnreadableElementsAreLeftOutAndTheNextOneReads) {
  struct Case {
    const char* name;
    std::string text;
    bool objects_only;
    std::vector<std::int64_t> ids;
  };
  const Case cases[] = {
      {"wrong kind in the middle", R"([{"id":1},{"id":"x","name":"n"},{"id":3}])", false, {1, 3}},
      {"failure deep inside nested containers",
       R"([{"id":1,"colors":["a",{"x":[[2]]}],"name":"n"},{"id":2}])", false, {2}},
      {"failure at a container's opening", R"([{"id":{"a":[1]},"name":"n"},{"name":[1,[2]]},{"id":3}])", false, {3}},
      {"scalar elements", R"([5,{"id":1},null,"x",{"id":4},true])", false, {1, 4}},
      {"unknown members are read over", R"([{"x":{"y":[1,{"z":2}]},"id":9}])", false, {9}},
      {"repeated member keeps its last value", R"([{"id":1,"id":2},{"id":3}])", false, {2, 3}},
      {"repeated member: only the last must read", R"([{"id":"x","id":7}])", false, {7}},
      {"repeated member: a bad last one fails", R"([{"id":7,"id":"x"},{"id":8}])", false, {8}},
      {"positional elements", R"([[5,"five"],[1,"a",null,[],6],{"id":6}])", false, {5, 6}},
      {"objects only: arrays are left out", R"([[5,"five"],{"id":6},[7]])", true, {6}},
      {"last element bad", R"([{"id":1},{"id":1.5}])", false, {1}},
      {"empty array", "[]", false, {}},
      {"an object gives nothing", R"({"id":1,"x":[{"id":2}]})", false, {}},
      {"a scalar gives nothing", "7", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = c.objects_only ? read<TolerantList<Chroma, true>>(c.text).map([](auto l) { return l.items; })
                                     : read<TolerantList<Chroma>>(c.text).map([](auto l) { return l.items; });
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ(chroma_ids(*list), c.ids);
    EXPECT_EQ(*list, elementwise_from_tree(c.text, c.objects_only));
  }
}

TEST(JsonReaderTolerantList, TextFaultsStillFailTheWholeRead) {
  const std::string deep_in_bad = R"([{"id":"x","skip":)" + nested_arrays(127) + "},{\"id\":1}]";
  const std::string deep_in_good = R"([{"id":2,"skip":)" + nested_arrays(127) + "}]";
  const std::string deep_element = "[{\"id\":1}," + nested_arrays(127) + "]";
  const std::string just_deep_enough = R"([{"id":"x","skip":)" + nested_arrays(125) + "},{\"id\":1}]";
  const std::string cases[] = {
      R"([{"id":"x"},{"id":1,]])",        // syntax error after a skipped element
      R"([{"id":1},{"id":"x" "y"}])",     // syntax error inside a skipped element
      R"([{"id":1}] x)",                  // trailing text
      R"([{"id":1}])" + std::string(1, '\0') + "x",
      "\xEF\xBB\xBF[]",
      deep_in_bad, deep_in_good, deep_element,
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto list = read<TolerantList<Chroma>>(text);
    const auto whole = parse_value(text);
    ASSERT_FALSE(whole);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error(), whole.error());  // the same message and position
  }
  const auto fits = read<TolerantList<Chroma>>(just_deep_enough);
  ASSERT_TRUE(fits) << fits.error().message;
  EXPECT_EQ(chroma_ids(fits->items), std::vector<std::int64_t>{1});
}

TEST(JsonReaderTolerantList, InsideRecordsAndObjectEntries) {
  std::vector<std::pair<std::string, std::vector<std::int64_t>>> seen;
  const auto read = read_object_entries<TolerantList<Chroma>>(
      R"({"b":[{"id":1},{"id":[]},{"id":2}],"a":5,"c":{"id":3},"b":[{"id":"x"},{"id":4}]})",
      [&seen](std::string&& key, TolerantList<Chroma>&& list) { seen.emplace_back(key, chroma_ids(list.items)); });
  ASSERT_TRUE(read) << read.error().message;
  const std::vector<std::pair<std::string, std::vector<std::int64_t>>> expected = {
      {"b", {1, 2}}, {"a", {}}, {"c", {}}, {"b", {4}}};
  EXPECT_EQ(seen, expected);
  // After the list the strict rules apply again: a later bad member fails the whole read.
  EXPECT_FALSE((read_object_entries<TolerantList<Chroma>>(R"({"b":[{"id":"x"}],"c":[1,]})", [](auto&&, auto&&) {})));
}

}  // namespace
}  // namespace lcu::json

namespace lcu::json {
namespace {

// nlohmann's SAX parser alone: the reading the reader falls back to when simdjson refuses a text.
template <class T>
Result<T, JsonError> read_reference(std::string_view text) {
  T out{};
  if (auto error = detail::run_text_reference(text, {detail::Kind<T>::consume, &out})) return fail(std::move(*error));
  return out;
}

template <class T>
bool simdjson_reads(std::string_view text) {
  T out{};
  return detail::run_text_fast(text, {detail::Kind<T>::consume, &out});
}

// The kind of each element of an array: i(nteger), u(nsigned), f(loat), s(tring), o(ther).
std::string kinds(const nlohmann::json& array) {
  std::string out;
  for (const auto& v : array) {
    out += v.is_number_unsigned() ? 'u' : v.is_number_integer() ? 'i' : v.is_number_float() ? 'f' : v.is_string() ? 's' : 'o';
  }
  return out;
}

TEST(JsonReaderTokenizers, EdgeCasesReadAsTheReferenceReadsThem) {
  struct Case {
    const char* name;
    std::string text;
    bool simdjson;         // simdjson reads it (else the reference decides alone)
    std::string expected;  // the value's dump, or the error text
    std::string kinds;     // of the elements, when it reads
  };
  const std::string deep = nested_arrays(127);
  const Case cases[] = {
      {"integers keep nlohmann's kinds", "[-0, 0, -0.0, 1.0, 1E3, 0.5e1, 18446744073709551615, -9223372036854775808, 9223372036854775807]",
       true, "[0,0,-0.0,1.0,1000.0,5.0,18446744073709551615,-9223372036854775808,9223372036854775807]", "iuffffuiu"},
      {"a minus zero is told apart from zeros in strings", R"(["-0", "a:-0", "\"-0", 0, [-0], -0])", true,
       R"(["-0","a:-0","\"-0",0,[0],0])", "sssuoi"},
      {"integers beyond 64 bits become doubles", "[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]",
       false, "[1.8446744073709552e+19,-9.223372036854776e+18,1.2345678901234568e+29]", "fff"},
      {"a double too small is zero", "[1e-400, -1e-400]", true, "[0.0,-0.0]", "ff"},
      {"a double too large fails", "[1e400]", false,
       "[json.exception.out_of_range.406] number overflow parsing '1e400' at line 1 column 6", ""},
      {"escapes", R"(["a\u0000b", "\ud83d\ude00\u00e9\/"])", true, "[\"a\\u0000b\",\"\xF0\x9F\x98\x80\xC3\xA9/\"]", "ss"},
      {"a lone high surrogate fails", R"(["\ud800x"])", false,
       "syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: '\"\\ud800x' at line 1 column 9",
       ""},
      {"a lone low surrogate fails", R"(["\udc00"])", false,
       "syntax error while parsing value - invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: '\"\\udc00' at line 1 column 8",
       ""},
      {"invalid UTF-8 fails", "[\"\xC3\"]", false,
       "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xC3\"' at line 1 column 4", ""},
      {"a NUL after the value fails", std::string("[]\0", 3), false, "trailing characters at line 1 column 3", ""},
      {"a NUL in a string fails", std::string("[\"\0\"]", 5), false,
       "syntax error while parsing value - invalid string: control character U+0000 (NUL) must be escaped to \\u0000; last read: '\"<U+0000>' at line 1 column 3",
       ""},
      {"a byte order mark fails", "\xEF\xBB\xBF[]", false, "expected value, found a byte order mark at line 1 column 1", ""},
      {"127 levels read", deep, true, deep, "o"},
      {"128 levels fail", nested_arrays(128), false, "recursion limit exceeded at line 1 column 128", ""},
      {"a trailing comma fails", "[1,]", false,
       "syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal at line 1 column 4", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(simdjson_reads<nlohmann::json>(c.text), c.simdjson);
    const auto value = parse_value(c.text);
    const auto reference = read_reference<nlohmann::json>(c.text);
    ASSERT_EQ(value.has_value(), reference.has_value());
    if (!value) {
      EXPECT_EQ(value.error(), reference.error());
      EXPECT_EQ(value.error().message, c.expected);
      continue;
    }
    EXPECT_EQ(value->dump(), reference->dump());
    EXPECT_EQ(kinds(*value), kinds(*reference));
    EXPECT_EQ(value->dump(), c.expected);
    EXPECT_EQ(kinds(*value), c.kinds);
  }
}

TEST(JsonReaderTokenizers, MinusZeroKeepsItsKindInUntypedMembersAndRereadElements) {
  const auto k = read<Kinds>(R"({"raw": [0, -0, {"a": -0}], "maybeRaw": -0, "u8": -0})");
  ASSERT_TRUE(k) << k.error().message;
  EXPECT_EQ(kinds(k->raw), "uio");
  EXPECT_FALSE(k->raw[2]["a"].is_number_unsigned());
  EXPECT_FALSE(k->maybe_raw->is_number_unsigned());
  EXPECT_EQ(k->u8, 0);

  // Zeros inside members no record names, scalar or nested, are not given to the records but
  // still count for telling the later ones apart.
  const auto after_unnamed = read<Kinds>(R"({"other": -0, "more": [0, {"a": [-0, 0]}], "raw": [0, -0, 0], "tail": -0})");
  ASSERT_TRUE(after_unnamed) << after_unnamed.error().message;
  EXPECT_EQ(kinds(after_unnamed->raw), "uiu");

  // A failed element is read again from the parsed document; its zeros keep their kinds there.
  const auto list = read<TolerantList<Kinds>>(R"([{"raw": 0, "i64": "x"}, {"raw": [0, -0], "i64": 1, "i64": 2}, {"raw": -0}])");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->items.size(), 2u);
  EXPECT_EQ(list->items[0].i64, 2);
  EXPECT_EQ(kinds(list->items[0].raw), "ui");
  EXPECT_FALSE(list->items[1].raw.is_number_unsigned());
}

TEST(JsonReaderTokenizers, TextsWithSpareCapacityReadInPlace) {
  const std::string text = R"({"i64": -5, "text": "t", "names": {"a": "b"}, "raw": [1, -0]})";
  std::string roomy = text;
  roomy.reserve(text.size() + 256);  // simdjson may read the spare bytes instead of a copy
  const auto in_place = read<Kinds>(roomy);
  const auto copied = read<Kinds>(std::string_view(text));
  ASSERT_TRUE(in_place);
  ASSERT_TRUE(copied);
  EXPECT_EQ(*in_place, *copied);
  EXPECT_EQ(kinds(in_place->raw), "ui");
}

// A record whose member is itself a tolerant list, read as an element of a tolerant list.
struct Holder {
  std::int64_t id = 0;
  TolerantList<Chroma> chromas;
  friend bool operator==(const Holder& a, const Holder& b) { return a.id == b.id && a.chromas.items == b.chromas.items; }
};
constexpr auto json_record(For<Holder>) {
  return record<Holder>("Holder", field("id", &Holder::id), field("chromas", &Holder::chromas));
}

TEST(JsonReaderTolerantList, ListsInsideElementsOfLists) {
  const std::string text = R"([
    {"id": 1, "chromas": [{"id": 11}, {"id": "x"}, {"id": 12}]},
    {"id": "bad", "chromas": [{"id": 21}]},
    {"id": 3, "chromas": [{"id": 31, "id": 32}, 7]},
    {"id": 4, "chromas": [{"id": 41}, {"id": []}], "id": 5},
    {"chromas": [{"id": 61}], "chromas": [{"id": 62}]}])";
  for (const auto& read_it : {+[](std::string_view t) { return read<TolerantList<Holder, true>>(t); },
                              +[](std::string_view t) { return read_reference<TolerantList<Holder, true>>(t); }}) {
    const auto list = read_it(text);
    ASSERT_TRUE(list) << list.error().message;
    // An inner failure costs the inner element; an outer one costs the outer element, which is
    // read again by value (a repeated member then keeps its last value, inner failures still drop).
    ASSERT_EQ(list->items.size(), 4u);
    EXPECT_EQ(list->items[0].id, 1);
    EXPECT_EQ(chroma_ids(list->items[0].chromas.items), (std::vector<std::int64_t>{11, 12}));
    EXPECT_EQ(list->items[1].id, 3);
    EXPECT_EQ(chroma_ids(list->items[1].chromas.items), (std::vector<std::int64_t>{32}));
    EXPECT_EQ(list->items[2].id, 5);
    EXPECT_EQ(chroma_ids(list->items[2].chromas.items), (std::vector<std::int64_t>{41}));
    EXPECT_EQ(chroma_ids(list->items[3].chromas.items), (std::vector<std::int64_t>{62}));
  }
}

// Some thousand elements, spread over several of the parallel reading's parts: every element
// has integer zeros (typed and untyped, so the zeros before a part count), some a minus zero in
// an untyped member, and some fail the strict reading (left out, or read again by value), among
// them the first and last of a part.
std::string many_elements(std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    const std::string id = std::to_string(i);
    if (i % 97 == 0 || i % 1024 == 1023) {
      text += R"({"i64": "x", "u8": 0})";  // left out
    } else if (i % 89 == 0 || i % 1024 == 0) {
      text += R"({"i64": 1, "raw": [0, -0, )" + id + R"(], "i64": )" + id + "}";  // read again: the last i64 wins
    } else if (i % 7 == 0) {
      text += R"({"i64": )" + id + R"(, "u8": 0, "raw": {"z": -0, "n": [0, -0]}, "text": "t\"\u00e9"})";
    } else {
      text += R"({"i64": )" + id + R"(, "u8": -0, "raw": 0, "names": {"a": "b"}})";
    }
  }
  return text + "]";
}

TEST(JsonReaderInParallel, ReadsAndConvertsWhatTheOrdinaryReadingDoes) {
  for (const std::size_t count : {std::size_t{1}, std::size_t{1023}, std::size_t{1025}, std::size_t{5000}, std::size_t{30000}}) {
    SCOPED_TRACE(count);
    std::string text = many_elements(count);
    text.reserve(text.size() + kReadPadding);
    const auto ordinary = read<TolerantList<Kinds>>(text);
    const auto parallel = read_in_parallel<Kinds>(text, [](Kinds&& k) { return std::move(k); });
    ASSERT_TRUE(ordinary) << ordinary.error().message;
    ASSERT_TRUE(parallel) << parallel.error().message;
    ASSERT_EQ(parallel->size(), ordinary->items.size());
    for (std::size_t i = 0; i < parallel->size(); ++i) {
      ASSERT_EQ((*parallel)[i], ordinary->items[i]) << i;
      // nlohmann compares a signed zero equal to an unsigned one: the kinds, one by one.
      ASSERT_EQ((*parallel)[i].raw.dump(), ordinary->items[i].raw.dump()) << i;
      const auto& raw = (*parallel)[i].raw;
      const auto& expected = ordinary->items[i].raw;
      if (raw.is_array()) {
        ASSERT_EQ(kinds(raw), kinds(expected)) << i;
      } else if (raw.is_object()) {
        ASSERT_EQ(kinds(raw["n"]), kinds(expected["n"])) << i;
        ASSERT_EQ(raw["z"].is_number_unsigned(), expected["z"].is_number_unsigned()) << i;
      }
    }
    // The conversion sees every element that reads, in order.
    const auto ids = read_in_parallel<Kinds>(text, [](Kinds&& k) { return k.i64; });
    ASSERT_TRUE(ids);
    std::vector<std::int64_t> expected;
    for (const auto& k : ordinary->items) expected.push_back(k.i64);
    EXPECT_EQ(*ids, expected);
  }
}

TEST(JsonReaderInParallel, OtherTextsReadAsTheOrdinaryReadingReadsThem) {
  const std::string cases[] = {
      "[]", "{}", "7", R"({"i64": 1})",
      many_elements(3000).substr(1),             // no opening bracket: trailing text
      many_elements(3000) + " x",                 // trailing text after a large list
      many_elements(3000).substr(0, 200000),      // cut short
      "[" + nested_arrays(127) + "]",             // too deep
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto ordinary = read<TolerantList<Kinds>>(text);
    const auto parallel = read_in_parallel<Kinds>(text, [](Kinds&& k) { return std::move(k); });
    ASSERT_EQ(parallel.has_value(), ordinary.has_value());
    if (ordinary) {
      EXPECT_EQ(*parallel, ordinary->items);
    } else {
      EXPECT_EQ(parallel.error(), ordinary.error());
    }
  }
}

// --- Only the elements that hold one of some integers ---

// Whether `v` holds one of `integers` as a signed integer somewhere inside.
bool holds_integer(const nlohmann::json& v, const std::unordered_set<std::int64_t>& integers) {
  if (v.is_number_unsigned()) {
    return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
           integers.count(v.get<std::int64_t>()) != 0;
  }
  if (v.is_number_integer()) return integers.count(v.get<std::int64_t>()) != 0;
  if (v.is_structured()) {
    for (const auto& child : v) {
      if (holds_integer(child, integers)) return true;
    }
  }
  return false;
}

void expect_same_elements(const std::vector<Kinds>& got, const std::vector<Kinds>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], expected[i]) << i;
    // nlohmann compares a signed zero equal to an unsigned one: the kinds, one by one.
    if (expected[i].raw.is_array()) {
      EXPECT_EQ(kinds(got[i].raw), kinds(expected[i].raw)) << i;
    }
  }
}

// The elements of the ordinary reading of a list whose text holds one of `integers`.
std::vector<Kinds> ordinary_holding(const std::string& text, const std::unordered_set<std::int64_t>& integers) {
  const auto ordinary = read<TolerantList<Kinds>>(text);
  EXPECT_TRUE(ordinary) << ordinary.error().message;
  if (!ordinary) return {};
  const auto elements = nlohmann::json::parse(text);
  std::vector<Kinds> held;
  for (std::size_t i = 0, read = 0; i < elements.size(); ++i) {
    // Which elements the ordinary reading kept: those that read as Kinds.
    if (!read_value<Kinds>(elements[i])) continue;
    if (holds_integer(elements[i], integers)) held.push_back(ordinary->items[read]);
    ++read;
  }
  return held;
}

TEST(JsonReaderHolding, ReadsTheElementsHoldingAnIntegerAsTheOrdinaryReadingReadsThem) {
  const std::unordered_set<std::int64_t> integers = {7, 42, -3};
  // Held at any depth and in any container; not as a fraction, a string, a key or an unsigned
  // value beyond the signed range. The zeros of the elements passed over still count, so the
  // "-0" of a later element keeps its kind.
  const std::string text = R"([
      {"i64": 1, "raw": [-0, 0, {"z": -0}]},
      {"i64": 7, "raw": [0, -0, {"a": -0}]},
      {"text": "7", "f64": 7.0, "u64": 18446744073709551615, "names": {"42": "x"}, "raw": [-0]},
      {"raw": [-0, {"deep": [[[-3]]]}, 0], "u8": -0},
      [42, 1, 2],
      {"i64": 42, "i64": 42},
      {"i64": "x", "raw": [7]},
      42, "7", null, {"raw": [0, -0]},
      {"loose": -3, "raw": [-0, 0]}
    ])";
  const auto expected = ordinary_holding(text, integers);
  ASSERT_EQ(expected.size(), 5u);  // the second, fourth, fifth, sixth and last elements

  const auto holding = read_elements_holding<Kinds>(text, integers);
  ASSERT_TRUE(holding) << holding.error().message;
  expect_same_elements(*holding, expected);
  EXPECT_EQ(kinds(holding->at(0).raw), "uio");
  EXPECT_EQ(kinds(holding->back().raw), "iu");

  const auto none = read_elements_holding<Kinds>(text, {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(JsonReaderHolding, TextsSimdjsonRefusesOrThatAreNoArrayReadWhole) {
  const std::string cases[] = {
      "{}", "7", R"({"i64": 7})",
      R"([{"i64": 1, "raw": 123456789012345678901234567890}, {"i64": 7}])",  // every element
      R"([{"i64": 7}, {"i64": 1} x])",                                       // fails
      R"([{"i64": 7}, {"i64": 1})",                                          // fails
      "[{\"i64\": 7}, " + nested_arrays(127) + "]",                          // too deep: fails
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    const auto ordinary = read<TolerantList<Kinds>>(text);
    const auto holding = read_elements_holding<Kinds>(text, {7});
    ASSERT_EQ(holding.has_value(), ordinary.has_value());
    if (ordinary) {
      expect_same_elements(*holding, ordinary->items);
    } else {
      EXPECT_EQ(holding.error(), ordinary.error());
    }
  }
}

// --- Pieces cut before parsing ---

// Parts read as untyped values.
struct RawParts {
  std::vector<nlohmann::json> values;
  const detail::ParallelParts slots{
      [](void* c, std::size_t count) { static_cast<RawParts*>(c)->values.assign(count, nullptr); },
      [](void* c, std::size_t index) {
        return detail::Slot{detail::Kind<nlohmann::json>::consume, &static_cast<RawParts*>(c)->values[index]};
      },
      [](void*, std::size_t) {},
      this};
};

// Each piece read as an untyped value; nothing when the text was not read in pieces.
std::optional<std::vector<nlohmann::json>> pieces_of(std::string_view text, std::size_t piece_bytes) {
  RawParts parts;
  if (!detail::run_fast_pieces(text, parts.slots, piece_bytes)) return std::nullopt;
  return std::move(parts.values);
}

// The pieces' elements or members joined in order, as one value.
nlohmann::json joined(const std::vector<nlohmann::json>& pieces) {
  nlohmann::json all = pieces.front().is_array() ? nlohmann::json::array() : nlohmann::json::object();
  for (const auto& piece : pieces) {
    if (all.is_array()) {
      all.insert(all.end(), piece.begin(), piece.end());
    } else {
      for (const auto& [key, value] : piece.items()) all[key] = value;
    }
  }
  return all;
}

TEST(JsonReaderPieces, CutsBetweenTopLevelElementsAndMembersOnly) {
  const nlohmann::json nested = nlohmann::json::parse(R"([
    {"id": 1, "tiers": [{"id": 11}, {"id": 12}], "info": {"a": {"b": 1}, "c": 2}, "name": "x},{y"},
    {"id": 2, "tiers": [], "info": {"a": {"b": -0}, "c": 3}, "name": "},\n  \"z"},
    {"id": 3, "tiers": [{"id": 31}], "info": {}, "name": ""}])");
  nlohmann::json keyed = nlohmann::json::object();
  for (const auto& element : nested) keyed[std::to_string(element["id"].get<int>())] = element;
  struct Case {
    std::string text;
    bool cut;  // whether it reads in pieces
  };
  const Case cases[] = {
      {R"([{"a":1},{"a":2},{"a":3},{"a":4}])", true},
      {R"(  [ {"a":1} ,  {"a":2} ,{"a":3}]  )", true},
      {R"({"1":{"a":1},"2":{"a":2},"3":{},"1":{"a":4}})", true},
      // Indented as the client serves its files: braces further in stand further right.
      {nested.dump(2), true},
      {keyed.dump(2), true},
      {nested.dump(4), true},
      // Compact: the members begin as no nested value does; the elements begin as the nested
      // tiers do, and the first such comma lies among those.
      {keyed.dump(), true},
      {nested.dump(), false},
      {R"({"1":{"id":1,"x":{"a":1},"2":{"id":7}},"3":{"id":3}})", false},
      // Inside a string: a name's quotes are escaped there, an empty object is not.
      {R"([{"s":"x},{\"s\":y"},{"s":1}])", true},
      {R"([{},{"s":"},{}"},{}])", false},
      // Nothing to cut at, or no container.
      {"[1,2,3,4,5,6,7]", false},
      {R"(["a","b","c"])", false},
      {R"({"a":1,"b":2,"c":3})", false},
      {R"([{"a":1}])", false},
      {"[]", false},
      {"\"},{\"", false},
      {"   ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto pieces = pieces_of(c.text, 1);
    ASSERT_EQ(pieces.has_value(), c.cut);
    if (!pieces) continue;
    EXPECT_GE(pieces->size(), 2u);
    const auto whole = parse_value(c.text);
    ASSERT_TRUE(whole);
    EXPECT_EQ(joined(*pieces), *whole);
  }
}

TEST(JsonReaderPieces, ALargeListReadForTheElementsHoldingIntegersIsReadInPieces) {
  std::string text = many_elements(30000);
  // Elements read again (89 * 3), with "-0" among zeros of elements passed over, left out
  // (97 * 5), of every other shape, and the last.
  const std::unordered_set<std::int64_t> integers = {267, 485, 700, 5120, 12346, 29999};
  RawParts parts;
  ASSERT_TRUE(detail::run_fast_pieces(text, parts.slots, detail::kPieceBytes, &integers));
  EXPECT_GT(parts.values.size(), 2u);

  const auto expected = ordinary_holding(text, integers);
  ASSERT_EQ(expected.size(), 5u);
  const auto holding = read_elements_holding<Kinds>(text, integers);
  ASSERT_TRUE(holding) << holding.error().message;
  expect_same_elements(*holding, expected);
  EXPECT_EQ(kinds(holding->at(0).raw), "uiu");
}

TEST(JsonReaderPieces, TextsThatDoNotReadAreNotReadInPieces) {
  const std::string cases[] = {
      R"([{"a":1},{"a":2},{"a":3}] [])",     // trailing text
      R"([{"a":1},{"a":2},{"a":3},])",       // trailing comma
      R"([{"a":1},{"a":2},{"a":1e999}])",    // out of range
      "[{\"a\":1},{\"a\":\"\xff\"},{\"a\":3}]",  // not UTF-8
      R"([{"a":1},{"a":2}},{"a":3}])",       // a brace too many
      "[{\"a\":1},{\"a\":" + std::string(126, '[') + std::string(126, ']') + "},{\"a\":3}]",  // too deep
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(pieces_of(text, 1));
  }
}

TEST(JsonReaderPieces, GenuineGameDataFilesReadInPieces) {
  // One indented as the client serves it, one compact.
  for (const char* file : {"skins.pt_BR.2023.json", "skins.zh_CN.2020-11.json"}) {
    SCOPED_TRACE(file);
    const std::string text = testsupport::game_data_text(file);
    const auto pieces = pieces_of(text, detail::kPieceBytes);
    ASSERT_TRUE(pieces);
    EXPECT_GE(pieces->size(), 4u);
    EXPECT_EQ(joined(*pieces), *parse_value(text));
  }
}

// Tells `watcher` of `text` as though it arrived `step` bytes at a time.
void arrive(BodyWatcher& watcher, std::string_view text, std::size_t step) {
  for (std::size_t n = std::min(step, text.size());; n = std::min(n + step, text.size())) {
    watcher.received(text.substr(0, n), text.size());
    if (n == text.size()) break;
  }
}

TEST(JsonReaderWhileArriving, PiecesAreReadAsTheyArriveAndJoinToTheWholeReading) {
  std::string nested = "[";  // the nested elements begin as the top-level ones do
  for (int i = 0; i < 20000; ++i) nested += std::string(i ? "," : "") + R"({"i64":)" + std::to_string(i) + R"(,"raw":[{"i64":0},{"i64":1}]})";
  nested += "]";
  struct Case {
    std::string text;
    bool in_pieces;
  };
  const Case cases[] = {
      {many_elements(30000), true},
      {testsupport::game_data_text("skins.pt_BR.2023.json"), true},
      {nested, false},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    text.reserve(text.size() + kReadPadding);
    const auto whole = parse_value(text);
    ASSERT_TRUE(whole);
    for (const std::size_t step : {std::size_t{1000}, std::size_t{65536}, text.size()}) {
      SCOPED_TRACE(text.substr(0, 30) + " in steps of " + std::to_string(step));
      RawParts parts;
      detail::PieceStream stream(parts.slots);
      arrive(stream, text, step);
      ASSERT_EQ(stream.finish(text), c.in_pieces);
      // All three begin as cuttable texts do, whether or not their pieces then read.
      EXPECT_TRUE(stream.cut());
      if (!c.in_pieces) continue;
      // Parts reserved beyond the pieces stay empty.
      std::erase_if(parts.values, [](const nlohmann::json& v) { return v.is_null(); });
      EXPECT_EQ(joined(parts.values), *whole);
    }
  }
}

TEST(JsonReaderWhileArriving, WhatIsLeftWhenTheLastByteIsInIsSharedAmongTheReaders) {
  // Shorter than one piece: nothing could be read before the end.
  std::string text = many_elements(3500);
  ASSERT_LT(text.size(), detail::kPieceBytes);
  text.reserve(text.size() + kReadPadding);
  RawParts parts;
  detail::PieceStream stream(parts.slots);
  arrive(stream, text, text.size());
  ASSERT_TRUE(stream.finish(text));
  std::erase_if(parts.values, [](const nlohmann::json& v) { return v.is_null(); });
  EXPECT_GE(parts.values.size(), 4u);
  EXPECT_EQ(joined(parts.values), *parse_value(text));
}

TEST(JsonReaderWhileArriving, PiecesStillQueuedWhenTheLastByteIsInAreReadByTheFinishingThread) {
  // Every reader thread is held until the stream has finished (or given up): its pieces queue.
  auto& pool = ReaderPool::shared();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch holding(static_cast<std::ptrdiff_t>(pool.threads()));
  for (std::size_t i = 0; i < pool.threads(); ++i) {
    pool.post(Job([&holding, released] {
      holding.count_down();
      released.wait();
    }));
  }
  holding.wait();

  std::string text = many_elements(30000);
  ASSERT_GT(text.size(), 2 * detail::kPieceBytes);
  text.reserve(text.size() + kReadPadding);
  RawParts parts;
  auto finished = std::async(std::launch::async, [&] {
    detail::PieceStream stream(parts.slots);
    arrive(stream, text, 65536);
    return stream.cut() && stream.finish(text);
  });
  const bool in_time = finished.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
  release.set_value();
  finished.wait();
  ASSERT_TRUE(in_time) << "the stream waited for busy reader threads instead of reading";
  ASSERT_TRUE(finished.get());
  std::erase_if(parts.values, [](const nlohmann::json& v) { return v.is_null(); });
  EXPECT_EQ(joined(parts.values), *parse_value(text));
}

TEST(JsonReaderWhileArriving, ATextThatDidNotComeOrMovedIsNotReadInPieces) {
  std::string text = many_elements(30000);
  text.reserve(text.size() + kReadPadding);
  RawParts raw;
  const detail::ParallelParts& parts = raw.slots;
  {
    detail::PieceStream stream(parts);
    EXPECT_FALSE(stream.finish(text));  // never told of
    EXPECT_FALSE(stream.cut());
  }
  {
    detail::PieceStream stream(parts);
    arrive(stream, std::string_view(text).substr(0, text.size() / 2), 65536);
    EXPECT_FALSE(stream.finish(std::nullopt));  // the request failed
  }
  {
    detail::PieceStream stream(parts);
    arrive(stream, std::string_view(text).substr(0, text.size() / 2), 65536);
    stream.abandoned();
    EXPECT_FALSE(stream.finish(text));
  }
  {
    detail::PieceStream stream(parts);
    arrive(stream, text, 65536);
    const std::string moved = text;  // the same bytes elsewhere
    EXPECT_FALSE(stream.finish(moved));
  }
  {
    // Told of a shorter text than the one finished with: cut short, or not the text at all.
    detail::PieceStream stream(parts);
    arrive(stream, text, 65536);
    EXPECT_FALSE(stream.finish(std::string_view(text).substr(0, text.size() - 1)));
  }
}

TEST(JsonReaderWhileArriving, ListsAndObjectsAnswerAsTheirParallelReadings) {
  struct Identity {
    Kinds operator()(Kinds&& k) const { return std::move(k); }
  };
  const std::string list = many_elements(30000);
  const std::string cases[] = {list, list.substr(0, list.size() / 2), list + " x", list.substr(0, 300000) + "\"x\"]"};
  for (const auto& original : cases) {
    SCOPED_TRACE(original.substr(original.size() - 20));
    std::string text = original;
    text.reserve(text.size() + kReadPadding);
    ListReadWhileArriving<Kinds, false, Identity> reading{Identity{}};
    arrive(reading.watcher(), text, 65536);
    const auto streamed = reading.finish(text);
    const auto parallel = read_in_parallel<Kinds>(text, Identity{});
    ASSERT_EQ(streamed.has_value(), parallel.has_value());
    if (parallel) {
      EXPECT_EQ(*streamed, *parallel);
    } else {
      EXPECT_EQ(streamed.error(), parallel.error());
    }
  }
  std::string object = testsupport::game_data_text("skins.pt_BR.2023.json");
  object.reserve(object.size() + kReadPadding);
  for (const std::string_view text : {std::string_view(object), std::string_view(object).substr(0, object.size() - 3)}) {
    using Entries = std::vector<std::pair<std::string, nlohmann::json>>;
    Entries streamed, ordinary;
    ObjectEntriesReadWhileArriving<nlohmann::json> reading;
    arrive(reading.watcher(), text, 65536);
    const auto streamed_read = reading.finish(Text(text), [&](std::string&& k, nlohmann::json&& v) { streamed.emplace_back(k, v); });
    const auto ordinary_read = read_object_entries<nlohmann::json>(text, [&](std::string&& k, nlohmann::json&& v) { ordinary.emplace_back(k, v); });
    ASSERT_EQ(streamed_read.has_value(), ordinary_read.has_value());
    if (ordinary_read) {
      EXPECT_EQ(streamed, ordinary);
    } else {
      EXPECT_EQ(streamed_read.error(), ordinary_read.error());
    }
  }
}

// Large objects of objects: entries in document order (repeated names included), and errors, as
// the ordinary reading gives them.
TEST(JsonReaderInParallel, ObjectEntriesAsTheOrdinaryReadingGivesThem) {
  // Compact, so that only the text tells where a cut may go: in `large` every "}," before a name
  // ends a member; in `nested` most lie inside a member.
  std::string large = "{", nested = "{";
  for (std::size_t i = 0; i < 30000; ++i) {
    const std::string name = "\"" + std::to_string(i % 25000) + R"(":{"i64":)" + std::to_string(i);
    if (i) large += ",", nested += ",";
    large += name + R"(,"text":"},\"k\":{","raw":{"z":-0,"n":[0,-0]}})";
    nested += name + R"(,"raw":{"z":-0,"n":[0,-0]},"text":"},\"k\":{"})";
  }
  large += "}", nested += "}";
  const std::string cases[] = {
      large,
      nested,
      large.substr(0, large.size() - 1),                           // cut short
      large + " x",                                                // trailing text
      large.substr(0, 600000) + R"("u8":300},"9":{"i64":1}})",     // a member that does not read
  };
  using Entries = std::vector<std::pair<std::string, Kinds>>;
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(text.size() - 40));
    Entries ordinary, parallel;
    const auto ordinary_read = read_object_entries<Kinds>(text, [&](std::string&& k, Kinds&& v) { ordinary.emplace_back(k, v); });
    const auto parallel_read =
        read_object_entries_in_parallel<Kinds>(text, [&](std::string&& k, Kinds&& v) { parallel.emplace_back(k, v); });
    ASSERT_EQ(parallel_read.has_value(), ordinary_read.has_value());
    if (!ordinary_read) {
      EXPECT_EQ(parallel_read.error(), ordinary_read.error());
      continue;
    }
    ASSERT_EQ(parallel.size(), 30000u);
    EXPECT_EQ(parallel, ordinary);
    for (std::size_t i = 0; i < parallel.size(); ++i) {
      ASSERT_EQ(parallel[i].second.raw.dump(), ordinary[i].second.raw.dump()) << i;
      ASSERT_FALSE(parallel[i].second.raw["z"].is_number_unsigned()) << i;
    }
  }
}

}  // namespace
}  // namespace lcu::json

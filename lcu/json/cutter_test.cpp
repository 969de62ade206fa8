#include "lcu/json/cutter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "lcu/json/reader_test_support.hpp"
#include "testsupport/game_data_file.hpp"

namespace lcu::json {
namespace {

using namespace reader_test_support;

// Each piece read as an untyped value; nothing when the text was not read in pieces.
std::optional<std::vector<nlohmann::json>> pieces_of(std::string_view text, std::size_t piece_bytes) {
  RawParts parts;
  if (!detail::run_fast_pieces(text, parts.slots, piece_bytes)) return std::nullopt;
  return std::move(parts.values);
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

TEST(JsonReaderPieces, TextsThatDoNotReadAreNotReadInPieces) {
  const std::string cases[] = {
      R"([{"a":1},{"a":2},{"a":3}] [])",                                                      // trailing text
      R"([{"a":1},{"a":2},{"a":3},])",                                                        // trailing comma
      R"([{"a":1},{"a":2},{"a":1e999}])",                                                     // out of range
      "[{\"a\":1},{\"a\":\"\xff\"},{\"a\":3}]",                                               // not UTF-8
      R"([{"a":1},{"a":2}},{"a":3}])",                                                        // a brace too many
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

}  // namespace
}  // namespace lcu::json

// The compact value keeps what a nlohmann tree keeps of a text and writes it as the tree's
// dump(2) does: members sorted by name, the last of a repeated name, numbers of their kind,
// strings with nlohmann's escapes; renamed keys sort again and collide as a rebuilt tree's do.
#include "lcu/json/packed_value.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lcu/json/reader.hpp"

namespace lcu::json {
namespace {

std::string packed_nested(int depth, std::string_view inside) {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(inside) +
         std::string(static_cast<std::size_t>(depth), ']');
}

// An object of `count` members named in descending order, every name twice: the first time
// with the value "first", the second with its index.
std::string packed_many_members(int count) {
  std::string text = "{";
  for (int round = 0; round < 2; ++round) {
    for (int i = count; i-- > 0;) {
      if (text.size() > 1) text += ',';
      text += "\"k" + std::to_string(i) + "\":" + (round == 0 ? std::string("\"first\"") : std::to_string(i));
    }
  }
  return text + "}";
}

TEST(PackedJson, ReadsAndWritesWhatTheTreeReadsAndWrites) {
  const std::vector<std::string> texts = {
      "null",
      "true",
      "\"\"",
      "[]",
      "{}",
      " {\"b\": 1, \"a\": 2, \"b\": 3} ",
      R"({"b":[1,{"z":null,"a":"\u00e9/\u0001\"\\\n"}],"a":{},"c":[],"D":1.5e300,"e":-7,"f":0.1,)"
      R"("g":18446744073709551615,"h":true,"i":false})",
      // Each number kind at the edges of a word: 2^60 - 1, 2^60, their negatives, the extremes.
      "[0,-0,1,-1,1152921504606846975,1152921504606846976,-1152921504606846975,-1152921504606846976,"
      "9223372036854775807,-9223372036854775808,18446744073709551615,18446744073709551616,1e3,1.0,-0.0,"
      "2.5e-8,123456789012345678901234567890]",
      R"({"":1,"a":{"":[{"y":1,"x":2,"y":3}]},"\u0000":2,"\u00ff":3,"~":4,"A":5})",
      R"(["\ud83d\ude00","tab\there","\u007f","\/"])",
      packed_nested(kMaxDepth - 2, "{\"k\":[],\"j\":\"v\"}"),
      packed_nested(kMaxDepth, "1"),
      packed_many_members(40),
      packed_many_members(3),
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 120));
    const auto tree = parse_value(text);
    ASSERT_TRUE(tree) << tree.error().message;
    const auto packed = parse_packed(text);
    ASSERT_TRUE(packed) << packed.error().message;
    EXPECT_EQ(pretty_text(*packed), tree->dump(2));
    const nlohmann::json back = to_nlohmann(*packed, packed->root());
    EXPECT_EQ(back, *tree);
    EXPECT_EQ(back.dump(), tree->dump());  // the same number kinds
  }
}

TEST(PackedJson, RefusesWhatTheTreeRefusesWithTheSameError) {
  const std::vector<std::string> texts = {
      "", "[1,2", "{\"a\":1}}", "{\"a\" 1}", "\xEF\xBB\xBF{}", "[\"\xC3\"]", "1E400", packed_nested(kMaxDepth + 1, "")};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const auto tree = parse_value(text);
    const auto packed = parse_packed(text);
    ASSERT_FALSE(tree);
    ASSERT_FALSE(packed);
    EXPECT_EQ(packed.error(), tree.error());
  }
}

TEST(PackedJson, ALargeTextIsReadAsItGoesWithTheSameResult) {
  // Past the size that simdjson reads: objects whose members come unsorted and repeated.
  std::string text = "[";
  for (int i = 0; text.size() <= kPackedFastReadBytes; ++i) {
    if (i > 0) text += ',';
    text += R"({"n":)" + std::to_string(i) + R"(,"id":-)" + std::to_string(i) + R"(,"n":"again","f":0.5,"t":[true]})";
  }
  text += ",\"end\"]";
  const auto tree = parse_value(text);
  const auto packed = parse_packed(text);
  ASSERT_TRUE(tree);
  ASSERT_TRUE(packed);
  EXPECT_TRUE(pretty_text(*packed) == tree->dump(2));
  text.back() = '}';
  ASSERT_FALSE(parse_value(text));
  const auto broken = parse_packed(text);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), parse_value(text).error());
}

TEST(PackedJson, RenamedKeysSortAgainAndTheLaterOriginalKeyWinsACollision) {
  auto packed = parse_packed(R"({"b":{"x":1},"a2":2,"a1":1,"c":3,"zz":[4]})");
  ASSERT_TRUE(packed);
  nlohmann::json tree = to_nlohmann(*packed, packed->root());
  // "a1" and "a2" both become "m"; "zz" becomes "0".
  const auto rename = [](std::string_view key) -> std::optional<std::string> {
    if (key.starts_with("a")) return std::string("m");
    if (key == "zz") return std::string("0");
    return std::nullopt;
  };
  packed->rename_keys(packed->root(), rename);
  nlohmann::json renamed = nlohmann::json::object();
  for (auto& [key, member] : tree.items()) renamed[rename(key).value_or(key)] = member;
  EXPECT_EQ(pretty_text(*packed), renamed.dump(2));
  EXPECT_EQ(to_nlohmann(*packed, packed->root()), (nlohmann::json{{"0", {4}}, {"b", {{"x", 1}}}, {"c", 3}, {"m", 2}}));
  EXPECT_EQ(PackedJson::size(packed->root()), 4u);
  // A key made no longer UTF-8: refused with the tree's own message, as the tree would refuse it.
  EXPECT_FALSE(ill_formed_text_error(*packed));
  packed->rename_keys(packed->children(packed->root())[3], [](std::string_view) { return std::string("\xC3("); });
  const auto error = ill_formed_text_error(*packed);
  ASSERT_TRUE(error);
  renamed["b"] = {{"\xC3(", 1}};
  try {
    (void)renamed.dump(2);
    ADD_FAILURE() << "the tree wrote text that is not UTF-8";
  } catch (const nlohmann::json::exception& e) {
    EXPECT_EQ(*error, e.what());
  }
}

TEST(PackedJson, IsWrittenInPiecesAndStopsAtTheFirstFailedPiece) {
  std::string text = "{\"items\":[";
  for (int i = 0; i < 100000; ++i) text += (i > 0 ? ",\"" : "\"") + std::to_string(i) + "\"";
  text += "]}";
  const auto packed = parse_packed(text);
  ASSERT_TRUE(packed);
  std::vector<std::size_t> pieces;
  std::string joined;
  ASSERT_TRUE(write_pretty(*packed, [&](std::string_view piece) -> Result<void, std::string> {
    pieces.push_back(piece.size());
    joined.append(piece);
    return {};
  }));
  EXPECT_EQ(joined, pretty_text(*packed));
  ASSERT_GE(pieces.size(), 2u);
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_GE(pieces[i], std::size_t{1} << 20);

  int calls = 0;
  const auto failed = write_pretty(*packed, [&](std::string_view) -> Result<void, std::string> {
    ++calls;
    return fail(std::string("disk full"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "disk full");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace lcu::json

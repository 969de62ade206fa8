/*
 * Checks that every element lands in exactly one piece and in order for every piece count from 2
 * to 6. Also checks that anything but a plain container of two or more non-empty elements is left
 * whole.
 */
#include "lcu/util/json_split.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace lcu::json {
namespace {

TEST(JsonSplit, PiecesHoldEveryElementOnceInOrder) {
  // Commas, brackets and an escaped quote inside strings or nested containers must not be taken as
  // top-level cuts.
  const std::string text = R"( [ {"a":"x,]}\"y"}, [1,[2,3]] ,"s,t", 4 , {"b":{"c":[5]}} ] )";
  for (std::size_t parts = 2; parts <= 6; ++parts) {
    SCOPED_TRACE(parts);
    const auto pieces = split_top_level(text, parts);
    ASSERT_TRUE(pieces);
    EXPECT_LE(pieces->size(), parts);
    nlohmann::json joined = nlohmann::json::array();
    for (const auto& p : *pieces) {
      for (auto& e : nlohmann::json::parse(p)) joined.push_back(e);
    }
    EXPECT_EQ(joined, nlohmann::json::parse(text));
  }
  const auto members = split_top_level(R"({"a":1,"b":{"x":[1,2]},"a":3})", 3);
  ASSERT_TRUE(members);
  ASSERT_GE(members->size(), 2u);
  // Object members keep their order, the duplicate key "a" included: the first piece opens with
  // the first member and the last piece ends with the last.
  EXPECT_EQ(members->front().substr(0, 7), R"({"a":1,)");
  EXPECT_TRUE(members->back().ends_with(R"("a":3})"));
}

TEST(JsonSplit, AnythingButAPlainContainerIsLeftWhole) {
  for (const char* text : {"", "   ", "[]", "[1]", "{}", "5", "\"a,b\"", "[1,2] x", "[1,2]]", "[1,2", "[1,,2]", "[,1]",
                           "[1,2,]", "{\"a\":1,}", "[1,2}", "\xEF\xBB\xBF[1,2]", "[\"a,b]"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(split_top_level(text, 4));
  }
  EXPECT_FALSE(split_top_level("[1,2,3]", 1));
}

}  // namespace
}  // namespace lcu::json

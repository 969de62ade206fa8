#include "lcu/json/parallel.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "lcu/json/parallel_reader.hpp"
#include "lcu/json/reader_test_support.hpp"

namespace lcu::json {
namespace {

using namespace reader_test_support;

TEST(JsonReaderInParallel, ReadsAndConvertsWhatTheOrdinaryReadingDoes) {
  for (const std::size_t count :
       {std::size_t{1}, std::size_t{1023}, std::size_t{1025}, std::size_t{5000}, std::size_t{30000}}) {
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
      "[]",
      "{}",
      "7",
      R"({"i64": 1})",
      many_elements(3000).substr(1),          // no opening bracket: trailing text
      many_elements(3000) + " x",             // trailing text after a large list
      many_elements(3000).substr(0, 200000),  // cut short
      "[" + nested_arrays(127) + "]",         // too deep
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
      "{}",
      "7",
      R"({"i64": 7})",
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
      large.substr(0, large.size() - 1),                        // cut short
      large + " x",                                             // trailing text
      large.substr(0, 600000) + R"("u8":300},"9":{"i64":1}})",  // a member that does not read
  };
  using Entries = std::vector<std::pair<std::string, Kinds>>;
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(text.size() - 40));
    Entries ordinary, parallel;
    const auto ordinary_read =
        read_object_entries<Kinds>(text, [&](std::string&& k, Kinds&& v) { ordinary.emplace_back(k, v); });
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

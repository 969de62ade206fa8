/*
 * Tests the tolerant list, which reads a JSON array, leaves out each element that does not read as
 * its element type and keeps the rest. Each result is compared with reading the parsed array
 * element by element. Faults of the text itself, such as syntax, trailing text, a NUL, a byte
 * order mark or too much depth, still fail the whole read with the same error as parsing the whole
 * text. Further tests put lists inside object entries and inside list elements, on both the full
 * reader and the reference route.
 */
#include "lcu/json/reader.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "lcu/json/reader_test_support.hpp"

namespace lcu::json {
namespace {

using namespace reader_test_support;

// What reading each element of the parsed value on its own gives: the tolerant list must match.
std::vector<Chroma> elementwise_from_tree(std::string_view text, bool objects_only) {
  std::vector<Chroma> out;
  auto tree = parse_value(text);
  // A text that does not parse or is not an array gives an empty list, matching the cases where an
  // object or a scalar gives nothing.
  if (!tree || !tree->is_array()) return out;
  for (const auto& element : *tree) {
    // Without objects_only every element is tried: an array may read positionally, while scalars
    // such as 5 or null fail read_value and are left out.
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
       R"([{"id":1,"colors":["a",{"x":[[2]]}],"name":"n"},{"id":2}])",
       false,
       {2}},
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
    // Both list types are mapped to their items so one comparison serves both; the `true` form
    // leaves out arrays that would otherwise read positionally.
    const auto list = c.objects_only ? read<TolerantList<Chroma, true>>(c.text).map([](auto l) { return l.items; })
                                     : read<TolerantList<Chroma>>(c.text).map([](auto l) { return l.items; });
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ(chroma_ids(*list), c.ids);
    EXPECT_EQ(*list, elementwise_from_tree(c.text, c.objects_only));
  }
}

TEST(JsonReaderTolerantList, TextFaultsStillFailTheWholeRead) {
  // Depth counts the outer array and the element object: 127 nested arrays inside an element make
  // 129 levels and fail even when the element is left out, 125 make 127 and read, and deep_element
  // reaches 128.
  const std::string deep_in_bad = R"([{"id":"x","skip":)" + nested_arrays(127) + "},{\"id\":1}]";
  const std::string deep_in_good = R"([{"id":2,"skip":)" + nested_arrays(127) + "}]";
  const std::string deep_element = "[{\"id\":1}," + nested_arrays(127) + "]";
  const std::string just_deep_enough = R"([{"id":"x","skip":)" + nested_arrays(125) + "},{\"id\":1}]";
  const std::string cases[] = {
      R"([{"id":"x"},{"id":1,]])",     // syntax error after a skipped element
      R"([{"id":1},{"id":"x" "y"}])",  // syntax error inside a skipped element
      R"([{"id":1}] x)",               // trailing text
      R"([{"id":1}])" + std::string(1, '\0') + "x",
      "\xEF\xBB\xBF[]",
      deep_in_bad,
      deep_in_good,
      deep_element,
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
  // Entries come in text order, the repeated key "b" once per occurrence; values that are not
  // arrays ("a": 5, "c": an object) give empty lists instead of failing.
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

// A record whose member is itself a tolerant list, read as an element of a tolerant list.
struct Holder {
  std::int64_t id = 0;
  TolerantList<Chroma> chromas;
  friend bool operator==(const Holder& a, const Holder& b) {
    return a.id == b.id && a.chromas.items == b.chromas.items;
  }
};
// Registers Holder's two fields so it reads as a record; an element whose id does not read is left
// out whole, as the second element below is.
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
  // The unary + turns each lambda into a function pointer so both fit in one initializer list; the
  // full reader and the reference route must give the same four items.
  for (const auto& read_it : {+[](std::string_view t) { return read<TolerantList<Holder, true>>(t); },
                              +[](std::string_view t) { return read_reference<TolerantList<Holder, true>>(t); }}) {
    const auto list = read_it(text);
    ASSERT_TRUE(list) << list.error().message;
    // An inner failure costs the inner element; an outer one costs the outer element, which is
    // read again by value (a repeated member then keeps its last value, inner failures still drop).
    ASSERT_EQ(list->items.size(), 4u);
    EXPECT_EQ(list->items[0].id, 1);
    EXPECT_EQ(chroma_ids(list->items[0].chromas.items), (std::vector<std::int64_t>{11, 12}));
    // The second element fails on "bad" and is left out, so item 1 is the third, whose repeated id
    // keeps 32 and whose scalar 7 is dropped.
    EXPECT_EQ(list->items[1].id, 3);
    EXPECT_EQ(chroma_ids(list->items[1].chromas.items), (std::vector<std::int64_t>{32}));
    EXPECT_EQ(list->items[2].id, 5);
    EXPECT_EQ(chroma_ids(list->items[2].chromas.items), (std::vector<std::int64_t>{41}));
    // The fifth element has no id, so only its chromas are checked: the repeated member keeps its
    // last list, giving 62.
    EXPECT_EQ(chroma_ids(list->items[3].chromas.items), (std::vector<std::int64_t>{62}));
  }
}
}  // namespace
}  // namespace lcu::json

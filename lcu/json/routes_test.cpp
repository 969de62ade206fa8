/*
 * Checks that the two tokenizers feeding the engine agree. On each edge case simdjson either reads
 * the text or declines it. The full reader (parse_value) and the nlohmann SAX route alone
 * (read_reference) must then give the same value with the same number kinds, or the same error at
 * the same position. Minus zero keeps a signed kind in untyped members, and a text with spare
 * capacity behind it reads the same as a copy.
 */
#include "lcu/json/routes.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "lcu/json/reader_test_support.hpp"

namespace lcu::json {
namespace {

using namespace reader_test_support;

// Runs only the simdjson route into a default T and throws the value away: only whether simdjson
// read the text matters here, and a false result leaves its output to be dropped anyway.
template <class T>
bool simdjson_reads(std::string_view text) {
  T out{};
  return detail::run_text_fast(text, {detail::Kind<T>::consume, &out});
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
  // The kinds string has one letter per element, as the first case traces: -0 is 'i', 0 is 'u',
  // -0.0, 1.0, 1E3 and 0.5e1 are all 'f', 18446744073709551615 stays 'u' and -9223372036854775808
  // 'i', giving "iuffffuiu".
  const Case cases[] = {
      {"integers keep nlohmann's kinds",
       "[-0, 0, -0.0, 1.0, 1E3, 0.5e1, 18446744073709551615, -9223372036854775808, 9223372036854775807]", true,
       "[0,0,-0.0,1.0,1000.0,5.0,18446744073709551615,-9223372036854775808,9223372036854775807]", "iuffffuiu"},
      {"a minus zero is told apart from zeros in strings", R"(["-0", "a:-0", "\"-0", 0, [-0], -0])", true,
       R"(["-0","a:-0","\"-0",0,[0],0])", "sssuoi"},
      {"integers beyond 64 bits become doubles",
       "[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]", false,
       "[1.8446744073709552e+19,-9.223372036854776e+18,1.2345678901234568e+29]", "fff"},
      {"a double too small is zero", "[1e-400, -1e-400]", true, "[0.0,-0.0]", "ff"},
      {"a double too large fails", "[1e400]", false,
       "[json.exception.out_of_range.406] number overflow parsing '1e400' at line 1 column 6", ""},
      {"escapes", R"(["a\u0000b", "\ud83d\ude00\u00e9\/"])", true, "[\"a\\u0000b\",\"\xF0\x9F\x98\x80\xC3\xA9/\"]",
       "ss"},
      {"a lone high surrogate fails", R"(["\ud800x"])", false,
       "syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: '\"\\ud800x' at line 1 column 9",
       ""},
      {"a lone low surrogate fails", R"(["\udc00"])", false,
       "syntax error while parsing value - invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: '\"\\udc00' at line 1 column 8",
       ""},
      {"invalid UTF-8 fails", "[\"\xC3\"]", false,
       "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xC3\"' at line 1 column 4",
       ""},
      {"a NUL after the value fails", std::string("[]\0", 3), false, "trailing characters at line 1 column 3", ""},
      {"a NUL in a string fails", std::string("[\"\0\"]", 5), false,
       "syntax error while parsing value - invalid string: control character U+0000 (NUL) must be escaped to \\u0000; last read: '\"<U+0000>' at line 1 column 3",
       ""},
      {"a byte order mark fails", "\xEF\xBB\xBF[]", false, "expected value, found a byte order mark at line 1 column 1",
       ""},
      {"127 levels read", deep, true, deep, "o"},
      {"128 levels fail", nested_arrays(128), false, "recursion limit exceeded at line 1 column 128", ""},
      {"a trailing comma fails", "[1,]", false,
       "syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal at line 1 column 4", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // simdjson declining a text is not a failure of the read: integers beyond 64 bits are declined
    // here yet still read as doubles through the reference.
    EXPECT_EQ(simdjson_reads<nlohmann::json>(c.text), c.simdjson);
    const auto value = parse_value(c.text);
    const auto reference = read_reference<nlohmann::json>(c.text);
    ASSERT_EQ(value.has_value(), reference.has_value());
    if (!value) {
      // JsonError equality covers message and position, so both routes must place the error alike;
      // the NUL after "[]" sits at index 2 and is reported one past it, at column 3.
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
  const auto after_unnamed =
      read<Kinds>(R"({"other": -0, "more": [0, {"a": [-0, 0]}], "raw": [0, -0, 0], "tail": -0})");
  ASSERT_TRUE(after_unnamed) << after_unnamed.error().message;
  EXPECT_EQ(kinds(after_unnamed->raw), "uiu");

  // A failed element is read again from the parsed document; its zeros keep their kinds there.
  const auto list =
      read<TolerantList<Kinds>>(R"([{"raw": 0, "i64": "x"}, {"raw": [0, -0], "i64": 1, "i64": 2}, {"raw": -0}])");
  // The first element fails on its string i64 and is left out, so item 0 is the second element,
  // whose repeated i64 keeps its last value 2.
  ASSERT_TRUE(list);
  ASSERT_EQ(list->items.size(), 2u);
  EXPECT_EQ(list->items[0].i64, 2);
  EXPECT_EQ(kinds(list->items[0].raw), "ui");
  EXPECT_FALSE(list->items[1].raw.is_number_unsigned());
}

// Reserving room behind the text must not change the result: the in-place read and the read of a
// copy give equal records and the same kinds.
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

}  // namespace
}  // namespace lcu::json

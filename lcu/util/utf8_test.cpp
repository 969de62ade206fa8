#include "lcu/util/utf8.hpp"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <set>
#include <vector>

namespace lcu::utf8 {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

std::string times(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Utf8Repair, OneReplacementPerMaximalSubpart) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // é € 😀
      // The example of the Unicode standard (U+FFFD substitution of maximal subparts).
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"},
      {"\xC0\xAF", times(kFffd, 2)},          // overlong lead bytes never start a sequence
      {"\xE0\x80\xAF", times(kFffd, 3)},      // overlong 3-byte: E0 needs A0..BF next
      {"\xED\xA0\x80", times(kFffd, 3)},      // surrogate U+D800
      {"\xF4\x90\x80\x80", times(kFffd, 4)},  // above U+10FFFF
      {"\xF5\x80", times(kFffd, 2)},
      {"\xFF", kFffd},
      {"\xF0\x9F\x98", kFffd},  // truncated 4-byte sequence at the end: one
      {"\xE2\x82"
       "A",
       kFffd + "A"},  // truncated 3-byte sequence before ASCII
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", kFffd + "\xF0\x9F\x98\x80"},
      {"a\x80\x80\x80z", "a" + times(kFffd, 3) + "z"},  // lone continuation bytes: one each
      {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(repair(c.input), c.expected) << "input bytes: " << c.input.size();
    EXPECT_EQ(is_valid(c.input), c.input == c.expected);
    EXPECT_EQ(decode(c.input).has_value(), c.input == c.expected);
  }
}

// ICU's converter follows the same maximal-subpart practice: an independent implementation to
// compare against on random byte soup biased towards UTF-8 lead and continuation bytes.
TEST(Utf8Repair, AgreesWithIcuOnRandomBytes) {
  std::mt19937 rng(12345);
  const unsigned char interesting[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF,
                                       0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF, 0x00};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const int len = static_cast<int>(rng() % 9);
    for (int i = 0; i < len; ++i) bytes.push_back(static_cast<char>(interesting[rng() % sizeof interesting]));

    std::vector<UChar> utf16(bytes.size() * 2 + 4);
    int32_t utf16_len = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_len, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::string icu(static_cast<std::size_t>(utf16_len) * 3 + 4, '\0');
    int32_t icu_len = 0;
    u_strToUTF8(icu.data(), static_cast<int32_t>(icu.size()), &icu_len, utf16.data(), utf16_len, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    icu.resize(static_cast<std::size_t>(icu_len));

    const std::string ours = repair(bytes);
    ASSERT_EQ(ours, icu) << "round " << round;
    ASSERT_TRUE(is_valid(ours));
    ASSERT_EQ(count_code_points(bytes), count_code_points(ours));
  }
}

TEST(Utf8Decode, CodePointsAndEncodeRoundTrip) {
  EXPECT_EQ(decode("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), std::u32string(U"a\u00E9\u20AC\U0001F600"));
  EXPECT_EQ(encode(U"a\u00E9\u20AC\U0001F600\U0010FFFF"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
  std::string out;
  append(out, 0xD800);    // surrogate
  append(out, 0x110000);  // beyond Unicode
  EXPECT_EQ(out, kFffd + kFffd);
}

TEST(Utf8WhiteSpace, ExactlyTheTwentyFiveCodePoints) {
  const std::set<char32_t> expected = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                       0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                       0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  ASSERT_EQ(expected.size(), 25u);
  std::set<char32_t> found;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (is_white_space(cp)) found.insert(cp);
  }
  EXPECT_EQ(found, expected);
  // Look-alikes that are not White_Space (some are "whitespace" to other definitions).
  for (char32_t cp : {0x1C, 0x1D, 0x1E, 0x1F, 0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF, 0x180E, 0xAD, 0x00}) {
    EXPECT_FALSE(is_white_space(cp)) << std::hex << static_cast<unsigned>(cp);
  }
  EXPECT_FALSE(is_white_space(0x110000));
}

TEST(Utf8Trim, RemovesWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n", ""},
      {"\xC2\xA0x y\xE3\x80\x80", "x y"},            // NBSP and ideographic space go, inner space stays
      {"\xC2\x85lockfile\xE2\x80\xA8", "lockfile"},  // NEL, LINE SEPARATOR
      {"\x0B\x0C"
       "a"
       "\x0B\x0C",
       "a"},                                                       // VT, FF
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // ZERO WIDTH SPACE is not White_Space
      {"\xEF\xBB\xBF"
       "x",
       "\xEF\xBB\xBF"
       "x"},  // BOM is not White_Space
      {"\x1Fx\x1F", "\x1Fx\x1F"},
      {" x \xFF ", "x \xFF"},  // an ill-formed byte stops the trimming
      {"\xA0 x", "\xA0 x"},    // a lone A0 byte is not U+00A0
      {"x \xC2", "x \xC2"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.input), c.expected) << c.input;
}

TEST(Utf8CodePoints, CountAndCutNeverSplitASequence) {
  const std::string text = "ab\xE2\x82\xAC\xF0\x9F\x98\x80";  // a b € 😀
  EXPECT_EQ(count_code_points(text), 4u);
  EXPECT_EQ(first_code_points(text, 0), "");
  EXPECT_EQ(first_code_points(text, 2), "ab");
  EXPECT_EQ(first_code_points(text, 3), "ab\xE2\x82\xAC");
  EXPECT_EQ(first_code_points(text, 4), text);
  EXPECT_EQ(first_code_points(text, 99), text);

  const std::string six_hundred = times("\xC3\xA9", 600);  // 600 two-byte characters
  EXPECT_EQ(first_code_points(six_hundred, 500).size(), 1000u);

  // Ill-formed parts count like the U+FFFD that replaces them.
  EXPECT_EQ(count_code_points("a\xE1\x80"
                              "b\xFF"),
            4u);
  EXPECT_EQ(first_code_points("a\xE1\x80"
                              "b",
                              2),
            "a\xE1\x80");
}

}  // namespace
}  // namespace lcu::utf8

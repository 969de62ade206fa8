/*
 * Table-tests the strict parsers at the type boundaries and against text that is almost a number,
 * and checks decimal_text at the 64-bit extremes.
 */
#include "lcu/util/decimal.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace lcu {
namespace {

TEST(Decimal, PortsAndPids) {
  // Both expectations use uint64, so one optional type compares the results of both parsers.
  struct Case {
    std::string text;
    std::optional<std::uint64_t> u16;  // expected parse_u16 (as u64 for one table)
    std::optional<std::uint64_t> u32;
  };
  // The rows cover each limit and one past it, leading zeros and signs, whitespace, other bases
  // and separators, non-ASCII digits and an embedded NUL. "-0" is refused here, though parse_i64
  // accepts it.
  const std::vector<Case> cases = {
      {"0", 0, 0},
      {"+0", 0, 0},
      {"00080", 80, 80},
      {"+00080", 80, 80},
      {"65535", 65535, 65535},
      {"65536", std::nullopt, 65536},
      {"0000000000000065535", 65535, 65535},  // leading zeros never overflow
      {"4294967295", std::nullopt, 4294967295u},
      {"4294967296", std::nullopt, std::nullopt},
      {"99999999999999999999999", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {"-0", std::nullopt, std::nullopt},
      {"++1", std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"1\n", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"1_000", std::nullopt, std::nullopt},
      {"1.0", std::nullopt, std::nullopt},
      {"\xD9\xA1", std::nullopt, std::nullopt},      // ARABIC-INDIC DIGIT ONE
      {"\xEF\xBC\x91", std::nullopt, std::nullopt},  // FULLWIDTH DIGIT ONE
      {std::string("1\0", 2), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto u16 = parse_u16(c.text);
    const auto u32 = parse_u32(c.text);
    // Widening the narrow result lets parse_u16's 65535 equal the table's 65535. The quotes in the
    // message show any stray whitespace.
    EXPECT_EQ(u16 ? std::optional<std::uint64_t>(*u16) : std::nullopt, c.u16) << '"' << c.text << '"';
    EXPECT_EQ(u32 ? std::optional<std::uint64_t>(*u32) : std::nullopt, c.u32) << '"' << c.text << '"';
  }
}

TEST(Decimal, SixtyFourBitBounds) {
  EXPECT_EQ(parse_u64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parse_u64("18446744073709551616"), std::nullopt);
  EXPECT_EQ(parse_u64("-1"), std::nullopt);

  struct Case {
    std::string text;
    std::optional<std::int64_t> expected;
  };
  // The signed bound is asymmetric: 9223372036854775808 is refused as a positive number but
  // accepted after "-" as INT64_MIN.
  const std::vector<Case> cases = {
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"+9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"-9223372036854775809", std::nullopt},
      {"-0", 0},
      {"-00042", -42},
      {"-", std::nullopt},
      {"--1", std::nullopt},
      {"-+1", std::nullopt},
      {"", std::nullopt},
      {" -1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_i64(c.text), c.expected) << c.text;
}

TEST(Decimal, TextOfNumbers) {
  EXPECT_EQ(decimal_text(std::int64_t{0}), "0");
  EXPECT_EQ(decimal_text(std::int64_t{-5}), "-5");
  // INT64_MIN has no positive counterpart, so its text is the one worth checking.
  EXPECT_EQ(decimal_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(decimal_text(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}

}  // namespace
}  // namespace lcu

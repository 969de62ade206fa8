/*
 * Checks the RFC 3339 parser and the UTC formatters against fixed tables, against gmtime_r over
 * random instants, and at the clock's first and last instants. Expected instants are written as
 * UTC seconds since the epoch plus nanoseconds and built with at().
 */
#include "lcu/util/time_text.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <vector>

namespace lcu {
namespace {

using namespace std::chrono;

// Multiplies in 128 bits so seconds near the clock's ends do not overflow before nanos are added;
// the sum must still fit the 64-bit count.
SysTime at(std::int64_t seconds, std::int64_t nanos = 0) {
  return SysTime(nanoseconds(static_cast<std::int64_t>(static_cast<__int128>(seconds) * 1'000'000'000 + nanos)));
}

// floor rather than a cast, so an instant before the epoch maps to the earlier second.
std::int64_t seconds_of(SysTime t) { return floor<seconds>(t).time_since_epoch().count(); }

TEST(Rfc3339, ParsesOffsetsAndFractions) {
  struct Case {
    std::string text;
    std::int64_t seconds;  // expected instant (UTC seconds since the epoch) ...
    std::int64_t nanos;    // ... plus nanoseconds
  };
  // Offsets are tested by writing one instant in several zones: 07:04:56-05:30 plus 5.5 hours is
  // 12:34:56 UTC, and +11:30 puts the local date a day after the UTC date.
  const std::vector<Case> cases = {
      {"1970-01-01T00:00:00Z", 0, 0},
      {"2023-10-15T12:34:56Z", 1697373296, 0},
      {"2023-10-15t12:34:56z", 1697373296, 0},
      {"2023-10-15T14:34:56+02:00", 1697373296, 0},
      {"2023-10-15T07:04:56-05:30", 1697373296, 0},
      {"2023-10-15T12:34:56+00:00", 1697373296, 0},
      {"2023-10-15T12:34:56-00:00", 1697373296, 0},
      {"2023-10-16T00:04:56+11:30", 1697373296, 0},  // offset moves the date back a day
      {"2023-10-15T12:34:56.1Z", 1697373296, 100000000},
      {"2023-10-15T12:34:56.000000001Z", 1697373296, 1},
      {"2023-10-15T12:34:56.123456789+01:00", 1697373296 - 3600, 123456789},
      {"2024-02-29T00:00:00Z", 1709164800, 0},
      {"2000-02-29T23:59:59Z", 951868799, 0},
      {"1969-12-31T23:59:59.5Z", -1, 500000000},
      {"1677-09-21T00:12:43.145224192Z", -9223372037, 145224192},  // the clock's first nanosecond
      {"2262-04-11T23:47:16.854775807Z", 9223372036, 854775807},   // its last nanosecond
      {"2262-04-12T01:47:16.854775807+02:00", 9223372036, 854775807},
      // RFC 3339 puts no bound on the fraction: past the ninth digit it is read over, truncated,
      // never rounded up into the next second or day.
      {"2023-10-15T12:34:56.1234567890Z", 1697373296, 123456789},
      {"2023-10-15T12:34:56.0000000000Z", 1697373296, 0},
      {"2023-10-15T12:34:56.9999999999Z", 1697373296, 999999999},
      {"2023-10-15T23:59:59.99999999999999999999999999999+01:00", 1697410799, 999999999},
      {"2262-04-11T23:47:16.8547758079Z", 9223372036, 854775807},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_rfc3339(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, at(c.seconds, c.nanos)) << c.text;
  }
}

TEST(Rfc3339, RefusesMalformedTexts) {
  // Covers missing parts, wrong separators, offsets without a colon, impossible calendar values,
  // and instants one nanosecond or one second past the clock's ends.
  for (const char* text :
       {"", "2023-10-15", "2023-10-15T12:34:56", "2023-10-15 12:34:56Z", "2023-10-15T12:34:56.Z",
        "2023-10-15T12:34:56.1234567890", "2023-10-15T12:34:56+0200", "2023-10-15T12:34:56.12345678901x",
        "2023-10-15T12:34:56..1Z", "2023-10-15T12:34:56+02", "2023-10-15T12:34:56+24:00", "2023-10-15T12:34:56+02:60",
        "2023-10-15T12:34:56ZZ", "2023-10-15T12:34:56Z ", " 2023-10-15T12:34:56Z", "2023-02-29T00:00:00Z",
        "1900-02-29T00:00:00Z", "2023-04-31T00:00:00Z", "2023-13-01T00:00:00Z", "2023-00-01T00:00:00Z",
        "2023-01-00T00:00:00Z", "2023-10-15T24:00:00Z", "2023-10-15T23:60:00Z", "2023-10-15T23:59:60Z",
        "20231015T123456Z", "2023-1-15T12:34:56Z", "+2023-10-15T12:34:56Z", "2023-10-15T12:34:5xZ",
        // outside the nanosecond clock's span: refused, never wrapped around
        "0000-01-01T00:00:00Z", "9999-12-31T23:59:59Z", "1677-09-21T00:12:43.145224191Z",
        "1677-09-21T00:12:43.1452241919Z", "2262-04-11T23:47:17Z", "2262-04-11T23:47:16.854775807-00:01"}) {
    EXPECT_FALSE(parse_rfc3339(text).has_value()) << text;
  }
}

// gmtime_r is an independent calendar: random instants over the clock's whole span must agree.
TEST(Rfc3339, FormatAgreesWithGmtimeAndParsesBack) {
  // A fixed seed tests the same instants on each run, so a failure reproduces.
  std::mt19937_64 rng(7);
  // The top is one below the last whole second, so adding up to 999999999 nanoseconds stays within
  // the count; -9223372036 is the lowest whole second that does.
  std::uniform_int_distribution<std::int64_t> secs(-9223372036, 9223372035);
  for (int i = 0; i < 20000; ++i) {
    const std::int64_t s = secs(rng);
    const auto nanos = static_cast<std::int64_t>(rng() % 1000000000);
    const std::time_t tt = static_cast<std::time_t>(s);
    std::tm tm{};
    // gmtime_r supplies the independent calendar; strftime renders it in the whole-second form
    // format_rfc3339_utc writes.
    ASSERT_NE(gmtime_r(&tt, &tm), nullptr);
    char expected[64];
    std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &tm);
    const SysTime t = at(s, nanos);
    ASSERT_EQ(format_rfc3339_utc(t), expected) << s;
    // Nine fraction digits lose nothing, so parsing them back must give the very same instant.
    ASSERT_EQ(parse_rfc3339(format_rfc3339_utc(t, 9)), t) << s;
    // The reference text has no fraction, so it parses to the whole second.
    ASSERT_EQ(parse_rfc3339(expected), at(s)) << s;
  }
}

TEST(TimeText, UtcForms) {
  const SysTime t = at(1697373296, 789654321);  // 2023-10-15T12:34:56.789654321Z
  EXPECT_EQ(format_rfc3339_utc(t), "2023-10-15T12:34:56Z");
  EXPECT_EQ(format_rfc3339_utc(t, 3), "2023-10-15T12:34:56.789Z");
  EXPECT_EQ(format_rfc3339_utc(t, 9), "2023-10-15T12:34:56.789654321Z");
  EXPECT_EQ(format_compact_utc(t), "20231015-123456");
  EXPECT_EQ(format_date_utc(t), "20231015");
  EXPECT_EQ(format_hhmm_utc(t), "1234");
  // Before the epoch the second still truncates towards the past, not towards zero.
  EXPECT_EQ(format_rfc3339_utc(at(-1, 500000000), 1), "1969-12-31T23:59:59.5Z");
  EXPECT_EQ(format_compact_utc(at(0)), "19700101-000000");
  // The clock's first and last instants.
  EXPECT_EQ(format_rfc3339_utc(SysTime::min(), 9), "1677-09-21T00:12:43.145224192Z");
  EXPECT_EQ(format_rfc3339_utc(SysTime::max(), 9), "2262-04-11T23:47:16.854775807Z");
  const UtcFields f = utc_fields(t);
  EXPECT_EQ(f.year, 2023);
  EXPECT_EQ(f.nanos, 789654321u);
  // from_utc_fields inverts utc_fields down to the nanosecond.
  EXPECT_EQ(from_utc_fields(f), t);
  // 2023 is not a leap year, so Feb 29 is refused; 2024 is, so it converts.
  EXPECT_FALSE(from_utc_fields(UtcFields{2023, 2, 29, 0, 0, 0, 0}).has_value());
  EXPECT_EQ(seconds_of(*from_utc_fields(UtcFields{2024, 2, 29, 0, 0, 0, 0})), 1709164800);
}

TEST(TimeText, CompactClientTimestamps) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Only the digit pattern is checked, so out-of-range digits pass, while shorter texts or a wrong
  // byte come back unchanged.
  const std::vector<Case> cases = {
      {"20231015T123456.000Z", "2023-10-15T12:34:56Z"}, {"20231015T123456", "2023-10-15T12:34:56Z"},
      {"20231015T123456+0200", "2023-10-15T12:34:56Z"},  // the zone is dropped, as the client's text reads
      {"99999999T999999", "9999-99-99T99:99:99Z"},       // digits are not range-checked
      {"2023-10-15T12:34:56Z", "2023-10-15T12:34:56Z"}, {"20231015T12345", "20231015T12345"},  // 14 bytes: unchanged
      {"20231015 123456", "20231015 123456"},           {"2023101XT123456", "2023101XT123456"},
      {"20231015T12345X", "20231015T12345X"},           {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(reformat_compact_timestamp(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace lcu

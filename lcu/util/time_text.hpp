#pragma once
// Instants as text: an RFC 3339 reader and the UTC forms the program writes. Instants are
// system-clock time points in nanoseconds, which span 1677-09-21 to 2262-04-11; texts outside
// that span do not parse.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace lcu {

// The system clock counts nanoseconds here, so one type serves clock readings and parsed texts.
using SysTime = std::chrono::system_clock::time_point;
static_assert(std::is_same_v<SysTime::duration, std::chrono::nanoseconds>);

// A date of the proleptic Gregorian calendar and its days since 1970-01-01, both ways
// (H. Hinnant's public-domain algorithms). Exact for every year that fits an int, which the
// standard calendar's years (at most 32767 either way) are not: a broken-down time far outside
// the clock's span must still be refused, not wrapped into it.
struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) noexcept {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr CivilDate civil_from_days(std::int64_t z) noexcept {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Broken-down UTC time of an instant.
struct UtcFields {
  int year;
  unsigned month;       // 1..12
  unsigned day;         // 1..31
  unsigned hour;        // 0..23
  unsigned minute;      // 0..59
  unsigned second;      // 0..59
  std::uint32_t nanos;  // 0..999'999'999
};
UtcFields utc_fields(SysTime instant) noexcept;

// Inverse of utc_fields; nothing for an impossible date or time (Feb 30, hour 24, ...) or one
// outside the clock's span.
std::optional<SysTime> from_utc_fields(const UtcFields& fields) noexcept;

// "YYYY-MM-DD" "T" "HH:MM:SS", an optional fraction of one or more digits (the first nine kept,
// the rest read over), then "Z" or "+HH:MM"/"-HH:MM". "t" and "z" are accepted as RFC 3339
// allows; the leap second 60 is refused (the clock cannot hold it). The result is the UTC instant.
std::optional<SysTime> parse_rfc3339(std::string_view text) noexcept;

// "2023-10-15T12:34:56Z", truncated to whole seconds. With `fraction_digits` (1-9) that many
// digits of the second follow a "." (truncated): 3 gives "2023-10-15T12:34:56.789Z".
std::string format_rfc3339_utc(SysTime instant, int fraction_digits = 0);

// "YYYY-MM-DDTHH:MM:SS", then "." and the nanoseconds without trailing zeros when there are any,
// then "Z": "2023-10-15T12:34:56Z", "2023-10-15T12:34:56.5Z". Empty for a year outside 0..9999.
std::string rfc3339_text(SysTime instant);
// The current instant in that form.
std::string now_rfc3339();

std::string format_compact_utc(SysTime instant);  // "20231015-123456"
std::string format_date_utc(SysTime instant);     // "20231015"
std::string format_hhmm_utc(SysTime instant);     // "1234"

// The League client's compact timestamp "YYYYMMDDTHHMMSS..." as "YYYY-MM-DDTHH:MM:SSZ": when the
// text has at least 15 bytes, bytes 0-7 and 9-14 are ASCII digits and byte 8 is "T". Anything
// after byte 14 (fraction, zone) is dropped. Any other text comes back unchanged. The digits
// are not range-checked.
std::string reformat_compact_timestamp(std::string_view text);

}  // namespace lcu

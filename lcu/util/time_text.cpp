/*
 * Converts between nanosecond system-clock instants and text. utc_fields splits an instant into
 * UTC fields by floor division and civil_from_days; from_utc_fields and parse_rfc3339 check
 * fields, convert back through days_from_civil and hand seconds to make_time, which refuses any
 * instant the 64-bit count cannot hold. Every formatter starts from utc_fields, and
 * reformat_compact_timestamp only rearranges digits.
 */
#include "lcu/util/time_text.hpp"

#include <cstdio>
#include <limits>

namespace lcu {

namespace {

using std::chrono::nanoseconds;

constexpr bool is_leap(std::int64_t y) noexcept { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr unsigned days_in_month(std::int64_t y, unsigned m) noexcept {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12, as kDays is indexed by m - 1; both callers test the month before calling.
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// The clock counts nanoseconds in 64 bits (1677-09-21 to 2262-04-11): refuse what would wrap.
std::optional<SysTime> make_time(std::int64_t seconds, std::uint32_t nanos) noexcept {
  // The product is formed in 128 bits so it cannot overflow before the range test: 9223372037
  // seconds gives 9223372037000000000, past the int64 maximum, so nothing is returned.
  const __int128 count = static_cast<__int128>(seconds) * 1'000'000'000 + nanos;
  if (count < std::numeric_limits<std::int64_t>::min() || count > std::numeric_limits<std::int64_t>::max()) {
    return std::nullopt;
  }
  return SysTime(nanoseconds(static_cast<std::int64_t>(count)));
}

bool digit(char c) noexcept { return c >= '0' && c <= '9'; }

// `count` ASCII digits at text[pos...] as a number, or -1.
int digits_at(std::string_view text, std::size_t pos, std::size_t count) noexcept {
  // The bounds test comes first, so a short text gives -1 rather than a read past its end.
  if (pos + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (!digit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string two(unsigned v) {
  char buf[4];
  // v % 100 keeps the output to two digits, so four bytes with the terminator always suffice.
  std::snprintf(buf, sizeof buf, "%02u", v % 100);
  return buf;
}

std::string year_text(int y) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", y);
  return buf;
}

}  // namespace

UtcFields utc_fields(SysTime instant) noexcept {
  // In 128 bits: the start of the clock's first day lies before the clock's first instant, so
  // chrono's own floor<days> arithmetic would overflow there.
  constexpr __int128 kNanosPerDay = __int128{86'400} * 1'000'000'000;
  const __int128 count = instant.time_since_epoch().count();
  // Division truncates toward zero, so a negative remainder means the instant lies before midnight
  // of day: count -1 gives day 0, then -1 (1969-12-31), and in_day 86'399'999'999'999, which is
  // 23:59:59.999999999.
  __int128 day = count / kNanosPerDay;
  if (count % kNanosPerDay < 0) --day;
  const CivilDate c = civil_from_days(static_cast<std::int64_t>(day));
  const auto in_day = static_cast<std::int64_t>(count - day * kNanosPerDay);  // 0 .. 86'399'999'999'999
  const std::int64_t secs = in_day / 1'000'000'000;
  return UtcFields{static_cast<int>(c.year),
                   c.month,
                   c.day,
                   static_cast<unsigned>(secs / 3600),
                   static_cast<unsigned>(secs / 60 % 60),
                   static_cast<unsigned>(secs % 60),
                   static_cast<std::uint32_t>(in_day % 1'000'000'000)};
}

std::optional<SysTime> from_utc_fields(const UtcFields& f) noexcept {
  // The month is tested before days_in_month, which indexes by it.
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > days_in_month(f.year, f.month) || f.hour > 23 ||
      f.minute > 59 || f.second > 59 || f.nanos > 999'999'999) {
    return std::nullopt;
  }
  const std::int64_t day = days_from_civil(f.year, f.month, f.day);
  return make_time(day * 86400 + f.hour * 3600 + f.minute * 60 + f.second, f.nanos);
}

std::optional<SysTime> parse_rfc3339(std::string_view t) noexcept {
  // 0123456789012345678
  // YYYY-MM-DDTHH:MM:SS
  if (t.size() < 20) return std::nullopt;
  // Each field sits at a fixed offset; -1 marks a short or non-digit field, so a one-digit month
  // or a sign before the year fails here.
  const int year = digits_at(t, 0, 4), month = digits_at(t, 5, 2), day = digits_at(t, 8, 2);
  const int hour = digits_at(t, 11, 2), minute = digits_at(t, 14, 2), second = digits_at(t, 17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
  // t[19] below is in range because the size is at least 20, the length of the shortest valid
  // text.
  if (t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != 't') || t[13] != ':' || t[16] != ':') {
    return std::nullopt;
  }
  std::size_t pos = 19;
  std::uint32_t nanos = 0;
  if (t[pos] == '.') {
    ++pos;
    // Any number of digits is a valid fraction: the clock keeps nanoseconds, so digits past the
    // ninth are read over (truncated, never rounded up into the next second).
    std::size_t count = 0;
    while (pos < t.size() && digit(t[pos])) {
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(t[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return std::nullopt;
    // Scales the kept digits to nanoseconds: ".5" gives 5, then eight multiplications by 10 give
    // 500000000.
    for (std::size_t i = count; i < 9; ++i) nanos *= 10;
  }
  std::int64_t offset_seconds = 0;
  if (pos >= t.size()) return std::nullopt;
  if (t[pos] == 'Z' || t[pos] == 'z') {
    ++pos;
  } else if (t[pos] == '+' || t[pos] == '-') {
    const int oh = digits_at(t, pos + 1, 2), om = digits_at(t, pos + 4, 2);
    // om >= 0 means bytes pos+4 and pos+5 exist, so t[pos + 3] is read only after that test.
    if (oh < 0 || om < 0 || t[pos + 3] != ':' || oh > 23 || om > 59) return std::nullopt;
    // Offset is local time minus UTC: +02:00 gives 7200, -05:30 gives -19800.
    offset_seconds = (oh * 3600 + om * 60) * (t[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != t.size()) return std::nullopt;
  if (month < 1 || month > 12 || day < 1 ||
      static_cast<unsigned>(day) > days_in_month(year, static_cast<unsigned>(month)) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  const std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // Subtracting the offset gives UTC: 14:34:56+02:00 becomes 12:34:56.
  return make_time(days * 86400 + hour * 3600 + minute * 60 + second - offset_seconds, nanos);
}

std::string format_rfc3339_utc(SysTime instant, int fraction_digits) {
  const UtcFields f = utc_fields(instant);
  std::string out = year_text(f.year) + "-" + two(f.month) + "-" + two(f.day) + "T" + two(f.hour) + ":" +
                    two(f.minute) + ":" + two(f.second);
  if (fraction_digits > 0) {
    if (fraction_digits > 9) fraction_digits = 9;
    char buf[16];
    // Zero-padding to nine digits makes the first fraction_digits of them the truncated fraction:
    // 789654321 with 3 gives 789.
    std::snprintf(buf, sizeof buf, "%09u", static_cast<unsigned>(f.nanos));
    out += '.';
    out.append(buf, static_cast<std::size_t>(fraction_digits));
  }
  out += 'Z';
  return out;
}

std::string rfc3339_text(SysTime instant) {
  const UtcFields f = utc_fields(instant);
  // The buffer holds exactly four year digits, so years outside 0..9999 return empty.
  if (f.year < 0 || f.year > 9999) return {};
  char buffer[40];
  char* p = buffer;
  // Writes value right to left into width bytes, zero-padded, then advances p.
  auto put = [&p](unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    p += width;
  };
  put(static_cast<unsigned>(f.year), 4);
  *p++ = '-';
  put(f.month, 2);
  *p++ = '-';
  put(f.day, 2);
  *p++ = 'T';
  put(f.hour, 2);
  *p++ = ':';
  put(f.minute, 2);
  *p++ = ':';
  put(f.second, 2);
  // Only a nonzero fraction is written, so the trimming loop stops at a nonzero digit before the
  // point: 500000000 leaves ".5".
  if (f.nanos != 0) {
    *p++ = '.';
    put(f.nanos, 9);
    while (p[-1] == '0') --p;
  }
  *p++ = 'Z';
  return std::string(buffer, p);
}

std::string now_rfc3339() { return rfc3339_text(std::chrono::system_clock::now()); }

std::string format_compact_utc(SysTime instant) {
  const UtcFields f = utc_fields(instant);
  return year_text(f.year) + two(f.month) + two(f.day) + "-" + two(f.hour) + two(f.minute) + two(f.second);
}

std::string format_date_utc(SysTime instant) {
  const UtcFields f = utc_fields(instant);
  return year_text(f.year) + two(f.month) + two(f.day);
}

std::string format_hhmm_utc(SysTime instant) {
  const UtcFields f = utc_fields(instant);
  return two(f.hour) + two(f.minute);
}

std::string reformat_compact_timestamp(std::string_view t) {
  // The size test comes first so t[8] is in range.
  if (t.size() < 15 || t[8] != 'T') return std::string(t);
  for (std::size_t i = 0; i < 15; ++i) {
    if (i != 8 && !digit(t[i])) return std::string(t);
  }
  std::string out;
  out.reserve(20);
  out.append(t.substr(0, 4)).append("-").append(t.substr(4, 2)).append("-").append(t.substr(6, 2));
  out.append("T").append(t.substr(9, 2)).append(":").append(t.substr(11, 2)).append(":").append(t.substr(13, 2));
  out.append("Z");
  return out;
}

}  // namespace lcu

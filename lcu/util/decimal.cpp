/*
 * Parses strict decimal text by stripping at most one sign and running the rest through one digit
 * loop that stops before passing the type's maximum. Numbers are formatted with std::to_chars.
 */
#include "lcu/util/decimal.hpp"

#include <charconv>
#include <limits>

namespace lcu {

namespace {

// Digits only (after the sign was taken off), value <= max.
std::optional<std::uint64_t> parse_digits(std::string_view digits, std::uint64_t max) noexcept {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // The limit is checked before multiplying, so nothing wraps. With max 65535 and value 6553,
    // digit 6 gives 65529/10 = 6552, which is below 6553, so it is refused. Digit 5 gives 6553 and
    // is accepted as 65535.
    if (value > (max - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

template <class T>
std::optional<T> parse_unsigned(std::string_view text) noexcept {
  // Only "+" is stripped. A "-" stays and fails as a non-digit, so "-0" is refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto v = parse_digits(text, std::numeric_limits<T>::max());
  if (!v) return std::nullopt;
  return static_cast<T>(*v);
}

}  // namespace

std::optional<std::uint16_t> parse_u16(std::string_view text) noexcept { return parse_unsigned<std::uint16_t>(text); }
std::optional<std::uint32_t> parse_u32(std::string_view text) noexcept { return parse_unsigned<std::uint32_t>(text); }
std::optional<std::uint64_t> parse_u64(std::string_view text) noexcept { return parse_unsigned<std::uint64_t>(text); }

std::optional<std::int64_t> parse_i64(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // A negative value may reach 2^63, one past INT64_MAX, which still fits the unsigned parse.
  const auto v = parse_digits(text, negative ? kMax + 1 : kMax);
  if (!v) return std::nullopt;
  if (!negative) return static_cast<std::int64_t>(*v);
  // 2^63 cannot be cast to int64 before negating, so INT64_MIN is returned directly.
  if (*v == kMax + 1) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(*v);
}

std::string decimal_text(std::int64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string decimal_text(std::uint64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

}  // namespace lcu

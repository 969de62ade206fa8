#pragma once
// Strict decimal numbers as they appear in command lines and lockfiles: an optional leading "+",
// then at least one ASCII digit and nothing else. Leading zeros are fine, the value must fit the
// type. Refused: "", "+", "-1" (unsigned), " 1", "1 ", "0x1", "1_000", "１" (full-width digit).
// std::from_chars refuses "+" and strtoul accepts "-" and spaces, hence this.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lcu {

std::optional<std::uint16_t> parse_u16(std::string_view text) noexcept;
std::optional<std::uint32_t> parse_u32(std::string_view text) noexcept;
std::optional<std::uint64_t> parse_u64(std::string_view text) noexcept;
// Signed: the same rules, and a leading "-" is allowed as well ("-0" is 0).
std::optional<std::int64_t> parse_i64(std::string_view text) noexcept;

// Decimal text of a number: no leading zeros, no "+", "-" for negative values (INT64_MIN too).
std::string decimal_text(std::int64_t value);
std::string decimal_text(std::uint64_t value);

}  // namespace lcu

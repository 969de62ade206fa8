#pragma once
// UTF-8 helpers: strict validation and decoding, lossy repair, Unicode White_Space and
// code-point counting. Everything works on std::string_view bytes; nothing allocates unless it
// returns a std::string.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lcu::utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

// One decoding step at the start of `text` (which must not be empty).
// A well-formed sequence gives its code point, its length (1-4) and valid = true.
// An ill-formed one gives U+FFFD, valid = false and the length of its maximal subpart: the
// longest prefix that could still begin a well-formed sequence, at least one byte. Repairing
// text step by step therefore yields one U+FFFD per maximal subpart (the Unicode-recommended
// practice also used by browsers and ICU).
struct Step {
  char32_t code_point;
  std::size_t length;
  bool valid;
};
Step decode_step(std::string_view text) noexcept;

// True when the whole text is well-formed UTF-8 (no surrogates, no overlongs, <= U+10FFFF).
bool is_valid(std::string_view text) noexcept;

// The code points of well-formed text, or nothing when any byte sequence is ill-formed.
std::optional<std::u32string> decode(std::string_view text);

// The text with every maximal ill-formed subpart replaced by U+FFFD (valid text unchanged).
std::string repair(std::string_view text);

// Appends the UTF-8 form of a code point. Surrogates and values above U+10FFFF append U+FFFD.
void append(std::string& out, char32_t code_point);
std::string encode(std::u32string_view code_points);

// Unicode White_Space (25 code points: U+0009-000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_white_space(char32_t code_point) noexcept;

// The text without White_Space at either end. Only well-formed code points are examined, so an
// ill-formed byte stops the trimming on its side.
std::string_view trim_white_space(std::string_view text) noexcept;

// Number of code points, counting each maximal ill-formed subpart as one (as after `repair`).
std::size_t count_code_points(std::string_view text) noexcept;

// The prefix of `text` holding its first `count` code points (the whole text when shorter).
// Never cuts inside a well-formed sequence.
std::string_view first_code_points(std::string_view text, std::size_t count) noexcept;

}  // namespace lcu::utf8

/*
 * Implements the declared UTF-8 helpers on top of one primitive, decode_step. decode_step reads
 * one sequence, or one maximal ill-formed subpart, from the front of the text. Validation, strict
 * decoding, repair, trimming and counting all step through text with it, so they agree on where
 * each sequence ends. Encoding goes the other way through append, which turns every unencodable
 * value into U+FFFD. White_Space membership is delegated to ICU.
 */
#include "lcu/util/utf8.hpp"

#include <unicode/uchar.h>

namespace lcu::utf8 {

namespace {

// Bounds of the second byte by lead byte (well-formed byte sequences of the Unicode standard);
// later continuation bytes are always 80..BF.
struct Lead {
  std::size_t length;
  unsigned char lo;
  unsigned char hi;
};

// Gives each lead byte its sequence length and the allowed range of the next byte. An empty Lead
// of length 0 marks a byte that cannot start a sequence.
constexpr Lead lead_of(unsigned char b) noexcept {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b >= 0xE1 && b <= 0xEC) return {3, 0x80, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xEE && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};  // 80..C1, F5..FF never start a sequence
}

}  // namespace

// Returns a Step whose length is at least 1 for non-empty input, so callers that
// remove_prefix(length) always advance.
Step decode_step(std::string_view text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  if (n == 0) return {kReplacement, 0, false};
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1, true};
  const Lead lead = lead_of(b0);
  if (lead.length == 0) return {kReplacement, 1, false};
  // Range-checking the second byte here rejects an ill-formed sequence after a single byte. For
  // example, "\xED\xA0\x80" gives length 1 here and then two lone continuation bytes, so repair
  // yields three U+FFFD.
  if (n < 2 || p[1] < lead.lo || p[1] > lead.hi) return {kReplacement, 1, false};
  // The mask keeps the lead's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4. For
  // "\xE2\x82\xAC" this gives 0x2, then 0x82, then 0x20AC.
  char32_t cp = static_cast<char32_t>(b0 & (0xFF >> (lead.length + 1)));
  cp = (cp << 6) | (p[1] & 0x3F);
  for (std::size_t i = 2; i < lead.length; ++i) {
    // i counts the bytes that still fit a sequence, so that count is the maximal subpart. For
    // example, "\xE2\x82" followed by "A" gives length 2, one U+FFFD, and the "A" is kept.
    if (i >= n || (p[i] & 0xC0) != 0x80) return {kReplacement, i, false};
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return {cp, lead.length, true};
}

namespace {

// How long the well-formed start of `text` is: where its first ill-formed subpart begins.
std::size_t well_formed_prefix(std::string_view text) noexcept {
  std::size_t i = 0;
  // ASCII bytes are skipped without calling decode_step. The loop stops at the first invalid step,
  // so i is where the first ill-formed subpart begins.
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Step s = decode_step(text.substr(i));
    if (!s.valid) break;
    i += s.length;
  }
  return i;
}

}  // namespace

bool is_valid(std::string_view text) noexcept { return well_formed_prefix(text) == text.size(); }

std::optional<std::u32string> decode(std::string_view text) {
  std::u32string out;
  // Reserves one code point per byte, the most a text can hold.
  out.reserve(text.size());
  while (!text.empty()) {
    const Step s = decode_step(text);
    if (!s.valid) return std::nullopt;
    out.push_back(s.code_point);
    text.remove_prefix(s.length);
  }
  return out;
}

void append(std::string& out, char32_t cp) {
  // Values that cannot be encoded are replaced before the length is chosen, so the branches below
  // only see encodable code points.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encode(std::u32string_view code_points) {
  std::string out;
  // Reserves one byte per code point, the smallest possible output.
  out.reserve(code_points.size());
  for (char32_t cp : code_points) append(out, cp);
  return out;
}

std::string repair(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (;;) {
    // Each round copies the longest well-formed run. When the run stops short, the remaining text
    // starts with an ill-formed subpart, so it is not empty.
    const std::size_t good = well_formed_prefix(text);
    out.append(text.substr(0, good));
    if (good == text.size()) return out;
    // Each maximal ill-formed subpart becomes one replacement character.
    text.remove_prefix(good);
    append(out, kReplacement);
    // decode_step on an ill-formed start returns that subpart's length, which is at least 1, so
    // the loop always moves forward.
    text.remove_prefix(decode_step(text).length);
  }
}

bool is_white_space(char32_t cp) noexcept {
  // The guard keeps values above U+10FFFF from being passed to ICU's signed UChar32.
  if (cp > 0x10FFFF) return false;
  return u_isUWhiteSpace(static_cast<UChar32>(cp)) != 0;
}

namespace {

// The last well-formed code point of `text`, if the text ends with one.
std::optional<Step> last_step(std::string_view text) noexcept {
  // Steps back over up to three continuation bytes to a possible lead. It accepts that lead only
  // if decoding from it ends exactly at the end of the text. With "x \xC2", the final C2 decodes
  // as invalid, so the result is nullopt.
  const std::size_t n = text.size();
  for (std::size_t len = 1; len <= 4 && len <= n; ++len) {
    const auto b = static_cast<unsigned char>(text[n - len]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
    const Step s = decode_step(text.substr(n - len));
    if (s.valid && s.length == len) return s;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) noexcept {
  while (!text.empty()) {
    const Step s = decode_step(text);
    // An ill-formed step stops the trimming here just as a non-space code point does.
    if (!s.valid || !is_white_space(s.code_point)) break;
    text.remove_prefix(s.length);
  }
  while (!text.empty()) {
    const auto s = last_step(text);
    if (!s || !is_white_space(s->code_point)) break;
    text.remove_suffix(s->length);
  }
  return text;
}

std::size_t count_code_points(std::string_view text) noexcept {
  std::size_t count = 0;
  while (!text.empty()) {
    // Each ill-formed subpart advances by its maximal length and counts once. For example,
    // "a\xE1\x80b\xFF" steps a, E1 80, b, FF, giving 4.
    text.remove_prefix(decode_step(text).length);
    ++count;
  }
  return count;
}

std::string_view first_code_points(std::string_view text, std::size_t count) noexcept {
  std::size_t i = 0;
  // Steps forward the same way as count_code_points. For example, "a\xE1\x80b" with count 2 ends
  // after the E1 80 subpart.
  for (std::size_t taken = 0; taken < count && i < text.size(); ++taken) {
    i += decode_step(text.substr(i)).length;
  }
  return text.substr(0, i);
}

}  // namespace lcu::utf8

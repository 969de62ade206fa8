/*
 * Lower-cases UTF-8 text in three ways. The ASCII fold maps bytes one at a time into a single
 * buffer sized up front. The first-character fold decodes one code point with ICU's UTF-8 macro
 * and, for a non-ASCII one, lowers it through a UnicodeString. The whole-text fold goes through
 * ICU in the root locale, but skips ICU when no byte is 0x80 or above.
 */
#include "lcu/collection/text_case.hpp"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace lcu {

std::string lower_ascii(std::string_view text) {
  std::string out;
  append_lower_ascii(out, text);
  return out;
}

void append_lower_ascii(std::string& out, std::string_view text) {
  // Sized once and written in place: appending byte by byte checks the capacity every time.
  const std::size_t start = out.size();
  out.resize(start + text.size());
  std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(start), lower_ascii_char);
}

bool contains_lower_ascii(std::string_view text, std::string_view lower) {
  return std::search(text.begin(), text.end(), lower.begin(), lower.end(),
                     [](char t, char l) { return lower_ascii_char(t) == l; }) != text.end();
}

std::string lower_first_char(std::string_view text) {
  if (text.empty()) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // One UTF-8 code point spans at most four bytes, so no more are decoded. U8_NEXT moves end past
  // the code point, or sets cp negative on an ill-formed start such as "\xC3X".
  const auto length = static_cast<int32_t>(text.size() > 4 ? 4 : text.size());
  int32_t end = 0;
  UChar32 cp = 0;
  U8_NEXT(bytes, end, length, cp);
  if (cp < 0) return std::string(text);
  if (cp < 0x80) {
    std::string out(text);
    if (out[0] >= 'A' && out[0] <= 'Z') out[0] = static_cast<char>(out[0] - 'A' + 'a');
    return out;
  }
  // Alone, the character has no context, so the mapping is the context-free full one.
  icu::UnicodeString first(cp);
  first.toLower(icu::Locale::getRoot());
  std::string out;
  first.toUTF8String(out);
  // end is the byte length of the first code point, so the rest of the text follows unchanged,
  // even where it holds capitals.
  out.append(text.substr(static_cast<size_t>(end)));
  return out;
}

std::string lower_full(std::string_view text) {
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  // For ASCII-only text, the byte fold gives the same result as the full mapping without the
  // UTF-16 round trip.
  if (ascii) return lower_ascii(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  out.reserve(text.size());
  u.toUTF8String(out);
  return out;
}

}  // namespace lcu

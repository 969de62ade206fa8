#pragma once
// The three lower-casings the program needs. They differ on purpose: wire codes and
// catalog words only fold ASCII, rarity codes fold their first character, and asset
// paths fold the whole text with the full Unicode mapping (which can grow the text, e.g.
// U+0130 becomes "i" + U+0307, and gives a capital sigma its final form at a word's end).
#include <string>
#include <string_view>

namespace lcu {

// A to Z become a to z; every other byte is kept.
std::string lower_ascii(std::string_view text);
constexpr char lower_ascii_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The same, appended to `out` (no text of its own to allocate).
void append_lower_ascii(std::string& out, std::string_view text);
// Whether `text` holds `lower` (lower-case ASCII) with any case of its ASCII letters, without
// making a lowered copy.
bool contains_lower_ascii(std::string_view text, std::string_view lower);

// The first character (one UTF-8 code point) gets its full lower-case mapping; the rest is
// kept byte for byte. An empty text stays empty. Invalid UTF-8 at the start is kept as is.
std::string lower_first_char(std::string_view text);

// Full lower-case mapping of the whole text, root locale (no Turkish or Lithuanian rules).
// Invalid UTF-8 sequences become U+FFFD.
std::string lower_full(std::string_view text);

}  // namespace lcu

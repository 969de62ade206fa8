/*
 * Helpers around the Cutter: the last non-space byte of a text, and cutting a span into pieces at
 * accepted commas.
 */
#include "lcu/json/cutter.hpp"

namespace lcu::json::detail {

// "ab  \n" gives end 2 and returns 1.
std::size_t last_byte(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && is_json_space(text[end - 1])) --end;
  return end == 0 ? std::string_view::npos : end - 1;
}

void cut_rest(const Cutter& cutter, std::string_view text, std::size_t from, std::size_t close, std::size_t piece_bytes,
              std::vector<std::string_view>& pieces) {
  // Stops once less than half a piece would remain: from 0, pieces of 100, close 140 gives one
  // piece.
  for (std::size_t target = from + piece_bytes; target + piece_bytes / 2 < close;) {
    std::size_t resume = 0;
    const std::size_t cut = cutter.next_cut(text, target, close, resume);
    if (cut == std::string_view::npos) break;
    pieces.push_back(text.substr(from, cut - from));
    // Skips the comma itself.
    from = cut + 1;
    target = from + piece_bytes;
  }
  // The remainder up to, not including, close.
  pieces.push_back(text.substr(from, close - from));
}

}  // namespace lcu::json::detail

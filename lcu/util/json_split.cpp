/*
 * Cuts one JSON array or object text into several texts of the same kind. split_top_level scans
 * the text once, skipping strings, to find the top-level commas and the matching close bracket,
 * and checks that no element is blank. It then groups neighbouring elements into pieces of about
 * equal byte length and wraps each piece in the original brackets. pieces_for picks a piece count
 * from the text size and the hardware threads.
 */
#include "lcu/util/json_split.hpp"

#include <algorithm>
#include <thread>

namespace lcu::json {

namespace {
bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool blank(std::string_view s) {
  for (const char c : s) {
    if (!is_ws(c)) return false;
  }
  return true;
}
}  // namespace

std::optional<std::vector<std::string>> split_top_level(std::string_view text, std::size_t parts) {
  // With fewer than two parts there is nothing to cut, so the caller reads the text whole.
  if (parts < 2) return std::nullopt;
  std::size_t i = 0;
  while (i < text.size() && is_ws(text[i])) ++i;
  // A byte order mark or any other leading byte that is neither white space nor a bracket leaves
  // the text whole.
  if (i == text.size() || (text[i] != '[' && text[i] != '{')) return std::nullopt;
  const char open = text[i];
  const char close = open == '[' ? ']' : '}';
  const std::size_t body_start = i + 1;

  // Top-level commas and the closing bracket; strings are skipped with their escapes.
  std::vector<std::size_t> commas;
  std::size_t depth = 1, end = std::string_view::npos;
  for (std::size_t p = body_start; p < text.size() && end == std::string_view::npos; ++p) {
    const char c = text[p];
    if (c == '"') {
      for (++p; p < text.size() && text[p] != '"'; ++p) {
        // A backslash skips the byte after it, so an escaped quote does not end the string.
        if (text[p] == '\\') ++p;
      }
      if (p >= text.size()) return std::nullopt;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (--depth == 0) {
        // Only the outermost close is matched against the open bracket; inner brackets are only
        // counted by depth.
        if (c != close) return std::nullopt;
        end = p;
      }
    } else if (c == ',' && depth == 1) {
      commas.push_back(p);
    }
  }
  // Trailing non-space text, a missing close, or a single element all yield nothing.
  if (end == std::string_view::npos || !blank(text.substr(end + 1)) || commas.empty()) return std::nullopt;

  // Element bounds; an empty one means a stray comma.
  std::vector<std::size_t> starts = {body_start};
  for (const auto c : commas) starts.push_back(c + 1);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    // For every element but the last, the stop is the next start minus one, which is the comma
    // itself.
    const std::size_t stop = k + 1 < starts.size() ? starts[k + 1] - 1 : end;
    if (blank(text.substr(starts[k], stop - starts[k]))) return std::nullopt;
  }

  const std::size_t want = std::min(parts, starts.size());
  // Worked example: "[1,2,3,4]" with parts 2 gives a body length of 7 and a target of 4, with
  // starts {1,3,5,7}. The first piece takes elements 0 and 1, giving "[1,2]". The rest gives
  // "[3,4]".
  const std::size_t target = (end - body_start) / want + 1;
  std::vector<std::string> out;
  std::size_t first = 0;  // index of the piece's first element
  while (first < starts.size()) {
    std::size_t last = first + 1;  // one past the piece's last element
    while (last < starts.size() && starts[last] - starts[first] < target) ++last;
    const std::size_t stop = last < starts.size() ? starts[last] - 1 : end;
    std::string piece;
    // The extra two bytes are for the added brackets.
    piece.reserve(stop - starts[first] + 2);
    piece += open;
    piece.append(text.substr(starts[first], stop - starts[first]));
    piece += close;
    out.push_back(std::move(piece));
    first = last;
  }
  return out;
}

std::size_t pieces_for(std::size_t size) {
  constexpr std::size_t kPieceBytes = 512 * 1024;  // below this a thread costs more than it saves
  // hardware_concurrency may report 0, so the clamp keeps at least one thread.
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  // A 3 MiB text on eight threads gives 6 pieces, and anything under 1 MiB gives 1.
  return std::clamp<std::size_t>(size / kPieceBytes, 1, threads);
}

}  // namespace lcu::json

#include "tools/bindgen/unified_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lt::bindgen {
namespace {

constexpr std::size_t kContext = 3;
// Above this many table cells the diff gives up aligning and replaces the whole text.
constexpr std::size_t kMaxCells = 64u * 1024u * 1024u;

// Lines with their line feeds; a last line without one keeps that difference visible.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size() - 1;
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

enum class Op : std::uint8_t { Keep, Remove, Add };

std::vector<Op> edit_script(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  std::vector<Op> ops;
  if ((n + 1) * (m + 1) > kMaxCells) {
    ops.assign(n, Op::Remove);
    ops.insert(ops.end(), m, Op::Add);
    return ops;
  }
  // lcs[i][j]: longest common subsequence of a[i..] and b[j..].
  std::vector<std::uint32_t> lcs((n + 1) * (m + 1), 0);
  auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      lcs[at(i, j)] = a[i] == b[j] ? lcs[at(i + 1, j + 1)] + 1 : std::max(lcs[at(i + 1, j)], lcs[at(i, j + 1)]);
    }
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      ops.push_back(Op::Keep);
      ++i;
      ++j;
    } else if (i < n && (j == m || lcs[at(i + 1, j)] >= lcs[at(i, j + 1)])) {
      // On a tie the removal goes first, so a changed line shows as "-old" then "+new".
      ops.push_back(Op::Remove);
      ++i;
    } else {
      ops.push_back(Op::Add);
      ++j;
    }
  }
  return ops;
}

void append_line(std::string& out, char mark, std::string_view line) {
  out += mark;
  out.append(line);
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

std::string range(std::size_t start, std::size_t count) {
  // A hunk that holds no line of one side names the line before it.
  std::string out = std::to_string(count == 0 ? start : start + 1);
  if (count != 1) out += "," + std::to_string(count);
  return out;
}

}  // namespace

std::string unified_diff(std::string_view old_text, std::string_view new_text, std::string_view old_name,
                         std::string_view new_name) {
  if (old_text == new_text) return {};
  const auto a = lines_of(old_text);
  const auto b = lines_of(new_text);
  const auto ops = edit_script(a, b);

  // Positions in both texts before each op.
  std::vector<std::size_t> pos_a(ops.size() + 1), pos_b(ops.size() + 1);
  for (std::size_t k = 0; k < ops.size(); ++k) {
    pos_a[k + 1] = pos_a[k] + (ops[k] != Op::Add ? 1 : 0);
    pos_b[k + 1] = pos_b[k] + (ops[k] != Op::Remove ? 1 : 0);
  }

  std::string out;
  out.append("--- ").append(old_name).append("\n+++ ").append(new_name).append("\n");
  std::size_t k = 0;
  while (k < ops.size()) {
    if (ops[k] == Op::Keep) {
      ++k;
      continue;
    }
    // A hunk: from kContext kept lines before the first change to kContext after the last
    // change that is not separated from the next by more than 2 * kContext kept lines.
    const std::size_t begin = k >= kContext ? k - kContext : 0;
    std::size_t end = k;
    while (end < ops.size()) {
      while (end < ops.size() && ops[end] != Op::Keep) ++end;
      std::size_t run = end;
      while (run < ops.size() && ops[run] == Op::Keep) ++run;
      if (run < ops.size() && run - end <= 2 * kContext) {
        end = run;
        continue;
      }
      end = std::min(end + kContext, run);
      break;
    }
    out += "@@ -" + range(pos_a[begin], pos_a[end] - pos_a[begin]) + " +" +
           range(pos_b[begin], pos_b[end] - pos_b[begin]) + " @@\n";
    for (std::size_t c = begin; c < end; ++c) {
      switch (ops[c]) {
        case Op::Keep:
          append_line(out, ' ', a[pos_a[c]]);
          break;
        case Op::Remove:
          append_line(out, '-', a[pos_a[c]]);
          break;
        case Op::Add:
          append_line(out, '+', b[pos_b[c]]);
          break;
      }
    }
    k = end;
  }
  return out;
}

}  // namespace lt::bindgen

#pragma once
// The cutter: where a large top-level array or object may be cut into pieces before it is
// parsed, each piece then read as a text of its own (parallel.cpp), also while the text is still
// arriving (piece_stream.cpp).
//
// Parsing is the one serial step of reading a parsed array in chunks. A large top-level array of
// objects, or object of objects, is instead cut at commas that look like they separate two of its
// elements or members, and each piece is parsed and read, wrapped in the brackets again, as a
// text of its own on its own thread. A cut is a guess, and simdjson checks it: a cut inside a
// string leaves that string open in the piece before it, a cut inside a nested value leaves a
// bracket unclosed there, and either fails that piece. So when every piece reads, every cut lay
// between two elements, and the pieces joined in order are the whole text's reading; when one
// does not, the caller reads the whole text another way.
//
// The guesses are made good by what the client's large answers share: their elements or members
// are objects written alike, each beginning as the first does ("{" and the first name, with the
// same spacing), and in an indented text a top-level closing brace is indented as the first
// element is, where a brace further in is indented more.
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lcu::json::detail {

inline bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of the name (a string without escapes) that begins at `at`, past its closing quote;
// npos when there is none before `limit`.
inline std::size_t name_end(std::string_view text, std::size_t at, std::size_t limit) {
  if (at >= limit || text[at] != '"') return std::string_view::npos;
  const void* quote = std::memchr(text.data() + at + 1, '"', limit - at - 1);
  if (quote == nullptr) return std::string_view::npos;
  const std::size_t close = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
  if (std::memchr(text.data() + at + 1, '\\', close - at - 1) != nullptr) return std::string_view::npos;
  return close + 1;
}

// Finds the commas a text may be cut at, from its beginning; works on a text still arriving.
class Cutter {
 public:
  enum class Start { Cuts, NeedsMore, Never };

  // Learns from the beginning of the text how its elements begin.
  Start start(std::string_view text) {
    std::size_t open = 0;
    while (open < text.size() && is_json_space(text[open])) ++open;
    if (open == text.size()) return Start::NeedsMore;
    open_ = open;
    if (text[open] == '[') {
      object_ = false;
    } else if (text[open] == '{') {
      object_ = true;
    } else {
      return Start::Never;
    }
    // How the first element begins: for an object, its name and what stands between the name
    // and the value ("name": ); then the value's "{" up to the end of its first name.
    std::size_t first = open + 1;
    while (first < text.size() && is_json_space(text[first])) ++first;
    if (first == text.size()) return Start::NeedsMore;
    std::size_t value = first;
    if (object_) {
      if (text[first] != '"') return Start::Never;
      const std::size_t after_name = name_end(text, first, text.size());
      if (after_name == std::string_view::npos) return needs_more_unless(text, first);
      value = after_name;
      while (value < text.size() && (is_json_space(text[value]) || text[value] == ':')) ++value;
      if (value == text.size()) return Start::NeedsMore;
      between_name_and_value_ = text.substr(after_name, value - after_name);
    }
    if (text[value] != '{') return Start::Never;
    std::size_t first_name = value + 1;
    while (first_name < text.size() && is_json_space(text[first_name])) ++first_name;
    if (first_name == text.size()) return Start::NeedsMore;
    std::size_t beginning_end = first_name + 1;
    if (text[first_name] != '}') {
      beginning_end = name_end(text, first_name, text.size());
      if (beginning_end == std::string_view::npos) return needs_more_unless(text, first_name);
    }
    beginning_ = text.substr(value, beginning_end - value);
    indent_.reset();
    const auto line_start = text.substr(0, first).rfind('\n');
    if (line_start != std::string_view::npos && line_start > open)
      indent_ = text.substr(line_start + 1, first - line_start - 1);
    return Start::Cuts;
  }

  char open() const { return object_ ? '{' : '['; }
  char close() const { return object_ ? '}' : ']'; }
  std::size_t first_piece_start() const { return open_ + 1; }

  // The first comma from `from` on that separates two elements, as far as the bytes before
  // `limit` tell; npos when there is none (yet). `resume` is where a later search may go on.
  std::size_t next_cut(std::string_view text, std::size_t from, std::size_t limit, std::size_t& resume) const {
    resume = from;
    for (std::size_t at = from; at < limit;) {
      const void* comma = std::memchr(text.data() + at, ',', limit - at);
      if (comma == nullptr) break;
      at = static_cast<std::size_t>(static_cast<const char*>(comma) - text.data());
      switch (separates(text, at, limit)) {
        case Verdict::Yes:
          return at;
        case Verdict::NeedsMore:
          resume = at;
          return std::string_view::npos;
        case Verdict::No:
          break;
      }
      ++at;
    }
    resume = limit;
    return std::string_view::npos;
  }

 private:
  enum class Verdict { Yes, No, NeedsMore };

  // A name that has not ended yet may still end; one that runs this long is not one to match.
  static constexpr std::size_t kLongestName = 4096;

  static Start needs_more_unless(std::string_view text, std::size_t at) {
    return text.size() - at < kLongestName ? Start::NeedsMore : Start::Never;
  }

  // In an indented text, a closing brace of the top level stands on a line of its own, indented
  // as the first element or name is.
  bool top_level_brace(std::string_view text, std::size_t brace) const {
    if (!indent_) return true;
    return brace > indent_->size() + open_ && text[brace - indent_->size() - 1] == '\n' &&
           text.substr(brace - indent_->size(), indent_->size()) == *indent_;
  }

  // A comma between "}" and an element that begins as the first one does.
  Verdict separates(std::string_view text, std::size_t comma, std::size_t limit) const {
    std::size_t before = comma;
    while (before > open_ && is_json_space(text[before - 1])) --before;
    if (before <= open_ || text[before - 1] != '}' || !top_level_brace(text, before - 1)) return Verdict::No;
    std::size_t after = comma + 1;
    while (after < limit && is_json_space(text[after])) ++after;
    if (object_) {
      if (after == limit) return Verdict::NeedsMore;
      const std::size_t name_ends = name_end(text, after, limit);
      if (name_ends == std::string_view::npos) {
        return text[after] == '"' && limit - after < kLongestName ? Verdict::NeedsMore : Verdict::No;
      }
      after = name_ends;
      if (limit - after < between_name_and_value_.size()) return Verdict::NeedsMore;
      if (text.substr(after, between_name_and_value_.size()) != between_name_and_value_) return Verdict::No;
      after += between_name_and_value_.size();
    }
    if (limit - after < beginning_.size()) return Verdict::NeedsMore;
    return text.substr(after, beginning_.size()) == beginning_ ? Verdict::Yes : Verdict::No;
  }

  std::size_t open_ = 0;
  bool object_ = false;
  std::string between_name_and_value_;
  std::string beginning_;
  std::optional<std::string> indent_;
};

// The last byte of a whole text other than whitespace; npos when there is none.
std::size_t last_byte(std::string_view text);

// Cuts text[from, close) into pieces of piece_bytes or more (the last one at least half that).
void cut_rest(const Cutter& cutter, std::string_view text, std::size_t from, std::size_t close, std::size_t piece_bytes,
              std::vector<std::string_view>& pieces);

}  // namespace lcu::json::detail

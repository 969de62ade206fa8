#pragma once
// The values the JSON reader works with besides the records themselves: the text it reads, its
// error, and the member kinds of its own (see reader.hpp for the reading rules).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lcu::json {

// Spare bytes a text's buffer needs behind its end for the tokenizer to read it in place.
inline constexpr std::size_t kReadPadding = 64;

// A JSON text to read. Taken from a std::string whose spare capacity holds kReadPadding bytes,
// the tokenizer (which reads that far past the end) works in place instead of on a copy.
class Text {
 public:
  Text(std::string_view text) : view_(text), readable_(text.size()) {}
  Text(const char* text) : Text(std::string_view(text)) {}
  Text(const std::string& text) : view_(text), readable_(text.capacity()) {}

  std::string_view view() const { return view_; }
  // How many bytes from view().data() may be read (at least view().size()).
  std::size_t readable() const { return readable_; }

 private:
  std::string_view view_;
  std::size_t readable_;
};

// An array read element by element; elements that do not read as T are left out (see above).
// With objects_only, an element that is not a JSON object is left out as well (no positional
// reading).
template <class T, bool ObjectsOnly = false>
struct TolerantList {
  std::vector<T> items;
};

// A member that may hold any value, which is read over and not kept: it is there for the rule
// on repeated members.
struct AnyValue {
  friend bool operator==(const AnyValue&, const AnyValue&) = default;
};

// A member that may hold any value, of which only a string, a boolean or an integer that fits
// a signed 64-bit integer is kept; any other value (null, a fraction, a larger integer, an array,
// an object) is read over and held as none of them, like a missing member. For members that
// are looked at but not required to have a kind: no tree is built for them, and no string is
// kept for a number.
class LooseScalar {
 public:
  const std::string* string() const { return held_ == Held::String ? &text_ : nullptr; }
  std::optional<std::int64_t> integer() const {
    return held_ == Held::Integer ? std::optional<std::int64_t>(number_) : std::nullopt;
  }
  std::optional<bool> boolean() const {
    return held_ == Held::Boolean ? std::optional<bool>(number_ != 0) : std::nullopt;
  }

  void set_string(std::string&& text) {
    held_ = Held::String;
    text_ = std::move(text);
  }
  void set_string(std::string_view text) {
    held_ = Held::String;
    text_.assign(text);
  }
  void set_integer(std::int64_t value) {
    held_ = Held::Integer;
    number_ = value;
  }
  void set_boolean(bool value) {
    held_ = Held::Boolean;
    number_ = value ? 1 : 0;
  }
  void clear() { held_ = Held::None; }

  friend bool operator==(const LooseScalar& a, const LooseScalar& b) {
    if (a.held_ != b.held_) return false;
    if (a.held_ == Held::String) return a.text_ == b.text_;
    return a.held_ == Held::None || a.number_ == b.number_;
  }

 private:
  enum class Held : std::uint8_t { None, String, Integer, Boolean };
  Held held_ = Held::None;
  std::int64_t number_ = 0;
  std::string text_;
};

// Nesting deeper than this many arrays/objects fails a read.
inline constexpr int kMaxDepth = 127;

struct JsonError {
  // The whole display text, e.g. "invalid type: null, expected a string at line 1 column 17";
  // the position is part of it when known.
  std::string message;
  std::size_t line = 0;    // 1-based; 0 when the error has no text position (value route)
  std::size_t column = 0;  // 1-based byte column of the last byte read; 0 when unknown

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

}  // namespace lcu::json

#pragma once
// A streaming JSON writer that keeps members in the order they are written.
//
// Compact mode writes no whitespace at all. Indented mode lays the text out as
// nlohmann::json::dump(2) does: two spaces per level, "key": value, empty containers as {} and
// [], no final line feed. Strings are escaped as nlohmann escapes them: \" \\ \b \f \n \r \t,
// other control characters as \u00XX in lower-case hex, "/" and DEL unescaped, non-ASCII kept
// as UTF-8; ill-formed UTF-8 is written as U+FFFD (one per maximal subpart), never an error.
// Doubles are written as nlohmann writes them (1.0, 1e+20); NaN and infinities as null.
//
//   lcu::json::JsonWriter w;
//   w.begin_object().member("id", 5).member("name", name).member("date", optional_date)
//    .key("tags").begin_array().value("a").end_array().end_object();
//   std::string text = std::move(w).take();
//
// Misuse (a value where a key belongs, unbalanced ends) is a programming error and ends the
// process through lcu::fatal.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lcu::json {

// Appends `text` as a JSON string (with its quotes) to `out`.
void append_escaped(std::string& out, std::string_view text);
std::string escaped(std::string_view text);

class JsonWriter {
 public:
  enum class Layout { Compact, Indented };
  explicit JsonWriter(Layout layout = Layout::Compact);

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);
  // A key already written as a JSON string, quotes included, that needs no escaping (the
  // record tables' names: see lcu/json/record_writer.hpp).
  JsonWriter& quoted_key(std::string_view quoted_name);

  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
  JsonWriter& value(bool flag);
  JsonWriter& value(std::nullptr_t);
  JsonWriter& value(double number);
  template <std::signed_integral I>
  requires(!std::same_as<I, bool>) JsonWriter& value(I number) {
    return signed_value(static_cast<std::int64_t>(number));
  }
  template <std::unsigned_integral U>
  requires(!std::same_as<U, bool>) JsonWriter& value(U number) {
    return unsigned_value(static_cast<std::uint64_t>(number));
  }
  // Any untyped value; its objects come out in the value's own (ascending) member order.
  JsonWriter& value(const nlohmann::json& any);
  template <class T>
  JsonWriter& value(const std::optional<T>& maybe) {
    return maybe ? value(*maybe) : null();
  }
  template <class T>
  JsonWriter& value(const std::vector<T>& items) {
    begin_array();
    for (const auto& item : items) value(item);
    return end_array();
  }
  JsonWriter& null() { return value(nullptr); }
  // Text that is already one JSON value, written unchanged (compact mode's fast path).
  JsonWriter& raw(std::string_view json_text);

  template <class T>
  JsonWriter& member(std::string_view name, const T& v) {
    key(name);
    return value(v);
  }

  // Room for this many bytes of text in all, so a large text is written without regrowing.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  // The text written so far; complete once every container is closed.
  const std::string& text() const& { return out_; }
  std::string take() && { return std::move(out_); }
  bool complete() const { return stack_.empty() && wrote_root_; }

 private:
  JsonWriter& signed_value(std::int64_t number);
  JsonWriter& unsigned_value(std::uint64_t number);
  void before_value();
  void before_key();
  void newline_indent(std::size_t level);

  struct Level {
    bool object;
    bool has_children;
    bool expecting_value;  // object: a key has been written
  };
  Layout layout_;
  std::string out_;
  std::vector<Level> stack_;
  bool wrote_root_ = false;
};

}  // namespace lcu::json

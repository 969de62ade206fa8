/*
 * Turns values into JSON text in one growing string. append_escaped quotes and escapes a string.
 * JsonWriter keeps a stack of open containers, and every key and value call first passes through
 * before_key or before_value. Those two place the commas and the indentation, and they check the
 * call order, ending the process through LT_EXPECT when it is broken. A key sets its object's
 * expecting_value flag and the next value clears it, so keys and values must alternate.
 */
#include "lcu/json/writer.hpp"

#include <charconv>

#include "lcu/util/fatal.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu::json {

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the pending run of bytes copied unchanged
  std::size_t i = 0;
  // Bytes that need no escape are not copied one at a time. They stay pending from run up to the
  // current index, and flush appends them in one piece before any escape or replacement is
  // written.
  const auto flush = [&](std::size_t end) { out.append(text.data() + run, end - run); };
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Non-ASCII bytes are checked as UTF-8. A valid sequence joins the pending run unchanged. An
    // ill-formed one becomes U+FFFD and its step.length bytes are skipped, so "a\xFFb" comes out
    // as a, U+FFFD, b.
    if (b >= 0x80) {
      const utf8::Step step = utf8::decode_step(text.substr(i));
      if (!step.valid) {
        flush(i);
        out.append("\xEF\xBF\xBD");  // U+FFFD
        i += step.length;
        run = i;
      } else {
        i += step.length;
      }
      continue;
    }
    if (b >= 0x20 && b != '"' && b != '\\') {
      ++i;
      continue;
    }
    flush(i);
    switch (b) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default:
        out.append("\\u00");
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
    ++i;
    run = i;
  }
  flush(i);
  out.push_back('"');
}

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_escaped(out, text);
  return out;
}

JsonWriter::JsonWriter(Layout layout) : layout_(layout) {}

void JsonWriter::newline_indent(std::size_t level) {
  out_.push_back('\n');
  out_.append(level * 2, ' ');
}

// At top level only one value is allowed. In an object the key has already written the comma and
// indentation, so only its flag is cleared. In an array a comma comes before every element but the
// first, and indented mode starts each element on a new line, two spaces per open container.
void JsonWriter::before_value() {
  if (stack_.empty()) {
    LT_EXPECT(!wrote_root_, "JsonWriter: a second top-level value");
    wrote_root_ = true;
    return;
  }
  Level& top = stack_.back();
  if (top.object) {
    LT_EXPECT(top.expecting_value, "JsonWriter: a value inside an object needs a key first");
    top.expecting_value = false;
    return;
  }
  if (top.has_children) out_.push_back(',');
  if (layout_ == Layout::Indented) newline_indent(stack_.size());
  top.has_children = true;
}

// A key is allowed only directly inside an object and never right after another key. It writes the
// separators for the whole member and marks that a value must follow.
void JsonWriter::before_key() {
  LT_EXPECT(!stack_.empty() && stack_.back().object && !stack_.back().expecting_value,
            "JsonWriter: a key outside an object or twice in a row");
  Level& top = stack_.back();
  if (top.has_children) out_.push_back(',');
  if (layout_ == Layout::Indented) newline_indent(stack_.size());
  top.has_children = true;
  top.expecting_value = true;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_key();
  append_escaped(out_, name);
  out_.append(layout_ == Layout::Indented ? ": " : ":");
  return *this;
}

JsonWriter& JsonWriter::quoted_key(std::string_view quoted_name) {
  before_key();
  out_.append(quoted_name);
  out_.append(layout_ == Layout::Indented ? ": " : ":");
  return *this;
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  stack_.push_back(Level{true, false, false});
  return *this;
}

// The level is popped before indenting, so the brace lines up with its parent's depth. An object
// with no members gets no line break and comes out as {}.
JsonWriter& JsonWriter::end_object() {
  LT_EXPECT(!stack_.empty() && stack_.back().object && !stack_.back().expecting_value,
            "JsonWriter: end_object without a matching begin_object or after a dangling key");
  const bool had_children = stack_.back().has_children;
  stack_.pop_back();
  if (layout_ == Layout::Indented && had_children) newline_indent(stack_.size());
  out_.push_back('}');
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  stack_.push_back(Level{false, false, false});
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  LT_EXPECT(!stack_.empty() && !stack_.back().object, "JsonWriter: end_array without a matching begin_array");
  const bool had_children = stack_.back().has_children;
  stack_.pop_back();
  if (layout_ == Layout::Indented && had_children) newline_indent(stack_.size());
  out_.push_back(']');
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  before_value();
  append_escaped(out_, text);
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  before_value();
  out_.append(flag ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::value(std::nullptr_t) {
  before_value();
  out_.append("null");
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  before_value();
  out_.append(nlohmann::json(number).dump());  // nlohmann's shortest round-trip form
  return *this;
}

JsonWriter& JsonWriter::signed_value(std::int64_t number) {
  before_value();
  // 24 bytes cover the longest 64-bit decimal, which is the 20 characters of INT64_MIN or
  // UINT64_MAX. to_chars's end pointer bounds what is appended.
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, number).ptr);
  return *this;
}

JsonWriter& JsonWriter::unsigned_value(std::uint64_t number) {
  before_value();
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, number).ptr);
  return *this;
}

// Walks the nlohmann value recursively through the typed writers, so nested values get the same
// separators and checks. Objects follow nlohmann's own iteration order.
JsonWriter& JsonWriter::value(const nlohmann::json& any) {
  using json = nlohmann::json;
  switch (any.type()) {
    case json::value_t::object:
      begin_object();
      for (auto it = any.begin(); it != any.end(); ++it) {
        key(it.key());
        value(it.value());
      }
      return end_object();
    case json::value_t::array:
      begin_array();
      for (const auto& element : any) value(element);
      return end_array();
    case json::value_t::string:
      return value(std::string_view(*any.get_ptr<const json::string_t*>()));
    case json::value_t::boolean:
      return value(*any.get_ptr<const json::boolean_t*>());
    case json::value_t::number_integer:
      return signed_value(*any.get_ptr<const json::number_integer_t*>());
    case json::value_t::number_unsigned:
      return unsigned_value(*any.get_ptr<const json::number_unsigned_t*>());
    case json::value_t::number_float:
      return value(*any.get_ptr<const json::number_float_t*>());
    // null, and the binary and discarded types, all come out as null.
    case json::value_t::null:
    case json::value_t::binary:
    case json::value_t::discarded:
      break;
  }
  return null();
}

// The text is appended unchecked, so it must already be exactly one JSON value in the wanted
// layout.
JsonWriter& JsonWriter::raw(std::string_view json_text) {
  before_value();
  out_.append(json_text);
  return *this;
}

}  // namespace lcu::json

// The reference route: nlohmann's SAX parser drives the engine. It decides the texts simdjson
// refuses, and its messages, with line and column, are the reader's error texts.
#include <algorithm>
#include <exception>
#include <iterator>

#include "lcu/json/engine.hpp"
#include "lcu/json/reader.hpp"

namespace lcu::json::detail {

namespace {

// A char iterator that reports how far nlohmann's lexer has read, for error positions.
struct TrackingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* p = nullptr;
  const char** mark = nullptr;

  reference operator*() const { return *p; }
  TrackingIterator& operator++() {
    *mark = ++p;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) { return a.p == b.p; }
};

// Elements of tolerant lists as slices of the text: a container element runs from its opening
// bracket (the lexer has taken exactly that byte when the element begins) to the lexer's mark.
class TextElements final : public ElementSource {
 public:
  explicit TextElements(const char* const* mark) : mark_(mark) {}

  void element_begins(std::size_t level, bool container) override {
    if (starts_.size() <= level) starts_.resize(level + 1);
    starts_[level] = container ? *mark_ - 1 : nullptr;
  }
  std::optional<nlohmann::json> element_value(std::size_t level) override {
    const char* start = starts_[level];
    if (start == nullptr || *mark_ <= start) return std::nullopt;
    auto value = parse_value(std::string_view(start, static_cast<std::size_t>(*mark_ - start)));
    if (!value) return std::nullopt;
    return std::move(*value);
  }

 private:
  const char* const* mark_;
  std::vector<const char*> starts_;
};

class SaxHandler {
 public:
  using json = nlohmann::json;
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  explicit SaxHandler(Engine& engine) : engine_(engine) {}

  bool null() { return scalar(Event{EventKind::Null}); }
  bool boolean(bool v) {
    Event e{EventKind::Bool};
    e.boolean = v;
    return scalar(e);
  }
  bool number_integer(number_integer_t v) {
    Event e{EventKind::Int};
    e.integer = v;
    return scalar(e);
  }
  bool number_unsigned(number_unsigned_t v) {
    Event e{EventKind::Uint};
    e.unsigned_integer = v;
    return scalar(e);
  }
  bool number_float(number_float_t v, const string_t&) {
    Event e{EventKind::Float};
    e.floating = v;
    return scalar(e);
  }
  bool string(string_t& v) {
    Event e{EventKind::String};
    e.text = v;
    e.string = &v;
    return scalar(e);
  }
  bool binary(binary_t&) { return engine_.fail_hard("invalid type: binary data"); }
  bool start_object(std::size_t) { return engine_.value(Event{EventKind::Object}); }
  bool key(string_t& k) { return engine_.key(Key{k, &k}); }
  bool end_object() { return engine_.end_container(); }
  bool start_array(std::size_t) { return engine_.value(Event{EventKind::Array}); }
  bool end_array() { return engine_.end_container(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    syntax_position_ = position;
    if (engine_.root_done()) return engine_.fail_hard("trailing characters");
    // nlohmann's text is "[json.exception.parse_error.101] parse error at line 1, column 4:
    // syntax error while parsing value - ..."; keep the description, we add the position.
    std::string_view what = ex.what();
    if (const auto colon = what.find(": "); colon != std::string_view::npos) what.remove_prefix(colon + 2);
    return engine_.fail_hard(std::string(what));
  }

  std::optional<std::size_t> syntax_position() const { return syntax_position_; }

 private:
  bool scalar(const Event& e) { return engine_.value(e); }

  Engine& engine_;
  std::optional<std::size_t> syntax_position_;
};

JsonError error_at(std::string_view text, std::size_t consumed, std::string message) {
  consumed = std::min(consumed, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i + 1 < consumed; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  const std::size_t column = consumed - line_start;
  message += " at line " + number_text(static_cast<std::uint64_t>(line)) + " column " +
             number_text(static_cast<std::uint64_t>(column));
  return JsonError{std::move(message), line, column};
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::optional<JsonError> run_reference(std::string_view text, Slot root) {
  Engine engine(root);
  SaxHandler handler(engine);
  const char* mark = text.data();
  TextElements elements(&mark);
  engine.set_source(&elements);
  try {
    TrackingIterator first{text.data(), &mark};
    TrackingIterator last{text.data() + text.size(), &mark};
    const bool ok = nlohmann::json::sax_parse(first, last, &handler, nlohmann::json::input_format_t::json,
                                              /*strict=*/true, /*ignore_comments=*/false);
    if (ok && !engine.failed()) {
      // nlohmann's lexer takes a NUL byte for the end of the input and would accept "{}\0junk".
      // A NUL inside a string or before the value already failed, so one here trails the value.
      const auto nul = text.find('\0');
      if (nul == std::string_view::npos) return std::nullopt;
      return error_at(text, nul + 1, "trailing characters");
    }
  } catch (const std::exception& ex) {
    engine.fail_hard(std::string("cannot read JSON: ") + ex.what());
  }
  const std::size_t consumed = handler.syntax_position().value_or(static_cast<std::size_t>(mark - text.data()));
  return error_at(text, consumed, std::move(engine.error()));
}

}  // namespace

std::optional<JsonError> run_text_reference(std::string_view text, Slot root) {
  // nlohmann would skip it silently; a byte order mark is not JSON whitespace. (simdjson
  // refuses it too.)
  if (text.substr(0, 3) == kByteOrderMark) return error_at(text, 1, "expected value, found a byte order mark");
  return run_reference(text, root);
}

}  // namespace lcu::json::detail

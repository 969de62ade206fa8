#include "lcu/json/fast_route.hpp"

#include <cstring>

#include "lcu/json/reader.hpp"

namespace lcu::json::detail {

ParserPool& parser_pool() {
  static ParserPool pool;
  return pool;
}

namespace {

bool is_number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

}  // namespace

// The integer zeros of a valid JSON text in document order, true where written "-0".
std::vector<bool> zero_signs(std::string_view text) {
  std::vector<bool> signs;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '"') {
      // To the closing quote: one not preceded by an odd run of backslashes.
      const std::size_t open = i;
      for (;;) {
        const void* quote = std::memchr(text.data() + i + 1, '"', n - i - 1);
        if (quote == nullptr) return signs;  // cannot happen in a valid text
        i = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
        std::size_t backslashes = 0;
        while (i - backslashes - 1 > open && text[i - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) break;
      }
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t digits = c == '-' ? i + 1 : i;
      std::size_t end = i + 1;
      while (end < n && is_number_byte(text[end])) ++end;
      if (end == digits + 1 && text[digits] == '0') signs.push_back(c == '-');
      i = end;
    } else {
      ++i;
    }
  }
  return signs;
}

// The integer zeros in `e`, as FastWalker::walk counts them.
std::size_t count_zeros(simdjson::dom::element e) {
  using simdjson::dom::element_type;
  std::size_t n = 0;
  switch (e.type()) {
    case element_type::ARRAY: {
      simdjson::dom::array array;
      if (e.get_array().get(array) != simdjson::SUCCESS) break;  // the type is known
      for (simdjson::dom::element child : array) n += count_zeros(child);
      break;
    }
    case element_type::OBJECT: {
      simdjson::dom::object object;
      if (e.get_object().get(object) != simdjson::SUCCESS) break;
      for (simdjson::dom::key_value_pair member : object) n += count_zeros(member.value);
      break;
    }
    case element_type::INT64:
      n = e.get_int64().value_unsafe() == 0 ? 1 : 0;
      break;
    default:
      break;
  }
  return n;
}

// The text parsed by `parser`; false when simdjson does not read it.
bool parse_fast(Text input, FastParser& parser, simdjson::dom::element& document) {
  const std::string_view text = input.view();
  const char* bytes = text.data();
  if (input.readable() < text.size() + simdjson::SIMDJSON_PADDING) {
    if (parser.copy_size < text.size() + simdjson::SIMDJSON_PADDING) {
      parser.copy_size = text.size() + simdjson::SIMDJSON_PADDING;
      parser.copy = std::make_unique_for_overwrite<char[]>(parser.copy_size);
    }
    std::memcpy(parser.copy.get(), text.data(), text.size());
    std::memset(parser.copy.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    bytes = parser.copy.get();
  }
  return parser.dom.parse(bytes, text.size(), /*realloc_if_needed=*/false).get(document) == simdjson::SUCCESS;
}

namespace {

// Reads the text with simdjson; false when it does not read (the caller then asks the
// reference).
bool run_fast(Text input, Slot root) {
  return run_fast_walk(input, root, [](FastWalker& walker, Engine& engine, simdjson::dom::element document) {
    return walker.walk(document) && !engine.failed();
  });
}

}  // namespace

std::optional<JsonError> run_text(Text text, Slot root) {
  if (fast_route_read([&] { return run_fast(text, root); })) return std::nullopt;
  return run_text_reference(text.view(), root);
}

bool run_text_fast(Text text, Slot root) { return run_fast(text, root); }

}  // namespace lcu::json::detail

namespace lcu::json {

Result<nlohmann::json, JsonError> parse_value(Text text) { return read<nlohmann::json>(text); }

void release_idle_parsers() { detail::parser_pool().clear(); }

bool is_json(std::string& text) {
  text.reserve(text.size() + simdjson::SIMDJSON_PADDING);  // read in place
  // Not one of the pool's parsers: a large answer's buffers would stay with the pool.
  simdjson::dom::parser parser;
  if (parser.parse(text.data(), text.size(), false).error() == simdjson::SUCCESS) return true;
  return read<AnyValue>(text).has_value();
}

}  // namespace lcu::json

#pragma once
// The fast route: simdjson tokenizes the whole text into a parsed document, which a walk replays
// as the engine's events. Shared by the whole-text reading (fast_route.cpp) and the parallel
// reading (parallel.cpp, piece_stream.cpp); only the reader's own sources include it, as only
// they see simdjson. Callers use reader.hpp.
#include <simdjson.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "lcu/json/consumers.hpp"
#include "lcu/json/engine.hpp"
#include "lcu/json/read_types.hpp"

namespace lcu::json::detail {

static_assert(kReadPadding == simdjson::SIMDJSON_PADDING);

// A simdjson parser with its buffers, and room for a padded copy of texts that come without
// spare bytes behind them.
struct FastParser {
  simdjson::dom::parser dom;
  std::unique_ptr<char[]> copy;
  std::size_t copy_size = 0;
};

// Parsers are reused: their buffers grow to the largest text read and stay. A few are kept for
// the threads that read at the same time; one that grew past a large answer is let go.
class ParserPool {
 public:
  std::unique_ptr<FastParser> take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        auto parser = std::move(idle_.back());
        idle_.pop_back();
        return parser;
      }
    }
    auto parser = std::make_unique<FastParser>();
    // simdjson refuses deeper texts itself; the reference reading then reports them.
    if (parser->dom.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, kMaxDepth) != simdjson::SUCCESS) return nullptr;
    return parser;
  }

  // The idle parsers go; those in use come back as usual.
  void clear() {
    std::vector<std::unique_ptr<FastParser>> gone;
    std::lock_guard lock(mutex_);
    gone.swap(idle_);
  }

  void give_back(std::unique_ptr<FastParser> parser) {
    if (!parser || parser->dom.capacity() > kKeptCapacity) return;
    std::lock_guard lock(mutex_);
    if (idle_.size() < kKeptParsers) idle_.push_back(std::move(parser));
  }

 private:
  static constexpr std::size_t kKeptParsers = 8;
  static constexpr std::size_t kKeptCapacity = std::size_t{16} << 20;
  std::mutex mutex_;
  std::vector<std::unique_ptr<FastParser>> idle_;
};

ParserPool& parser_pool();

// The integer zeros of a valid JSON text in document order, true where written "-0".
std::vector<bool> zero_signs(std::string_view text);

// Replays simdjson's parsed document as the engine's events.
class FastWalker final : public ElementSource {
 public:
  // `zeros_before` counts the integer zeros of the text before the walked element, asked only
  // when a zero's sign matters (null: the walk starts at the top of the text).
  FastWalker(std::string_view text, Engine& engine, std::function<std::size_t()> zeros_before = nullptr)
      : text_(text), engine_(&engine), zeros_before_(std::move(zeros_before)) {}

  // A value not delivered that holds `zeros` integer zeros: the zeros after it keep their places.
  void passed_over(std::size_t zeros) { zeros_ += zeros; }

  // The opening event of array `e` alone (its elements and end are the caller's to deliver).
  bool begin_array(simdjson::dom::element e) {
    Event event;
    event.kind = EventKind::Array;
    delivering_ = e;
    return engine_->value(event);
  }

  bool walk(simdjson::dom::element e) {
    using simdjson::dom::element_type;
    Event event;
    switch (e.type()) {
      case element_type::ARRAY: {
        event.kind = EventKind::Array;
        delivering_ = e;
        if (!engine_->value(event)) return false;
        simdjson::dom::array array;
        if (e.get_array().get(array) != simdjson::SUCCESS) return false;  // the type is known
        for (simdjson::dom::element child : array) {
          if (!walk_or_read_over(child)) return false;
        }
        return engine_->end_container();
      }
      case element_type::OBJECT: {
        event.kind = EventKind::Object;
        delivering_ = e;
        if (!engine_->value(event)) return false;
        simdjson::dom::object object;
        if (e.get_object().get(object) != simdjson::SUCCESS) return false;
        for (simdjson::dom::key_value_pair member : object) {
          if (!engine_->key(Key{member.key}) || !walk_or_read_over(member.value)) return false;
        }
        return engine_->end_container();
      }
      case element_type::INT64: {
        // nlohmann keeps non-negative integers unsigned; "-0" is a signed zero there, which
        // zero_is_negative() tells apart.
        const std::int64_t v = e.get_int64().value_unsafe();
        if (v < 0) {
          event.kind = EventKind::Int;
          event.integer = v;
        } else {
          event.kind = EventKind::Uint;
          event.unsigned_integer = static_cast<std::uint64_t>(v);
          if (v == 0) ++zeros_;
        }
        break;
      }
      case element_type::UINT64:
        event.kind = EventKind::Uint;
        event.unsigned_integer = e.get_uint64().value_unsafe();
        break;
      case element_type::DOUBLE:
        event.kind = EventKind::Float;
        event.floating = e.get_double().value_unsafe();
        break;
      case element_type::STRING:
        event.kind = EventKind::String;
        event.text = e.get_string().value_unsafe();
        break;
      case element_type::BOOL:
        event.kind = EventKind::Bool;
        event.boolean = e.get_bool().value_unsafe();
        break;
      case element_type::NULL_VALUE:
        event.kind = EventKind::Null;
        break;
    }
    return engine_->value(event);
  }

  // A value nothing is read from (a member no record names, and everything inside one) goes to
  // the engine as a whole: most members of the client's larger answers are such, and their events
  // cost more than the tokenizing. Its integer zeros still count, as walk() counts them.
  bool walk_or_read_over(simdjson::dom::element e) {
    if (!engine_->next_is_read_over()) return walk(e);
    int levels = 0;
    measure(e, 0, levels);
    return engine_->read_over(levels);
  }

  // The nesting below `e` (at `level`) into `deepest`, and its integer zeros into zeros_.
  void measure(simdjson::dom::element e, int level, int& deepest) {
    using simdjson::dom::element_type;
    switch (e.type()) {
      case element_type::ARRAY: {
        deepest = std::max(deepest, level + 1);
        simdjson::dom::array array;
        if (e.get_array().get(array) != simdjson::SUCCESS) return;  // the type is known
        for (simdjson::dom::element child : array) measure(child, level + 1, deepest);
        return;
      }
      case element_type::OBJECT: {
        deepest = std::max(deepest, level + 1);
        simdjson::dom::object object;
        if (e.get_object().get(object) != simdjson::SUCCESS) return;
        for (simdjson::dom::key_value_pair member : object) measure(member.value, level + 1, deepest);
        return;
      }
      case element_type::INT64:
        if (e.get_int64().value_unsafe() == 0) ++zeros_;
        return;
      default:
        return;
    }
  }

  void element_begins(std::size_t level, bool container) override {
    if (elements_.size() <= level) elements_.resize(level + 1);
    elements_[level] = Element{delivering_, zeros_, container};
  }

  // The element replayed into a value, exactly as parse_value reads its text.
  std::optional<nlohmann::json> element_value(std::size_t level) override {
    const Element element = elements_[level];
    if (!element.container) return std::nullopt;
    nlohmann::json value;
    Engine engine(Slot{&consume_raw, &value});
    engine.set_source(this);
    Engine* const outer = engine_;
    const std::size_t zeros = zeros_;
    engine_ = &engine;
    zeros_ = element.zeros_before;
    const bool ok = walk(element.value);
    engine_ = outer;
    zeros_ = zeros;
    if (!ok) return std::nullopt;
    return value;
  }

  bool zero_is_negative() override {
    if (!signs_) signs_ = zero_signs(text_);
    if (zeros_before_) {
      base_ = zeros_before_();
      zeros_before_ = nullptr;
    }
    const std::size_t index = base_ + zeros_ - 1;
    return index < signs_->size() && (*signs_)[index];
  }

 private:
  struct Element {
    simdjson::dom::element value;
    std::size_t zeros_before = 0;
    bool container = false;
  };

  std::string_view text_;
  Engine* engine_;
  simdjson::dom::element delivering_;
  std::size_t zeros_ = 0;  // integer zeros delivered so far
  std::optional<std::vector<bool>> signs_;
  std::vector<Element> elements_;
  std::function<std::size_t()> zeros_before_;
  std::size_t base_ = 0;
};

std::size_t count_zeros(simdjson::dom::element e);

// The text parsed by `parser`; false when simdjson does not read it.
bool parse_fast(Text input, FastParser& parser, simdjson::dom::element& document);

// Parses the text with simdjson and has `walk` (walker, engine, document) deliver it to `root`;
// false when it does not parse or the walk fails. Nothing reaches the engine unless simdjson
// accepted the whole text.
template <class Walk>
bool run_fast_walk(Text input, Slot root, Walk walk) {
  auto& pool = parser_pool();
  std::unique_ptr<FastParser> parser = pool.take();
  if (!parser) return false;
  bool ok = false;
  simdjson::dom::element document;
  if (parse_fast(input, *parser, document)) {
    Engine engine(root);
    FastWalker walker(input.view(), engine);
    engine.set_source(&walker);
    ok = walk(walker, engine, document);
  }
  pool.give_back(std::move(parser));
  return ok;
}

}  // namespace lcu::json::detail

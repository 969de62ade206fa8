/*
 * Reads JSON into typed destinations through one event-driven Engine fed by two routes: run_text
 * drives nlohmann's SAX parser over text, and run_value walks an nlohmann tree that is already
 * built. Each value arrives as an Event, and the Engine takes the Slot for it from the top Frame's
 * ops (or the root slot when the stack is empty). A slot's consume function either stores a scalar
 * or pushes a Frame whose ops hand out the slots for the container's keys and elements. A slot
 * with no consumer reads its value over, so unknown fields leave nothing behind. Inside a tolerant
 * list one element may fail softly: the rest of it is skipped and the element dropped, and on the
 * text route it may be reread alone. Only the first hard message is kept, and the text route adds
 * its line and column.
 */
#include "lcu/util/json_reader.hpp"

#include <charconv>
#include <exception>
#include <iterator>
#include <limits>

#include "lcu/util/json_writer.hpp"

namespace lcu::json {
namespace detail {

namespace {

// Writes the decimal text of v. 24 bytes hold any 64-bit value, since the longest text has 20
// characters.
std::string number_text(std::int64_t v) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string number_text(std::uint64_t v) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// What the reader found, for error texts: "null", "integer `5`", "string \"x\"", "map", ...
std::string describe(const Event& e) {
  // Every EventKind has a case; the return after the switch is reached only by a kind value
  // outside the enum.
  switch (e.kind) {
    case EventKind::Null: return "null";
    case EventKind::Bool: return e.boolean ? "boolean `true`" : "boolean `false`";
    case EventKind::Int: return "integer `" + number_text(e.integer) + "`";
    case EventKind::Uint: return "integer `" + number_text(e.unsigned_integer) + "`";
    case EventKind::Float:
      // As nlohmann writes it back (1e3 shows as 1000.0), so both routes word it alike.
      return "floating point `" + nlohmann::json(e.floating).dump() + "`";
    // The string is escaped as JSON writes it, so a string x reads as string "x" in the message.
    case EventKind::String: return "string " + escaped(e.string ? *e.string : std::string());
    case EventKind::Object: return "map";
    case EventKind::Array: return "sequence";
  }
  return "value";
}

// --- frames --------------------------------------------------------------------------------

bool no_key(Frame&, std::string&, Engine&) { return true; }

// An empty slot has no consumer, so a scalar is dropped and a container gets one more skipping
// frame; every element of a skipped container ends up here.
bool skip_next(Frame&, Slot& slot, Engine&) {
  slot = Slot{};
  return true;
}
constexpr FrameOps kSkipOps{&no_key, &skip_next, nullptr};

// Field i owns bit i of f.state. With fields {id, name}, the key "name" sets bit 1 and pending 1,
// and a second "name" in the same object fails as a duplicate. An unknown key sets pending -1, so
// its value is read over.
bool record_key(Frame& f, std::string& key, Engine& engine) {
  const auto& info = *static_cast<const RecordInfo*>(f.info);
  for (std::size_t i = 0; i < info.count; ++i) {
    if (info.fields[i].key != key) continue;
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (f.state & bit) return engine.fail("duplicate field `" + key + "`");
    f.state |= bit;
    f.pending = static_cast<std::int64_t>(i);
    return true;
  }
  f.pending = -1;
  return true;
}

// pending is the field chosen by the key just before; the value goes to that field's address
// inside the destination record.
bool record_next(Frame& f, Slot& slot, Engine&) {
  if (f.pending < 0) {
    slot = Slot{};
    return true;
  }
  const auto& field = static_cast<const RecordInfo*>(f.info)->fields[f.pending];
  slot = Slot{field.consume, field.address(f.dst)};
  return true;
}
constexpr FrameOps kRecordObjectOps{&record_key, &record_next, nullptr};

// Here f.state counts the elements taken, so element i goes to field i. With 2 fields, a third
// element fails with "invalid length: more than 2 elements, expected" followed by the record's
// name.
bool positional_next(Frame& f, Slot& slot, Engine& engine) {
  const auto& info = *static_cast<const RecordInfo*>(f.info);
  if (f.state >= info.count) {
    return engine.fail("invalid length: more than " + number_text(static_cast<std::uint64_t>(info.count)) +
                       " elements, expected " + std::string(info.name));
  }
  const auto& field = info.fields[f.state++];
  slot = Slot{field.consume, field.address(f.dst)};
  return true;
}
constexpr FrameOps kRecordArrayOps{&no_key, &positional_next, nullptr};

// Every element gets a new place from info.emplace in the destination before its value arrives.
bool sequence_next(Frame& f, Slot& slot, Engine&) {
  const auto& info = *static_cast<const SequenceInfo*>(f.info);
  slot = Slot{info.element, info.emplace(f.dst)};
  return true;
}
constexpr FrameOps kSequenceOps{&no_key, &sequence_next, nullptr};

// Key and value are two events, so the place made for the key waits in f.aux until the value
// comes.
bool map_key(Frame& f, std::string& key, Engine&) {
  f.aux = static_cast<const MapInfo*>(f.info)->slot(f.dst, key);
  return true;
}
bool map_next(Frame& f, Slot& slot, Engine&) {
  slot = Slot{static_cast<const MapInfo*>(f.info)->value, f.aux};
  return true;
}
constexpr FrameOps kMapOps{&map_key, &map_next, nullptr};

// Same as a map, but through prepare. Because value_done calls child_done after each value,
// entries_done hands each finished entry to the destination through deliver.
bool entries_key(Frame& f, std::string& key, Engine&) {
  f.aux = static_cast<const EntriesInfo*>(f.info)->prepare(f.dst, key);
  return true;
}
bool entries_next(Frame& f, Slot& slot, Engine&) {
  slot = Slot{static_cast<const EntriesInfo*>(f.info)->value, f.aux};
  return true;
}
void entries_done(Frame& f, Engine&) { static_cast<const EntriesInfo*>(f.info)->deliver(f.dst); }
constexpr FrameOps kEntriesOps{&entries_key, &entries_next, &entries_done};

bool raw_object_key(Frame& f, std::string& key, Engine&) {
  // operator[] keeps one member per name: a repeated name is overwritten, so the last wins.
  f.aux = &(*static_cast<nlohmann::json*>(f.dst))[std::move(key)];
  return true;
}
// consume_raw builds a member of any shape, containers included, into the tree.
bool raw_object_next(Frame& f, Slot& slot, Engine&) {
  slot = Slot{&consume_raw, f.aux};
  return true;
}
constexpr FrameOps kRawObjectOps{&raw_object_key, &raw_object_next, nullptr};

// The pointer to back() is used only while this element's value is read. The next push_back, which
// may move the elements, comes only with the next element.
bool raw_array_next(Frame& f, Slot& slot, Engine&) {
  auto& array = *static_cast<nlohmann::json*>(f.dst);
  array.push_back(nullptr);
  slot = Slot{&consume_raw, &array.back()};
  return true;
}
constexpr FrameOps kRawArrayOps{&no_key, &raw_array_next, nullptr};

// Places are made as in a sequence, and tolerant_done runs after each element to settle whether it
// stays.
bool tolerant_next(Frame& f, Slot& slot, Engine&) {
  const auto& info = *static_cast<const TolerantInfo*>(f.info);
  slot = Slot{info.element, info.emplace(f.dst)};
  return true;
}
void tolerant_done(Frame& f, Engine& engine) { engine.end_tolerant_element(f); }
constexpr FrameOps kTolerantOps{&no_key, &tolerant_next, &tolerant_done};

}  // namespace

// --- engine ----------------------------------------------------------------------------------

bool Engine::fail(std::string message) {
  // Inside an open tolerant element the failure is only marked and its message dropped; recover
  // then turns the false into skipping the element.
  if (element_open_) {
    element_soft_failed_ = true;
    return false;
  }
  return fail_hard(std::move(message));
}

// Clearing the soft flag makes recover return false, so the read ends. Only the first message is
// stored, and later ones raised while unwinding do not replace it.
bool Engine::fail_hard(std::string message) {
  element_soft_failed_ = false;
  if (!failed_) {
    failed_ = true;
    error_ = std::move(message);
  }
  return false;
}

// For example, a string x where a boolean is expected gives: invalid type: string "x", expected a
// boolean.
bool Engine::invalid_type(const Event& event, std::string_view expected) {
  return fail("invalid type: " + describe(event) + ", expected " + std::string(expected));
}

bool Engine::invalid_value(const Event& event, std::string_view expected) {
  return fail("invalid value: " + describe(event) + ", expected " + std::string(expected));
}

// The slot comes from the top frame's next, or from root_ for the outermost value. A container is
// counted in depth_ and handed to its consumer; a scalar is stored and then reported done.
bool Engine::value(const Event& event) {
  const bool container = event.kind == EventKind::Object || event.kind == EventKind::Array;
  Slot slot = root_;
  if (!stack_.empty()) {
    Frame& top = stack_.back();
    // tolerant_frame_ is the index of the list's frame. When that frame is on top, this event
    // starts a new element.
    if (stack_.size() - 1 == tolerant_frame_) {
      // A new element of the tolerant list begins. At a container's opening the lexer has
      // taken exactly its bracket, so the element's text starts one byte back.
      element_open_ = true;
      element_failed_ = false;
      // The start is kept only for a container element whose text is tracked, so a failed scalar
      // element is never reread.
      element_start_ = container && mark_ != nullptr ? *mark_ - 1 : nullptr;
      if (!top.ops->next(top, slot, *this)) return recover(container);
      // In an objects-only list, an element such as 1 or [2] fails softly here and is skipped.
      if (static_cast<const TolerantInfo*>(top.info)->objects_only && event.kind != EventKind::Object) {
        fail("not an object");
        return recover(container);
      }
    } else if (!top.ops->next(top, slot, *this)) {
      return recover(container);
    }
  }
  if (container) {
    // The depth limit ends the read even inside a tolerant element, because it uses fail_hard.
    if (++depth_ > kMaxDepth) return fail_hard("recursion limit exceeded");
    if (slot.consume == nullptr) {
      push(Frame{&kSkipOps});
      return true;
    }
    if (slot.consume(slot.dst, event, *this)) return true;  // pushed the container's frame
    // The container failed before its frame was pushed, so its level is taken back here; recover
    // counts it again when it skips the container.
    --depth_;
    return recover(container);
  }
  // A scalar with no consumer is dropped. Either way the parent frame learns that one value ended.
  if (slot.consume != nullptr && !slot.consume(slot.dst, event, *this)) return recover(container);
  value_done();
  return true;
}

bool Engine::key(std::string& key) {
  // Key events come only inside an object, whose frame is then on the stack.
  Frame& top = stack_.back();
  if (top.ops->key(top, key, *this)) return true;
  return recover(false);
}

bool Engine::end_container() {
  --depth_;
  // When the frame that closes is the tolerant list itself, the list ends and a later one may
  // begin.
  if (stack_.size() - 1 == tolerant_frame_) {
    tolerant_frame_ = kNone;
    element_open_ = false;
  }
  stack_.pop_back();
  value_done();
  return true;
}

// A consumer failed. Outside a tolerant element that ends the read. Inside one, the element is
// marked failed and the rest of its value is read over: every container still open inside it
// (and the one this event opens) gets a skipping frame.
bool Engine::recover(bool container) {
  // No soft failure means a hard one, and false ends the read.
  if (!element_soft_failed_) return false;
  element_soft_failed_ = false;
  element_failed_ = true;
  // Every frame the failed element pushed is discarded; from here on its remaining text only needs
  // to be read over.
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(tolerant_frame_ + 1), stack_.end());
  if (container && ++depth_ > kMaxDepth) return fail_hard("recursion limit exceeded");
  // Take a list opened at depth 1 (tolerant_depth_ 1). A bad field in an object nested in the
  // element's object fails at depth 3, so open is 2. Two skipping frames are pushed, and the
  // element's two remaining closing brackets pop them.
  const int open = depth_ - tolerant_depth_;
  for (int i = 0; i < open; ++i) push(Frame{&kSkipOps});
  if (open == 0) value_done();  // a scalar element: it ends here
  return true;
}

// Only one tolerant list may be open at a time. tolerant_depth_ takes the depth that already
// counts the list's own bracket, which recover measures from.
bool Engine::begin_tolerant(const Frame& frame) {
  if (tolerant_frame_ != kNone) return fail_hard("tolerant lists do not nest");
  push(frame);
  tolerant_frame_ = stack_.size() - 1;
  tolerant_depth_ = depth_;
  return true;
}

// element_failed_ is set only by recover; a good element stays as it was filled.
void Engine::end_tolerant_element(Frame& frame) {
  element_open_ = false;
  if (!element_failed_) return;
  element_failed_ = false;
  const auto& info = *static_cast<const TolerantInfo*>(frame.info);
  info.drop(frame.dst);
  // The strict reading failed; the element alone, parsed, may still read (a repeated member
  // keeps its last value there). Its text runs from its opening bracket to the lexer's mark.
  if (element_start_ != nullptr && mark_ != nullptr && *mark_ > element_start_) {
    info.reread(frame.dst, std::string_view(element_start_, static_cast<std::size_t>(*mark_ - element_start_)));
  }
}

void Engine::value_done() {
  // With the stack empty the root value is complete, and parse_error then reports any later syntax
  // error as trailing characters.
  if (stack_.empty()) {
    root_done_ = true;
    return;
  }
  Frame& top = stack_.back();
  if (top.ops->child_done != nullptr) top.ops->child_done(top, *this);
}

// --- consumers -------------------------------------------------------------------------------

namespace {

template <class U>
bool consume_unsigned(void* dst, const Event& e, Engine& engine, std::string_view name) {
  // For example, 300 read into a u8 fails with: invalid value: integer `300`, expected u8.
  if (e.kind == EventKind::Uint) {
    if (e.unsigned_integer > std::numeric_limits<U>::max()) return engine.invalid_value(e, name);
    *static_cast<U*>(dst) = static_cast<U>(e.unsigned_integer);
    return true;
  }
  if (e.kind == EventKind::Int) {  // nlohmann reads "-0" as a signed 0
    // Only a signed zero passes, so -1 is an invalid value and not an invalid type.
    if (e.integer != 0) return engine.invalid_value(e, name);
    *static_cast<U*>(dst) = 0;
    return true;
  }
  return engine.invalid_type(e, name);
}

}  // namespace

bool consume_i64(void* dst, const Event& e, Engine& engine) {
  if (e.kind == EventKind::Int) {
    *static_cast<std::int64_t*>(dst) = e.integer;
    return true;
  }
  if (e.kind == EventKind::Uint) {
    // For example, 9223372036854775808, one above the i64 maximum, fails as an invalid value.
    if (e.unsigned_integer > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return engine.invalid_value(e, "i64");
    }
    *static_cast<std::int64_t*>(dst) = static_cast<std::int64_t>(e.unsigned_integer);
    return true;
  }
  return engine.invalid_type(e, "i64");
}

bool consume_u64(void* dst, const Event& e, Engine& engine) { return consume_unsigned<std::uint64_t>(dst, e, engine, "u64"); }
bool consume_u32(void* dst, const Event& e, Engine& engine) { return consume_unsigned<std::uint32_t>(dst, e, engine, "u32"); }
bool consume_u16(void* dst, const Event& e, Engine& engine) { return consume_unsigned<std::uint16_t>(dst, e, engine, "u16"); }
bool consume_u8(void* dst, const Event& e, Engine& engine) { return consume_unsigned<std::uint8_t>(dst, e, engine, "u8"); }

bool consume_bool(void* dst, const Event& e, Engine& engine) {
  if (e.kind != EventKind::Bool) return engine.invalid_type(e, "a boolean");
  *static_cast<bool*>(dst) = e.boolean;
  return true;
}

bool consume_string(void* dst, const Event& e, Engine& engine) {
  if (e.kind != EventKind::String) return engine.invalid_type(e, "a string");
  *static_cast<std::string*>(dst) = std::move(*e.string);
  return true;
}

bool consume_double(void* dst, const Event& e, Engine& engine) {
  auto& out = *static_cast<double*>(dst);
  switch (e.kind) {
    case EventKind::Float: out = e.floating; return true;
    // Integers are taken as f64 too, so 5 and 5.0 both read.
    case EventKind::Int: out = static_cast<double>(e.integer); return true;
    case EventKind::Uint: out = static_cast<double>(e.unsigned_integer); return true;
    default: return engine.invalid_type(e, "f64");
  }
}

bool consume_raw(void* dst, const Event& e, Engine& engine) {
  auto& out = *static_cast<nlohmann::json*>(dst);
  switch (e.kind) {
    case EventKind::Null: out = nullptr; return true;
    case EventKind::Bool: out = e.boolean; return true;
    case EventKind::Int: out = e.integer; return true;
    case EventKind::Uint: out = e.unsigned_integer; return true;
    case EventKind::Float: out = e.floating; return true;
    case EventKind::String: out = std::move(*e.string); return true;
    // A container gets a frame that fills the new object or array from the events that follow.
    case EventKind::Object:
      out = nlohmann::json::object();
      engine.push(Frame{&kRawObjectOps, &out});
      return true;
    case EventKind::Array:
      out = nlohmann::json::array();
      engine.push(Frame{&kRawArrayOps, &out});
      return true;
  }
  return engine.invalid_type(e, "any value");
}

bool consume_record(void* dst, const Event& e, Engine& engine, const RecordInfo& info) {
  if (e.kind == EventKind::Object) {
    engine.push(Frame{&kRecordObjectOps, dst, &info});
    return true;
  }
  // The array form is accepted only for positional records; otherwise an array is an invalid type
  // named after the record.
  if (e.kind == EventKind::Array && info.positional) {
    engine.push(Frame{&kRecordArrayOps, dst, &info});
    return true;
  }
  return engine.invalid_type(e, info.name);
}

bool consume_sequence(void* dst, const Event& e, Engine& engine, const SequenceInfo& info) {
  if (e.kind != EventKind::Array) return engine.invalid_type(e, "a sequence");
  engine.push(Frame{&kSequenceOps, dst, &info});
  return true;
}

bool consume_map(void* dst, const Event& e, Engine& engine, const MapInfo& info) {
  if (e.kind != EventKind::Object) return engine.invalid_type(e, "a map");
  engine.push(Frame{&kMapOps, dst, &info});
  return true;
}

bool consume_tolerant(void* dst, const Event& e, Engine& engine, const TolerantInfo& info) {
  // A list inside another tolerant list fails hard in begin_tolerant.
  if (e.kind == EventKind::Array) return engine.begin_tolerant(Frame{&kTolerantOps, dst, &info});
  // Any other value gives an empty list.
  if (e.kind == EventKind::Object) engine.push(Frame{&kSkipOps});
  return true;
}

bool consume_entries(void* dst, const Event& e, Engine& engine, const EntriesInfo& info) {
  if (e.kind != EventKind::Object) return engine.invalid_type(e, "a map");
  engine.push(Frame{&kEntriesOps, dst, &info});
  return true;
}

// --- text route ------------------------------------------------------------------------------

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
  // Each step stores the new position in the shared mark, which then points one byte past the last
  // byte the lexer took.
  TrackingIterator& operator++() {
    *mark = ++p;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator old = *this;
    ++*this;
    return old;
  }
  // Only the positions are compared, which is how sax_parse finds the end of the input.
  friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) { return a.p == b.p; }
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
    e.string = &v;
    return scalar(e);
  }
  // Binary data fails hard, even inside a tolerant element.
  bool binary(binary_t&) { return engine_.fail_hard("invalid type: binary data"); }
  // value pushes the container's frame, and the events that follow fill it.
  bool start_object(std::size_t) { return engine_.value(Event{EventKind::Object}); }
  bool key(string_t& k) { return engine_.key(k); }
  bool end_object() { return engine_.end_container(); }
  bool start_array(std::size_t) { return engine_.value(Event{EventKind::Array}); }
  bool end_array() { return engine_.end_container(); }

  // The position is kept so that error_at reports nlohmann's own position and not the mark.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    syntax_position_ = position;
    if (engine_.root_done()) return engine_.fail_hard("trailing characters");
    // nlohmann's text is "[json.exception.parse_error.101] parse error at line 1, column 4:
    // syntax error while parsing value - ..."; keep the description, we add the position.
    std::string_view what = ex.what();
    // The first ": " follows the column, so what remains starts at "syntax error".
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

}  // namespace

std::optional<JsonError> run_text(std::string_view text, Slot root) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    // nlohmann would skip it silently; a byte order mark is not JSON whitespace.
    return error_at(text, 1, "expected value, found a byte order mark");
  }
  Engine engine(root);
  SaxHandler handler(engine);
  const char* mark = text.data();
  // The engine reads the mark to find where a tolerant element's text starts and ends.
  engine.track(&mark);
  try {
    TrackingIterator first{text.data(), &mark};
    TrackingIterator last{text.data() + text.size(), &mark};
    // In strict mode, text after the value is a parse error. Comments are rejected.
    const bool ok = nlohmann::json::sax_parse(first, last, &handler, nlohmann::json::input_format_t::json,
                                              /*strict=*/true, /*ignore_comments=*/false);
    if (ok && !engine.failed()) {
      // nlohmann's lexer takes a NUL byte for the end of the input and would accept "{}\0junk".
      // A NUL inside a string or before the value already failed, so one here trails the value.
      const auto nul = text.find('\0');
      // For "{}\0x" the NUL is at index 2 and is reported at column 3.
      if (nul == std::string_view::npos) return std::nullopt;
      return error_at(text, nul + 1, "trailing characters");
    }
  } catch (const std::exception& ex) {
    // An exception thrown during the parse, a consumer's included, becomes a hard error at the
    // position the lexer had reached.
    engine.fail_hard(std::string("cannot read JSON: ") + ex.what());
  }
  // A syntax error uses nlohmann's position; a failure raised by the engine uses how far the lexer
  // had read.
  const std::size_t consumed =
      handler.syntax_position().value_or(static_cast<std::size_t>(mark - text.data()));
  return error_at(text, consumed, std::move(engine.error()));
}

namespace {

template <class J>
bool walk(J& v, Engine& engine, std::string& scratch) {
  using json = nlohmann::json;
  Event e;
  switch (v.type()) {
    case json::value_t::null: e.kind = EventKind::Null; return engine.value(e);
    case json::value_t::boolean:
      e.kind = EventKind::Bool;
      e.boolean = *v.template get_ptr<const json::boolean_t*>();
      return engine.value(e);
    case json::value_t::number_integer:
      e.kind = EventKind::Int;
      e.integer = *v.template get_ptr<const json::number_integer_t*>();
      return engine.value(e);
    case json::value_t::number_unsigned:
      e.kind = EventKind::Uint;
      e.unsigned_integer = *v.template get_ptr<const json::number_unsigned_t*>();
      return engine.value(e);
    case json::value_t::number_float:
      e.kind = EventKind::Float;
      e.floating = *v.template get_ptr<const json::number_float_t*>();
      return engine.value(e);
    case json::value_t::string:
      e.kind = EventKind::String;
      // A const tree is never changed. Its strings are copied into one reused scratch buffer,
      // which the consumers then move from.
      if constexpr (std::is_const_v<J>) {
        scratch = *v.template get_ptr<const json::string_t*>();
        e.string = &scratch;
      } else {
        e.string = v.template get_ptr<json::string_t*>();  // consumed: moved out
      }
      return engine.value(e);
    case json::value_t::object: {
      e.kind = EventKind::Object;
      if (!engine.value(e)) return false;
      for (auto it = v.begin(); it != v.end(); ++it) {
        // The key is copied because frames may move it out, and the raw object frame does.
        std::string key = it.key();
        if (!engine.key(key) || !walk(it.value(), engine, scratch)) return false;
      }
      return engine.end_container();
    }
    case json::value_t::array: {
      e.kind = EventKind::Array;
      if (!engine.value(e)) return false;
      for (auto& element : v) {
        if (!walk(element, engine, scratch)) return false;
      }
      return engine.end_container();
    }
    case json::value_t::binary:
    case json::value_t::discarded: break;
  }
  // This is a soft failure, so a tolerant element containing such a value is only skipped.
  return engine.fail("invalid type: binary or discarded value");
}

template <class J>
std::optional<JsonError> run_walk(J& value, Slot root) {
  Engine engine(root);
  std::string scratch;
  try {
    if (walk(value, engine, scratch)) return std::nullopt;
  } catch (const std::exception& ex) {
    engine.fail_hard(std::string("cannot read JSON: ") + ex.what());
  }
  // There is no text here, so line and column are 0.
  return JsonError{std::move(engine.error()), 0, 0};
}

}  // namespace

// The const form copies each string; the rvalue form lets the consumers move strings out of the
// tree.
std::optional<JsonError> run_value(const nlohmann::json& value, Slot root) { return run_walk(value, root); }
std::optional<JsonError> run_value(nlohmann::json&& value, Slot root) { return run_walk(value, root); }

}  // namespace detail

// Reads text into a plain nlohmann tree through read, with this reader's error texts and
// positions.
Result<nlohmann::json, JsonError> parse_value(std::string_view text) { return read<nlohmann::json>(text); }

}  // namespace lcu::json

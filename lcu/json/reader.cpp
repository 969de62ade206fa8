#include "lcu/json/reader.hpp"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <functional>

#include <charconv>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>

#include "lcu/json/writer.hpp"
#include "lcu/util/reader_pool.hpp"

namespace lcu::json {
namespace detail {

namespace {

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
  switch (e.kind) {
    case EventKind::Null: return "null";
    case EventKind::Bool: return e.boolean ? "boolean `true`" : "boolean `false`";
    case EventKind::Int: return "integer `" + number_text(e.integer) + "`";
    case EventKind::Uint: return "integer `" + number_text(e.unsigned_integer) + "`";
    case EventKind::Float:
      // As nlohmann writes it back (1e3 shows as 1000.0), so both routes word it alike.
      return "floating point `" + nlohmann::json(e.floating).dump() + "`";
    case EventKind::String: return "string " + escaped(e.text);
    case EventKind::Object: return "map";
    case EventKind::Array: return "sequence";
  }
  return "value";
}

// --- frames --------------------------------------------------------------------------------

bool no_key(Frame&, const Key&, Engine&) { return true; }

bool skip_next(Frame&, Slot& slot, Engine&) {
  slot = Slot{};
  return true;
}
constexpr FrameOps kSkipOps{&no_key, &skip_next, nullptr};

// A record's members by name: a small hash table from a name's length and outer bytes to the
// one member that could bear it, so most names are settled by one comparison.
class MemberIndex {
 public:
  explicit MemberIndex(const RecordInfo& info) {
    for (std::size_t i = 0; i < info.count; ++i) {
      std::uint8_t& slot = slots_[bucket(info.fields[i].key)];
      slot = slot == kEmpty ? static_cast<std::uint8_t>(i) : kShared;
    }
  }

  // The member named `name`, or -1.
  std::int64_t find(const RecordInfo& info, std::string_view name) const {
    const std::uint8_t slot = slots_[bucket(name)];
    if (slot == kEmpty) return -1;
    if (slot != kShared) return info.fields[slot].key == name ? slot : -1;
    for (std::size_t i = 0; i < info.count; ++i) {
      if (info.fields[i].key == name) return static_cast<std::int64_t>(i);
    }
    return -1;
  }

 private:
  static constexpr std::uint8_t kEmpty = 0xFF;
  static constexpr std::uint8_t kShared = 0xFE;  // more than one member: compare them all

  static std::size_t bucket(std::string_view name) {
    if (name.empty()) return 0;
    const auto first = static_cast<unsigned char>(name.front());
    const auto last = static_cast<unsigned char>(name.back());
    return (name.size() * 131 + first * 31 + last) & 0xFF;
  }

  std::array<std::uint8_t, 256> slots_ = [] {
    std::array<std::uint8_t, 256> empty;
    empty.fill(kEmpty);
    return empty;
  }();
};

// The index of a record type, made once per thread (records hold at most 64 members).
const MemberIndex& member_index(const RecordInfo& info) {
  thread_local std::vector<std::pair<const RecordInfo*, std::unique_ptr<MemberIndex>>> known;
  for (const auto& [record, index] : known) {
    if (record == &info) return *index;
  }
  known.emplace_back(&info, std::make_unique<MemberIndex>(info));
  return *known.back().second;
}

bool record_key(Frame& f, const Key& key, Engine& engine) {
  const auto& info = *static_cast<const RecordInfo*>(f.info);
  const std::int64_t i = static_cast<const MemberIndex*>(f.aux)->find(info, key.text);
  f.pending = i;
  if (i < 0) return true;  // a member the record does not name: read over
  const std::uint64_t bit = std::uint64_t{1} << i;
  if (f.state & bit) return engine.fail("duplicate field `" + std::string(key.text) + "`");
  f.state |= bit;
  return true;
}

bool record_next(Frame& f, Slot& slot, Engine&) {
  if (f.pending < 0) {
    slot = Slot{};
    return true;
  }
  const auto& field = static_cast<const RecordInfo*>(f.info)->fields[f.pending];
  slot = Slot{field.consume, field.address(f.dst)};
  return true;
}
// Fails on the first required member not among `seen` (bit i: member i was read).
bool check_required(const RecordInfo& info, std::uint64_t seen, Engine& engine) {
  const std::uint64_t missing = info.required & ~seen;
  if (missing == 0) return true;
  return engine.fail("missing field `" + std::string(info.fields[std::countr_zero(missing)].key) + "`");
}

bool record_object_end(Frame& f, Engine& engine) {
  return check_required(*static_cast<const RecordInfo*>(f.info), f.state, engine);
}
constexpr FrameOps kRecordObjectOps{&record_key, &record_next, nullptr, &record_object_end};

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
bool record_array_end(Frame& f, Engine& engine) {
  const std::uint64_t seen = f.state >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << f.state) - 1;
  return check_required(*static_cast<const RecordInfo*>(f.info), seen, engine);
}
constexpr FrameOps kRecordArrayOps{&no_key, &positional_next, nullptr, &record_array_end};

bool sequence_next(Frame& f, Slot& slot, Engine&) {
  const auto& info = *static_cast<const SequenceInfo*>(f.info);
  slot = Slot{info.element, info.emplace(f.dst)};
  return true;
}
constexpr FrameOps kSequenceOps{&no_key, &sequence_next, nullptr};

bool map_key(Frame& f, const Key& key, Engine&) {
  std::string name = key.take();
  f.aux = static_cast<const MapInfo*>(f.info)->slot(f.dst, name);
  return true;
}
bool map_next(Frame& f, Slot& slot, Engine&) {
  slot = Slot{static_cast<const MapInfo*>(f.info)->value, f.aux};
  return true;
}
constexpr FrameOps kMapOps{&map_key, &map_next, nullptr};

bool entries_key(Frame& f, const Key& key, Engine&) {
  std::string name = key.take();
  f.aux = static_cast<const EntriesInfo*>(f.info)->prepare(f.dst, name);
  return true;
}
bool entries_next(Frame& f, Slot& slot, Engine&) {
  slot = Slot{static_cast<const EntriesInfo*>(f.info)->value, f.aux};
  return true;
}
void entries_done(Frame& f, Engine&) { static_cast<const EntriesInfo*>(f.info)->deliver(f.dst); }
constexpr FrameOps kEntriesOps{&entries_key, &entries_next, &entries_done};

bool raw_object_key(Frame& f, const Key& key, Engine&) {
  // operator[] keeps one member per name: a repeated name is overwritten, so the last wins.
  f.aux = &(*static_cast<nlohmann::json*>(f.dst))[key.take()];
  return true;
}
bool raw_object_next(Frame& f, Slot& slot, Engine&) {
  slot = Slot{&consume_raw, f.aux};
  return true;
}
constexpr FrameOps kRawObjectOps{&raw_object_key, &raw_object_next, nullptr};

bool raw_array_next(Frame& f, Slot& slot, Engine&) {
  auto& array = *static_cast<nlohmann::json*>(f.dst);
  array.push_back(nullptr);
  slot = Slot{&consume_raw, &array.back()};
  return true;
}
constexpr FrameOps kRawArrayOps{&no_key, &raw_array_next, nullptr};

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
  // The innermost list whose element is open takes the failure.
  for (std::size_t level = tolerant_.size(); level-- > 0;) {
    if (tolerant_[level].element_open) {
      soft_failed_ = level;
      return false;
    }
  }
  return fail_hard(std::move(message));
}

bool Engine::fail_hard(std::string message) {
  soft_failed_ = kNone;
  if (!failed_) {
    failed_ = true;
    error_ = std::move(message);
  }
  return false;
}

bool Engine::invalid_type(const Event& event, std::string_view expected) {
  return fail("invalid type: " + describe(event) + ", expected " + std::string(expected));
}

bool Engine::invalid_value(const Event& event, std::string_view expected) {
  return fail("invalid value: " + describe(event) + ", expected " + std::string(expected));
}

bool Engine::value(const Event& event) {
  const bool container = event.kind == EventKind::Object || event.kind == EventKind::Array;
  Slot slot = root_;
  if (!stack_.empty()) {
    Frame& top = stack_.back();
    if (!tolerant_.empty() && stack_.size() - 1 == tolerant_.back().frame) {
      // A new element of the innermost tolerant list begins.
      Tolerant& list = tolerant_.back();
      list.element_open = true;
      list.element_failed = false;
      if (source_ != nullptr) source_->element_begins(tolerant_.size() - 1, container);
      if (!top.ops->next(top, slot, *this)) return recover(container);
      if (static_cast<const TolerantInfo*>(top.info)->objects_only && event.kind != EventKind::Object) {
        fail("not an object");
        return recover(container);
      }
    } else if (!top.ops->next(top, slot, *this)) {
      return recover(container);
    }
  }
  if (container) {
    if (++depth_ > kMaxDepth) return fail_hard("recursion limit exceeded");
    if (slot.consume == nullptr) {
      push(Frame{&kSkipOps});
      return true;
    }
    if (slot.consume(slot.dst, event, *this)) return true;  // pushed the container's frame
    --depth_;
    return recover(container);
  }
  if (slot.consume != nullptr && !slot.consume(slot.dst, event, *this)) return recover(container);
  value_done();
  return true;
}

bool Engine::next_is_read_over() const {
  if (stack_.empty()) return false;
  const Frame& top = stack_.back();
  return (top.ops == &kRecordObjectOps && top.pending < 0) || top.ops == &kSkipOps;
}

bool Engine::read_over(int levels) {
  // As the events would have it: a level deeper than the limit fails the whole read. (The
  // tokenizer refuses such texts already; this keeps the engine's rule whoever drives it.)
  if (depth_ + levels > kMaxDepth) return fail_hard("recursion limit exceeded");
  value_done();
  return true;
}

bool Engine::key(const Key& key) {
  Frame& top = stack_.back();
  if (top.ops->key(top, key, *this)) return true;
  return recover(false);
}

bool Engine::end_container() {
  Frame& closing = stack_.back();
  // A record that misses a required member fails here; inside a tolerant list's element only
  // that element fails (recover turns every container still open in it into a skipping frame).
  if (closing.ops->end != nullptr && !closing.ops->end(closing, *this) && !recover(false)) return false;
  --depth_;
  if (!tolerant_.empty() && stack_.size() - 1 == tolerant_.back().frame) tolerant_.pop_back();
  stack_.pop_back();
  value_done();
  return true;
}

// A consumer failed. Outside a tolerant element that ends the read. Inside one, the element is
// marked failed and the rest of its value is read over: every container still open inside it
// (and the one this event opens) gets a skipping frame; tolerant lists opened inside it are
// abandoned with it.
bool Engine::recover(bool container) {
  if (soft_failed_ == kNone) return false;
  tolerant_.resize(soft_failed_ + 1);
  soft_failed_ = kNone;
  Tolerant& list = tolerant_.back();
  list.element_failed = true;
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(list.frame + 1), stack_.end());
  if (container && ++depth_ > kMaxDepth) return fail_hard("recursion limit exceeded");
  const int open = depth_ - list.depth;
  for (int i = 0; i < open; ++i) push(Frame{&kSkipOps});
  if (open == 0) value_done();  // a scalar element: it ends here
  return true;
}

bool Engine::begin_tolerant(const Frame& frame) {
  push(frame);
  tolerant_.push_back(Tolerant{stack_.size() - 1, depth_});
  return true;
}

void Engine::end_tolerant_element(Frame& frame) {
  Tolerant& list = tolerant_.back();
  list.element_open = false;
  if (!list.element_failed) return;
  list.element_failed = false;
  const auto& info = *static_cast<const TolerantInfo*>(frame.info);
  info.drop(frame.dst);
  // The strict reading failed; the element alone, parsed, may still read (a repeated member
  // keeps its last value there).
  if (source_ != nullptr) {
    if (auto element = source_->element_value(tolerant_.size() - 1)) info.reread(frame.dst, std::move(*element));
  }
}

void Engine::value_done() {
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
  if (e.kind == EventKind::Uint) {
    if (e.unsigned_integer > std::numeric_limits<U>::max()) return engine.invalid_value(e, name);
    *static_cast<U*>(dst) = static_cast<U>(e.unsigned_integer);
    return true;
  }
  if (e.kind == EventKind::Int) {  // nlohmann reads "-0" as a signed 0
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
  auto& out = *static_cast<std::string*>(dst);
  if (e.string != nullptr) {
    out = std::move(*e.string);
  } else {
    out.assign(e.text);
  }
  return true;
}

bool consume_double(void* dst, const Event& e, Engine& engine) {
  auto& out = *static_cast<double*>(dst);
  switch (e.kind) {
    case EventKind::Float: out = e.floating; return true;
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
    case EventKind::Uint:
      if (e.unsigned_integer == 0 && engine.zero_is_negative()) {
        out = std::int64_t{0};
      } else {
        out = e.unsigned_integer;
      }
      return true;
    case EventKind::Float: out = e.floating; return true;
    case EventKind::String:
      if (e.string != nullptr) {
        out = std::move(*e.string);
      } else {
        out = std::string(e.text);
      }
      return true;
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

bool consume_any(void*, const Event& e, Engine& engine) {
  if (e.kind == EventKind::Object || e.kind == EventKind::Array) engine.push(Frame{&kSkipOps});
  return true;
}

bool consume_loose_scalar(void* dst, const Event& e, Engine& engine) {
  auto& out = *static_cast<LooseScalar*>(dst);
  switch (e.kind) {
    case EventKind::String:
      if (e.string != nullptr) {
        out.set_string(std::move(*e.string));
      } else {
        out.set_string(e.text);
      }
      return true;
    case EventKind::Int: out.set_integer(e.integer); return true;
    case EventKind::Uint:
      if (e.unsigned_integer > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        out.clear();
      } else {
        out.set_integer(static_cast<std::int64_t>(e.unsigned_integer));
      }
      return true;
    case EventKind::Bool: out.set_boolean(e.boolean); return true;
    case EventKind::Object:
    case EventKind::Array:
      out.clear();
      engine.push(Frame{&kSkipOps});
      return true;
    case EventKind::Null:
    case EventKind::Float:
      break;
  }
  out.clear();
  return true;
}

bool consume_record(void* dst, const Event& e, Engine& engine, const RecordInfo& info) {
  if (e.kind == EventKind::Object) {
    Frame frame{&kRecordObjectOps, dst, &info};
    frame.aux = const_cast<MemberIndex*>(&member_index(info));
    engine.push(frame);
    return true;
  }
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
//
// Two tokenizers feed the engine the same events. simdjson reads every text first: it validates
// the whole text (UTF-8, structure, depth) into a parsed document, which a walk then replays.
// When that fails anywhere (simdjson refuses the text, or the engine refuses a value),
// nlohmann's SAX parser reads the text again from the start: it decides texts that simdjson
// refuses but JSON allows (numbers beyond 64 bits, beyond the double range), and it knows the
// line and column of the failure. Its messages are the error texts.

namespace {

// --- nlohmann's SAX parser (the reference) ---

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
  const std::size_t consumed =
      handler.syntax_position().value_or(static_cast<std::size_t>(mark - text.data()));
  return error_at(text, consumed, std::move(engine.error()));
}

// --- simdjson ---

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

ParserPool& parser_pool() {
  static ParserPool pool;
  return pool;
}

bool is_number_byte(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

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

// Reads the text with simdjson; false when it does not read (the caller then asks the
// reference).
bool run_fast(Text input, Slot root) {
  return run_fast_walk(input, root, [](FastWalker& walker, Engine& engine, simdjson::dom::element document) {
    return walker.walk(document) && !engine.failed();
  });
}

}  // namespace

std::optional<JsonError> run_text(Text text, Slot root) {
  try {
    if (run_fast(text, root)) return std::nullopt;
  } catch (...) {
    // A consumer's exception (an allocation failure, say): the reference reading meets it too.
  }
  return run_text_reference(text.view(), root);
}

bool run_text_fast(Text text, Slot root) { return run_fast(text, root); }

namespace {

// The parts of one parallel read, claimed one at a time by the calling thread and by helpers on
// the reader threads. What the helpers need lives on the caller's stack; a helper touches it only
// after claiming a part, and the caller waits for every claimed part before it returns, so a
// helper that starts late claims nothing and leaves.
struct PartClaims {
  PartClaims(const std::function<bool(std::size_t)>* read, std::size_t count) : read(read), count(count) {}
  const std::function<bool(std::size_t)>* read;
  const std::size_t count;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::condition_variable all_done;
  std::size_t done = 0;
};

// Claims and reads parts until none is left; a failure anywhere marks the whole read failed.
void claim_parts(PartClaims& claims) {
  for (;;) {
    const std::size_t claim = claims.next.fetch_add(1);
    if (claim >= claims.count) return;
    bool ok = false;
    if (!claims.failed.load()) {
      try {
        ok = (*claims.read)(claim);
      } catch (...) {
        ok = false;
      }
    }
    if (!ok) claims.failed.store(true);
    std::lock_guard lock(claims.mutex);
    if (++claims.done == claims.count) claims.all_done.notify_all();
  }
}

// Parts 0 to count - 1 read by `read` on the calling thread and the reader threads at once;
// true when every part read.
bool read_parts(std::size_t count, const std::function<bool(std::size_t)>& read) {
  auto claims = std::make_shared<PartClaims>(&read, count);
  auto& readers = ReaderPool::shared();
  const std::size_t helpers = std::min(count - 1, readers.threads());
  for (std::size_t i = 0; i < helpers; ++i) readers.post(Job([claims] { claim_parts(*claims); }));
  claim_parts(*claims);
  std::unique_lock lock(claims->mutex);
  claims->all_done.wait(lock, [&claims] { return claims->done == claims->count; });
  return !claims->failed.load();
}

// A parsed top-level array whose elements are read in chunks.
struct ChunkRead {
  std::string_view text;
  const ParallelParts* parts = nullptr;
  simdjson::dom::element array;
  std::vector<simdjson::dom::element> elements;
};

// Enough elements per chunk that claiming one costs nothing beside reading it.
constexpr std::size_t kChunkElements = 1024;

// Chunk `index` as an array of its own: the events of the whole array, with only its elements.
bool read_chunk(const ChunkRead& read, std::size_t index) {
  const std::size_t first = index * kChunkElements;
  const std::size_t last = std::min(first + kChunkElements, read.elements.size());
  Engine engine(read.parts->slot(read.parts->context, index));
  FastWalker walker(read.text, engine, [&read, first] {
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < first; ++i) zeros += count_zeros(read.elements[i]);
    return zeros;
  });
  engine.set_source(&walker);
  if (!walker.begin_array(read.array)) return false;
  for (std::size_t i = first; i < last; ++i) {
    if (!walker.walk(read.elements[i])) return false;
  }
  if (!engine.end_container() || engine.failed()) return false;
  read.parts->done(read.parts->context, index);
  return true;
}

// Whether `e` holds one of `integers` anywhere inside. When it does not, `zeros` has grown by its
// integer zeros, as FastWalker::walk counts them (when it does, the walk counts them itself).
bool holds_any(simdjson::dom::element e, const std::unordered_set<std::int64_t>& integers, std::size_t& zeros) {
  using simdjson::dom::element_type;
  switch (e.type()) {
    case element_type::ARRAY: {
      simdjson::dom::array array;
      if (e.get_array().get(array) != simdjson::SUCCESS) return false;  // the type is known
      for (simdjson::dom::element child : array) {
        if (holds_any(child, integers, zeros)) return true;
      }
      return false;
    }
    case element_type::OBJECT: {
      simdjson::dom::object object;
      if (e.get_object().get(object) != simdjson::SUCCESS) return false;
      for (simdjson::dom::key_value_pair member : object) {
        if (holds_any(member.value, integers, zeros)) return true;
      }
      return false;
    }
    case element_type::INT64: {
      const std::int64_t v = e.get_int64().value_unsafe();
      if (v == 0) ++zeros;
      return integers.count(v) != 0;
    }
    default:
      // Unsigned values here lie beyond every signed integer.
      return false;
  }
}

// The events of top-level array `document` with only its elements that hold one of `integers`.
bool walk_elements_holding(FastWalker& walker, Engine& engine, simdjson::dom::element document,
                           const std::unordered_set<std::int64_t>& integers) {
  simdjson::dom::array array;
  if (document.get_array().get(array) != simdjson::SUCCESS || !walker.begin_array(document)) return false;
  for (simdjson::dom::element element : array) {
    std::size_t zeros = 0;
    if (!holds_any(element, integers, zeros)) {
      walker.passed_over(zeros);
    } else if (!walker.walk(element)) {
      return false;
    }
  }
  return engine.end_container() && !engine.failed();
}

// --- Pieces: a large text cut before it is parsed ---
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

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of the name (a string without escapes) that begins at `at`, past its closing quote;
// npos when there is none before `limit`.
std::size_t name_end(std::string_view text, std::size_t at, std::size_t limit) {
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
    if (line_start != std::string_view::npos && line_start > open) indent_ = text.substr(line_start + 1, first - line_start - 1);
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
        case Verdict::Yes: return at;
        case Verdict::NeedsMore: resume = at; return std::string_view::npos;
        case Verdict::No: break;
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
std::size_t last_byte(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && is_json_space(text[end - 1])) --end;
  return end == 0 ? std::string_view::npos : end - 1;
}

// Cuts text[from, close) into pieces of piece_bytes or more (the last one at least half that).
void cut_rest(const Cutter& cutter, std::string_view text, std::size_t from, std::size_t close, std::size_t piece_bytes,
              std::vector<std::string_view>& pieces) {
  for (std::size_t target = from + piece_bytes; target + piece_bytes / 2 < close;) {
    std::size_t resume = 0;
    const std::size_t cut = cutter.next_cut(text, target, close, resume);
    if (cut == std::string_view::npos) break;
    pieces.push_back(text.substr(from, cut - from));
    from = cut + 1;
    target = from + piece_bytes;
  }
  pieces.push_back(text.substr(from, close - from));
}

// `piece` wrapped in the brackets, parsed and read into part `index` (only the elements that hold
// one of `holding`, when given).
bool read_piece(char open, char close, std::string_view piece, const ParallelParts& parts, std::size_t index,
                const std::unordered_set<std::int64_t>* holding) {
  auto& pool = parser_pool();
  std::unique_ptr<FastParser> parser = pool.take();
  if (!parser) return false;
  const std::size_t size = piece.size() + 2;
  if (parser->copy_size < size + simdjson::SIMDJSON_PADDING) {
    parser->copy_size = size + simdjson::SIMDJSON_PADDING;
    parser->copy = std::make_unique_for_overwrite<char[]>(parser->copy_size);
  }
  char* copy = parser->copy.get();
  copy[0] = open;
  std::memcpy(copy + 1, piece.data(), piece.size());
  copy[size - 1] = close;
  std::memset(copy + size, 0, simdjson::SIMDJSON_PADDING);
  bool ok = false;
  simdjson::dom::element document;
  if (parser->dom.parse(copy, size, /*realloc_if_needed=*/false).get(document) == simdjson::SUCCESS) {
    Engine engine(parts.slot(parts.context, index));
    FastWalker walker(std::string_view(copy, size), engine);
    engine.set_source(&walker);
    if (holding != nullptr) {
      ok = walk_elements_holding(walker, engine, document, *holding);
    } else {
      ok = walker.walk(document) && !engine.failed();
    }
  }
  pool.give_back(std::move(parser));
  if (ok) parts.done(parts.context, index);
  return ok;
}

}  // namespace

bool run_fast_pieces(std::string_view text, const ParallelParts& parts, std::size_t piece_bytes,
                     const std::unordered_set<std::int64_t>* holding) {
  Cutter cutter;
  if (cutter.start(text) != Cutter::Start::Cuts) return false;
  const std::size_t close = last_byte(text);
  if (close == std::string_view::npos || text[close] != cutter.close() || close < cutter.first_piece_start()) return false;
  std::vector<std::string_view> pieces;
  cut_rest(cutter, text, cutter.first_piece_start(), close, piece_bytes, pieces);
  if (pieces.size() < 2) return false;
  parts.reserve(parts.context, pieces.size());
  return read_parts(pieces.size(),
                    [&](std::size_t index) { return read_piece(cutter.open(), cutter.close(), pieces[index], parts, index, holding); });
}

// A streamed text's rest after its last byte is cut into at most this many pieces, none
// shorter than kMinTailPieceBytes unless the rest is.
constexpr std::size_t kTailPieces = 8;
constexpr std::size_t kMinTailPieceBytes = std::size_t{16} << 10;

struct PieceStream::State {
  State(const ParallelParts& parts, std::size_t piece_bytes) : parts(&parts), piece_bytes(piece_bytes) {}

  const ParallelParts* parts;
  const std::size_t piece_bytes;
  Cutter cutter;
  enum class Mode { Waiting, Cutting, Off } mode = Mode::Waiting;
  const char* buffer = nullptr;  // where the text is
  std::size_t reserved = 0;      // parts reserved
  std::size_t piece_start = 0;   // where the next piece begins
  std::size_t resume = 0;        // where the search for its end goes on
  std::size_t posted = 0;        // pieces handed to the reader threads (guarded by the mutex)
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::size_t done = 0;

  void post(std::shared_ptr<State> self, std::string_view piece) {
    std::size_t index = 0;
    {
      std::lock_guard lock(mutex);
      index = posted++;
    }
    // A piece that could not be handed out is not waited for.
    struct Unpost {
      State* state;
      ~Unpost() {
        if (state == nullptr) return;
        std::lock_guard lock(state->mutex);
        --state->posted;
      }
    } unpost{this};
    ReaderPool::shared().post(Job([self = std::move(self), piece, index] {
      bool ok = false;
      if (!self->failed.load()) {
        try {
          ok = read_piece(self->cutter.open(), self->cutter.close(), piece, *self->parts, index, nullptr);
        } catch (...) {
          ok = false;
        }
      }
      if (!ok) self->failed.store(true);
      {
        std::lock_guard lock(self->mutex);
        if (++self->done != self->posted) return;
      }
      ReaderPool::shared().wake_helpers();
    }));
    unpost.state = nullptr;
  }

  // The pieces still queued are read here too, rather than waited for.
  void wait_for_posted() {
    ReaderPool::shared().help_until([this] {
      std::lock_guard lock(mutex);
      return done == posted;
    });
  }
};

PieceStream::PieceStream(const ParallelParts& parts, std::size_t piece_bytes)
    : state_(std::make_shared<State>(parts, piece_bytes)) {}

PieceStream::~PieceStream() { state_->wait_for_posted(); }

void PieceStream::received(std::string_view so_far, std::size_t total) noexcept {
  State& s = *state_;
  using Mode = State::Mode;
  if (s.mode == Mode::Off) return;
  try {
    if (s.mode == Mode::Waiting) {
      s.buffer = so_far.data();
      switch (s.cutter.start(so_far)) {
        case Cutter::Start::NeedsMore: return;
        case Cutter::Start::Never: s.mode = Mode::Off; return;
        case Cutter::Start::Cuts: break;
      }
      // Every piece but the last is at least piece_bytes long; the rest after the last byte is
      // cut finer (see finish()).
      s.reserved = total / s.piece_bytes + 2 + kTailPieces;
      s.parts->reserve(s.parts->context, s.reserved);
      s.piece_start = s.cutter.first_piece_start();
      s.resume = s.piece_start + s.piece_bytes;
      s.mode = Mode::Cutting;
    }
    if (so_far.data() != s.buffer) {
      s.mode = Mode::Off;
      return;
    }
    while (so_far.size() > s.piece_start + s.piece_bytes) {
      const std::size_t from = std::max(s.resume, s.piece_start + s.piece_bytes);
      const std::size_t cut = s.cutter.next_cut(so_far, from, so_far.size(), s.resume);
      if (cut == std::string_view::npos) return;
      std::size_t posted = 0;
      {
        std::lock_guard lock(s.mutex);
        posted = s.posted;
      }
      if (posted + 2 > s.reserved) {
        s.mode = Mode::Off;
        return;
      }
      s.post(state_, so_far.substr(s.piece_start, cut - s.piece_start));
      s.piece_start = cut + 1;
      s.resume = s.piece_start + s.piece_bytes;
    }
  } catch (...) {
    s.mode = Mode::Off;
  }
}

void PieceStream::abandoned() noexcept {
  state_->wait_for_posted();
  state_->mode = State::Mode::Off;
}

bool PieceStream::finish(std::optional<std::string_view> text) noexcept {
  State& s = *state_;
  const bool cutting = s.mode == State::Mode::Cutting;
  s.mode = State::Mode::Off;
  bool ok = false;
  try {
    if (cutting && text && text->data() == s.buffer) {
      const std::size_t close = last_byte(*text);
      if (close != std::string_view::npos && (*text)[close] == s.cutter.close() && close > s.piece_start) {
        // Everyone waits for what is read after the last byte: that rest goes out in pieces
        // small enough for every reader thread and this one to share it.
        const std::size_t rest = close - s.piece_start;
        const std::size_t tail_bytes = std::min(s.piece_bytes, std::max(kMinTailPieceBytes, rest / kTailPieces + 1));
        std::vector<std::string_view> pieces;
        cut_rest(s.cutter, *text, s.piece_start, close, tail_bytes, pieces);
        std::size_t first = 0;
        {
          std::lock_guard lock(s.mutex);
          first = s.posted;
        }
        if (first + pieces.size() <= s.reserved) {
          ok = read_parts(pieces.size(), [&](std::size_t index) {
            return read_piece(s.cutter.open(), s.cutter.close(), pieces[index], *s.parts, first + index, nullptr);
          });
        }
      }
    }
  } catch (...) {
    ok = false;
  }
  s.wait_for_posted();
  return ok && !s.failed.load();
}

bool PieceStream::cut() const noexcept { return state_->reserved != 0; }

bool run_fast_chunks(Text input, const ParallelParts& parts, bool try_pieces) {
  if (try_pieces && run_fast_pieces(input.view(), parts)) return true;
  auto& pool = parser_pool();
  std::unique_ptr<FastParser> parser = pool.take();
  if (!parser) return false;
  ChunkRead read;
  simdjson::dom::array array;
  if (!parse_fast(input, *parser, read.array) || read.array.get_array().get(array) != simdjson::SUCCESS) {
    pool.give_back(std::move(parser));
    return false;
  }
  read.text = input.view();
  read.parts = &parts;
  read.elements.reserve(array.size());
  for (simdjson::dom::element element : array) read.elements.push_back(element);
  // An empty array is one empty chunk.
  const std::size_t chunks = std::max<std::size_t>(1, (read.elements.size() + kChunkElements - 1) / kChunkElements);
  parts.reserve(parts.context, chunks);
  const bool ok = read_parts(chunks, [&read](std::size_t index) { return read_chunk(read, index); });
  pool.give_back(std::move(parser));
  return ok;
}

bool run_fast_holding(Text input, const ParallelParts& parts, const std::unordered_set<std::int64_t>& integers) {
  // Pieces keep what a reader touches small; a text that does not cut is parsed whole.
  if (run_fast_pieces(input.view(), parts, kPieceBytes, &integers)) return true;
  parts.reserve(parts.context, 1);
  const bool ok = run_fast_walk(input, parts.slot(parts.context, 0),
                                [&integers](FastWalker& walker, Engine& engine, simdjson::dom::element document) {
                                  return walk_elements_holding(walker, engine, document, integers);
                                });
  if (ok) parts.done(parts.context, 0);
  return ok;
}

std::optional<JsonError> run_text_reference(std::string_view text, Slot root) {
  // nlohmann would skip it silently; a byte order mark is not JSON whitespace. (simdjson
  // refuses it too.)
  if (text.substr(0, 3) == kByteOrderMark) return error_at(text, 1, "expected value, found a byte order mark");
  return run_reference(text, root);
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
      if constexpr (std::is_const_v<J>) {
        scratch = *v.template get_ptr<const json::string_t*>();
        e.string = &scratch;
      } else {
        e.string = v.template get_ptr<json::string_t*>();  // consumed: moved out
      }
      e.text = *e.string;
      return engine.value(e);
    case json::value_t::object: {
      e.kind = EventKind::Object;
      if (!engine.value(e)) return false;
      for (auto it = v.begin(); it != v.end(); ++it) {
        std::string key = it.key();
        if (!engine.key(Key{key, &key}) || !walk(it.value(), engine, scratch)) return false;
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
  return JsonError{std::move(engine.error()), 0, 0};
}

}  // namespace

std::optional<JsonError> run_value(const nlohmann::json& value, Slot root) { return run_walk(value, root); }
std::optional<JsonError> run_value(nlohmann::json&& value, Slot root) { return run_walk(value, root); }

}  // namespace detail

Result<nlohmann::json, JsonError> parse_value(Text text) { return read<nlohmann::json>(text); }

void release_idle_parsers() { detail::parser_pool().clear(); }

}  // namespace lcu::json

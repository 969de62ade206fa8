#pragma once
// The strict reader of typed JSON records, on top of nlohmann-json.
//
// Records, their members and whether they may come as a positional array are declared once
// in their tables (lcu/json/record.hpp):
//
//   struct GameDataChampion { std::int64_t id = 0; std::string name; std::string alias; };
//   constexpr auto json_record(lcu::json::For<GameDataChampion>) {
//     using lcu::json::field;
//     return lcu::json::record<GameDataChampion>("GameDataChampion", field("id", &GameDataChampion::id),
//                                                 field("name", &GameDataChampion::name),
//                                                 field("alias", &GameDataChampion::alias))
//         .camel_case()
//         .positional();
//   }
//
// The default of a member is the value a default-constructed record holds (its default member
// initialiser). A record is named "struct GameDataChampion" in the reader's errors.
//
// Reading rules, the same for text and for an already parsed nlohmann::json:
// - a missing member keeps its default; members the record does not name are read over;
// - a member of the wrong kind, null where the member is not std::optional, a fraction or an
//   exponent for an integer, or an integer out of the member's range fails the whole read;
// - a member repeated inside one object fails ("duplicate field `id`");
// - a member marked `.required()` that is missing fails ("missing field `id`"), in an object
//   and in a positional array that ends before it;
// - a record declared `.positional()` may come as a JSON array: its values in member order; a
//   shorter array leaves the rest at their defaults, a longer one fails. Any other record must
//   be a JSON object;
// - more than 127 nested arrays/objects fail ("recursion limit exceeded");
// - text: only whitespace (space, tab, line feed, carriage return) may surround the top-level
//   value; a byte order mark is not whitespace.
//
// Member kinds: std::int64_t, std::uint64_t, std::uint32_t, std::uint16_t, std::uint8_t, bool,
// std::string, double (integers accepted), std::optional<X> (null gives absent),
// std::vector<X>, std::map / std::unordered_map<std::string, X> (a repeated key keeps its last
// value), other records, nlohmann::json (any value, kept untyped), LooseScalar (any value; a
// string, a boolean or a fitting integer kept) and AnyValue (any value, not kept).
//
// The text route tokenizes with simdjson and drives the records from a walk of its parsed
// document (no nlohmann tree is built); the value route replays a tree as the same events. When
// a text does not read, nlohmann's SAX parser reads it again: its messages, with line and
// column, are the error texts, and it is the judge of texts simdjson refuses (numbers beyond 64
// bits or the double range, for instance).
//
// Tolerant lists (TolerantList<T>) read each element of an array as T and
// leave out the elements that do not read, so one odd entry of a large answer costs only
// itself. An element gives exactly what reading it alone from a parsed value would give: an
// element of a text that fails the strict reading (a repeated member included) is read again on
// its own by the value route, where a repeated name keeps its last value. Syntax errors, the
// depth limit and trailing text still fail the whole read. A value other than an array gives
// an empty list. A tolerant list may sit inside an element of another; a failure then costs the
// innermost element only.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/util/body_watcher.hpp"
#include "lcu/json/record.hpp"
#include "lcu/util/result.hpp"

namespace lcu::json {

struct JsonError;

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

Result<nlohmann::json, JsonError> parse_value(Text text);

// Lets go of the parsers kept for reuse between reads. Their buffers grow to the largest text
// read and stay (tens of MiB after a collection's answers); the next read makes a fresh one.
void release_idle_parsers();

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

// ---------------------------------------------------------------------------------------------
// The machinery shared by both routes (details; use the functions further below).
namespace detail {

enum class EventKind : std::uint8_t { Null, Bool, Int, Uint, Float, String, Object, Array };

// One JSON value as the reader meets it. For Object/Array it is the opening of the container.
struct Event {
  explicit Event(EventKind k = EventKind::Null) : kind(k) {}
  EventKind kind;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string_view text;            // String: the decoded text
  std::string* string = nullptr;    // String: the same text when the reader holds it in a string
                                    // a consumer may move from; null otherwise
};

class Engine;
using ConsumeFn = bool (*)(void* dst, const Event& event, Engine& engine);

// Where the next value goes: consume == nullptr reads the value over.
struct Slot {
  ConsumeFn consume = nullptr;
  void* dst = nullptr;
};

// A member name as the reader meets it: its decoded text, and a string holding it that a
// consumer may move from (null when the reader has none).
struct Key {
  std::string_view text;
  std::string* owned = nullptr;
  std::string take() const { return owned != nullptr ? std::move(*owned) : std::string(text); }
};

struct Frame;
struct FrameOps {
  bool (*key)(Frame& frame, const Key& key, Engine& engine);     // objects only
  bool (*next)(Frame& frame, Slot& slot, Engine& engine);        // before each value
  void (*child_done)(Frame& frame, Engine& engine);              // after each value; may be null
  bool (*end)(Frame& frame, Engine& engine) = nullptr;           // at the closing bracket; may be null
};

struct Frame {
  explicit Frame(const FrameOps* o, void* d = nullptr, const void* i = nullptr) : ops(o), dst(d), info(i) {}
  const FrameOps* ops;
  void* dst = nullptr;
  const void* info = nullptr;
  std::uint64_t state = 0;  // records: members seen (object) or next index (array)
  std::int64_t pending = -1;
  void* aux = nullptr;
};

struct FieldInfo {
  std::string_view key;
  ConsumeFn consume;
  void* (*address)(void* record);
};

struct RecordInfo {
  std::string_view name;
  const FieldInfo* fields;
  std::size_t count;
  bool positional;         // a JSON array in place of the object gives the members in order
  std::uint64_t required;  // bit i: member i must be present
};

struct SequenceInfo {
  void* (*emplace)(void* container);  // appends a default element, returns it
  ConsumeFn element;
};

struct MapInfo {
  void* (*slot)(void* container, std::string& key);  // default value stored under key
  ConsumeFn value;
};

struct TolerantInfo {
  void* (*emplace)(void* container);                       // appends a default element, returns it
  void (*drop)(void* container);                           // removes the last element
  void (*reread)(void* container, nlohmann::json&& value);  // appends the element if it reads
  ConsumeFn element;
  bool objects_only;
};

struct EntriesInfo {
  void* (*prepare)(void* context, std::string& key);  // fresh value for this key
  void (*deliver)(void* context);
  ConsumeFn value;
};

// What a driver knows besides its events: the elements of tolerant lists, for reading a failed
// one again on its own, and the sign of an integer zero.
class ElementSource {
 public:
  virtual ~ElementSource() = default;
  // An element of the innermost open tolerant list begins; `level` counts the tolerant lists
  // open around it (0: the outermost).
  virtual void element_begins(std::size_t level, bool container) = 0;
  // That element, which has just ended, as a parsed value; nothing for a scalar element.
  virtual std::optional<nlohmann::json> element_value(std::size_t level) = 0;
  // Whether the integer 0 being delivered (as Uint) was written "-0", which nlohmann reads as a
  // signed integer.
  virtual bool zero_is_negative() { return false; }
};

class Engine {
 public:
  explicit Engine(Slot root) : root_(root) { stack_.reserve(16); }
  void set_source(ElementSource* source) { source_ = source; }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Events of the reader.
  bool value(const Event& event);
  bool key(const Key& key);
  bool end_container();

  // For consumers.
  void push(const Frame& frame) { stack_.push_back(frame); }
  // Inside an element of a tolerant list this only marks the element as failed.
  bool fail(std::string message);
  // Fails the whole read wherever it happens (syntax, depth, trailing text).
  bool fail_hard(std::string message);
  bool begin_tolerant(const Frame& frame);
  void end_tolerant_element(Frame& frame);
  bool invalid_type(const Event& event, std::string_view expected);
  bool invalid_value(const Event& event, std::string_view expected);
  bool zero_is_negative() { return source_ != nullptr && source_->zero_is_negative(); }
  // Whether the value given next changes nothing but the depth: the member whose key came last
  // is one its record does not name, or the value is inside a value read over. A driver may then
  // hand over the whole value at once with read_over() instead of its events.
  bool next_is_read_over() const;
  // That value, nesting `levels` arrays/objects deep (0 for a scalar).
  bool read_over(int levels);

  bool failed() const { return failed_; }
  bool root_done() const { return root_done_; }
  std::string& error() { return error_; }

 private:
  void value_done();
  bool recover(bool container);

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // One open tolerant list.
  struct Tolerant {
    std::size_t frame;  // its stack index
    int depth;          // depth_ with the list open
    bool element_open = false;
    bool element_failed = false;
  };
  std::vector<Tolerant> tolerant_;       // innermost last
  std::size_t soft_failed_ = kNone;      // the list whose element fail() marked, until recovered
  ElementSource* source_ = nullptr;

  Slot root_;
  std::vector<Frame> stack_;
  int depth_ = 0;
  bool root_done_ = false;
  bool failed_ = false;
  std::string error_;
};

bool consume_i64(void* dst, const Event& event, Engine& engine);
bool consume_u64(void* dst, const Event& event, Engine& engine);
bool consume_u32(void* dst, const Event& event, Engine& engine);
bool consume_u16(void* dst, const Event& event, Engine& engine);
bool consume_u8(void* dst, const Event& event, Engine& engine);
bool consume_bool(void* dst, const Event& event, Engine& engine);
bool consume_string(void* dst, const Event& event, Engine& engine);
bool consume_double(void* dst, const Event& event, Engine& engine);
bool consume_raw(void* dst, const Event& event, Engine& engine);
bool consume_any(void* dst, const Event& event, Engine& engine);
bool consume_loose_scalar(void* dst, const Event& event, Engine& engine);
bool consume_record(void* dst, const Event& event, Engine& engine, const RecordInfo& info);
bool consume_sequence(void* dst, const Event& event, Engine& engine, const SequenceInfo& info);
bool consume_map(void* dst, const Event& event, Engine& engine, const MapInfo& info);
bool consume_entries(void* dst, const Event& event, Engine& engine, const EntriesInfo& info);
bool consume_tolerant(void* dst, const Event& event, Engine& engine, const TolerantInfo& info);

template <class T>
struct Kind {
  static_assert(sizeof(T) == 0, "not a JSON member kind: see lcu/json/reader.hpp");
};
template <> struct Kind<std::int64_t> { static constexpr ConsumeFn consume = &consume_i64; };
template <> struct Kind<std::uint64_t> { static constexpr ConsumeFn consume = &consume_u64; };
template <> struct Kind<std::uint32_t> { static constexpr ConsumeFn consume = &consume_u32; };
template <> struct Kind<std::uint16_t> { static constexpr ConsumeFn consume = &consume_u16; };
template <> struct Kind<std::uint8_t> { static constexpr ConsumeFn consume = &consume_u8; };
template <> struct Kind<bool> { static constexpr ConsumeFn consume = &consume_bool; };
template <> struct Kind<std::string> { static constexpr ConsumeFn consume = &consume_string; };
template <> struct Kind<double> { static constexpr ConsumeFn consume = &consume_double; };
template <> struct Kind<nlohmann::json> { static constexpr ConsumeFn consume = &consume_raw; };
template <> struct Kind<AnyValue> { static constexpr ConsumeFn consume = &consume_any; };
template <> struct Kind<LooseScalar> { static constexpr ConsumeFn consume = &consume_loose_scalar; };

template <class X>
struct Kind<std::optional<X>> {
  static bool consume_fn(void* dst, const Event& event, Engine& engine) {
    auto& target = *static_cast<std::optional<X>*>(dst);
    if (event.kind == EventKind::Null) {
      target.reset();
      return true;
    }
    return Kind<X>::consume(&target.emplace(), event, engine);
  }
  static constexpr ConsumeFn consume = &consume_fn;
};

template <class X>
void* emplace_element(void* container) {
  return &static_cast<std::vector<X>*>(container)->emplace_back();
}
template <class X>
inline constexpr SequenceInfo kSequenceInfo{&emplace_element<X>, Kind<X>::consume};

template <class X>
struct Kind<std::vector<X>> {
  static bool consume_fn(void* dst, const Event& event, Engine& engine) {
    return consume_sequence(dst, event, engine, kSequenceInfo<X>);
  }
  static constexpr ConsumeFn consume = &consume_fn;
};

template <class T, bool O>
struct TolerantOps {
  using List = TolerantList<T, O>;
  static void* emplace(void* c) { return &static_cast<List*>(c)->items.emplace_back(); }
  static void drop(void* c) { static_cast<List*>(c)->items.pop_back(); }
  static void reread(void* c, nlohmann::json&& value);
};

template <class T, bool O>
struct Kind<TolerantList<T, O>> {
  static constexpr TolerantInfo info{&TolerantOps<T, O>::emplace, &TolerantOps<T, O>::drop,
                                     &TolerantOps<T, O>::reread, Kind<T>::consume, O};
  static bool consume_fn(void* dst, const Event& event, Engine& engine) {
    return consume_tolerant(dst, event, engine, info);
  }
  static constexpr ConsumeFn consume = &consume_fn;
};

template <class MapT>
void* map_slot(void* container, std::string& key) {
  auto& value = (*static_cast<MapT*>(container))[std::move(key)];
  value = typename MapT::mapped_type{};  // a repeated key starts afresh and keeps the last value
  return &value;
}
template <class MapT>
inline constexpr MapInfo kMapInfo{&map_slot<MapT>, Kind<typename MapT::mapped_type>::consume};

template <class X>
struct Kind<std::map<std::string, X>> {
  static bool consume_fn(void* dst, const Event& event, Engine& engine) {
    return consume_map(dst, event, engine, kMapInfo<std::map<std::string, X>>);
  }
  static constexpr ConsumeFn consume = &consume_fn;
};
template <class X>
struct Kind<std::unordered_map<std::string, X>> {
  static bool consume_fn(void* dst, const Event& event, Engine& engine) {
    return consume_map(dst, event, engine, kMapInfo<std::unordered_map<std::string, X>>);
  }
  static constexpr ConsumeFn consume = &consume_fn;
};

template <class T, std::size_t I>
void* field_address(void* record) {
  return &(static_cast<T*>(record)->*(std::get<I>(kRecordDesc<T>.fields).member));
}

template <class T, std::size_t... I>
constexpr auto make_field_infos(std::index_sequence<I...>) {
  return std::array<FieldInfo, sizeof...(I)>{
      FieldInfo{kWireName<T, I>.view(), Kind<typename FieldAt<T, I>::member_type>::consume,
                &field_address<T, I>}...};
}

template <class T>
inline constexpr auto kFieldInfos = make_field_infos<T>(std::make_index_sequence<kFieldCount<T>>{});

template <class T, std::size_t... I>
constexpr std::uint64_t required_mask(std::index_sequence<I...>) {
  return ((std::get<I>(kRecordDesc<T>.fields).required_mark ? std::uint64_t{1} << I : 0) | ... | 0);
}

template <class T>
inline constexpr RecordInfo kRecordInfo{kReaderName<T>.view(), kFieldInfos<T>.data(), kFieldInfos<T>.size(),
                                        kRecordDesc<T>.positional_array,
                                        required_mask<T>(std::make_index_sequence<kFieldCount<T>>{})};

template <class T>
  requires Record<T>
struct Kind<T> {
  static bool consume_fn(void* dst, const Event& event, Engine& engine) {
    return consume_record(dst, event, engine, kRecordInfo<T>);
  }
  static constexpr ConsumeFn consume = &consume_fn;
};

template <class V, class F>
struct EntriesContext {
  F* on_entry;
  std::string key;
  V value{};

  static void* prepare(void* context, std::string& key) {
    auto* self = static_cast<EntriesContext*>(context);
    self->key.swap(key);
    self->value = V{};
    return &self->value;
  }
  static void deliver(void* context) {
    auto* self = static_cast<EntriesContext*>(context);
    (*self->on_entry)(std::move(self->key), std::move(self->value));
  }
  static constexpr EntriesInfo info{&prepare, &deliver, Kind<V>::consume};
  static bool consume(void* dst, const Event& event, Engine& engine) {
    return consume_entries(dst, event, engine, info);
  }
};

// Drivers: nothing on success, else the error. A failed text read may have delivered values
// twice (the second reading finds the error's position): its results are to be dropped.
std::optional<JsonError> run_text(Text text, Slot root);
// The two tokenizers of run_text alone, for comparing them: simdjson (false when it does not
// read the text, whose results are then to be dropped) and nlohmann's SAX parser.
bool run_text_fast(Text text, Slot root);
std::optional<JsonError> run_text_reference(std::string_view text, Slot root);
std::optional<JsonError> run_value(const nlohmann::json& value, Slot root);
std::optional<JsonError> run_value(nlohmann::json&& value, Slot root);

// Where the parts of a text read at the same time go.
struct ParallelParts {
  // Called with the number of parts before any is read; called again when the read starts over
  // in other parts (what the parts hold is then dropped).
  void (*reserve)(void* context, std::size_t count);
  // Where part `index` is read into; called from any thread, once per index.
  Slot (*slot)(void* context, std::size_t index);
  // Part `index` has been read, on the thread that read it (it may throw, failing the read).
  void (*done)(void* context, std::size_t index);
  void* context;
};
// Reads a top-level array with simdjson in parts of consecutive elements, each read as an array
// of its own, several at once on the reader threads. False when the text is not an array or does
// not read this way; the results are then to be dropped.
// With try_pieces, a text that cuts into pieces is read so first (see run_fast_pieces).
bool run_fast_chunks(Text text, const ParallelParts& parts, bool try_pieces = true);

// A large text's pieces are about this long; a text shorter than one and a half pieces is not cut.
inline constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
// Reads a large top-level array of objects, or object whose member values are objects, in pieces
// cut before parsing, each parsed and read as a text of its own, several at once on the reader
// threads (the parts are the pieces). False when the text does not cut so or a piece does not
// read; the results are then to be dropped.
// With `holding`, each piece gives only its elements that hold one of those integers (see
// read_elements_holding); a text whose top-level value is an object then does not read so.
bool run_fast_pieces(std::string_view text, const ParallelParts& parts, std::size_t piece_bytes = kPieceBytes,
                     const std::unordered_set<std::int64_t>* holding = nullptr);

// Reads into the parts (tolerant lists) only the top-level elements of an array text that hold
// one of `integers` (see read_elements_holding), in pieces when the text cuts so, else as one
// part. False when simdjson does not read the text or its top-level value is not an array; the
// results are then to be dropped.
bool run_fast_holding(Text text, const ParallelParts& parts, const std::unordered_set<std::int64_t>& integers);

// run_fast_pieces for a text that is still arriving: each piece goes to the reader threads as
// soon as its bytes are in, the rest when finish() is given the whole text.
class PieceStream final : public BodyWatcher {
 public:
  explicit PieceStream(const ParallelParts& parts, std::size_t piece_bytes = kPieceBytes);
  ~PieceStream() override;  // waits for the pieces being read
  PieceStream(const PieceStream&) = delete;
  PieceStream& operator=(const PieceStream&) = delete;

  void received(std::string_view so_far, std::size_t total) noexcept override;
  void abandoned() noexcept override;
  // The whole text, in the buffer told of (nothing when it did not come): true when it read in
  // pieces; false when it did not (the parts then hold nothing to keep) or was not told of.
  bool finish(std::optional<std::string_view> text) noexcept;
  // Whether the text told of was found to cut into pieces: a reading after a failed finish()
  // need not cut it the same way again.
  bool cut() const noexcept;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Reading

// One JSON text as T: a record, std::vector<Record> (a top-level array), any member kind.
template <class T>
Result<T, JsonError> read(Text text) {
  T out{};
  if (auto error = detail::run_text(text, {detail::Kind<T>::consume, &out})) {
    return fail(std::move(*error));
  }
  return out;
}

template <Record T>
Result<T, JsonError> read_record(Text text) {
  return read<T>(text);
}

// A top-level array of records.
template <Record T>
Result<std::vector<T>, JsonError> read_list(Text text) {
  return read<std::vector<T>>(text);
}

// The value route: T from an already parsed value. The rvalue form moves strings out of it.
template <class T>
Result<T, JsonError> read_value(const nlohmann::json& value) {
  T out{};
  if (auto error = detail::run_value(value, {detail::Kind<T>::consume, &out})) {
    return fail(std::move(*error));
  }
  return out;
}
template <class T>
Result<T, JsonError> read_value(nlohmann::json&& value) {
  T out{};
  if (auto error = detail::run_value(std::move(value), {detail::Kind<T>::consume, &out})) {
    return fail(std::move(*error));
  }
  return out;
}

namespace detail {
template <class T, bool O>
void TolerantOps<T, O>::reread(void* c, nlohmann::json&& value) {
  if constexpr (O) {
    if (!value.is_object()) return;
  }
  auto element = read_value<T>(std::move(value));
  if (element) static_cast<List*>(c)->items.push_back(std::move(*element));
}
}  // namespace detail

namespace detail {
// The parts of a parallel list read: each part's elements, read and then converted on the
// thread that read them.
template <class T, bool O, class Convert>
class ListParts {
 public:
  using List = TolerantList<T, O>;
  using U = std::invoke_result_t<Convert&, T&&>;

  explicit ListParts(Convert convert) : convert_(std::move(convert)) {}
  ListParts(const ListParts&) = delete;
  ListParts& operator=(const ListParts&) = delete;

  const ParallelParts& slots() const { return slots_; }

  // The converted elements of every part, in order.
  std::vector<U> joined() {
    std::size_t count = 0;
    for (const auto& part : converted_) count += part.size();
    std::vector<U> out;
    out.reserve(count);
    for (auto& part : converted_) std::move(part.begin(), part.end(), std::back_inserter(out));
    return out;
  }

  // The ordinary reading, converted here, errors included.
  Result<std::vector<U>, JsonError> read_whole(Text text) {
    auto list = read<List>(text);
    if (!list) return fail(std::move(list.error()));
    std::vector<U> out;
    out.reserve(list->items.size());
    for (T& element : list->items) out.push_back(convert_(std::move(element)));
    return out;
  }

 private:
  Convert convert_;
  std::vector<List> lists_;
  std::vector<std::vector<U>> converted_;
  const ParallelParts slots_{
      [](void* c, std::size_t count) {
        auto* p = static_cast<ListParts*>(c);
        p->lists_.clear();
        p->lists_.resize(count);
        p->converted_.clear();
        p->converted_.resize(count);
      },
      [](void* c, std::size_t index) { return Slot{Kind<List>::consume, &static_cast<ListParts*>(c)->lists_[index]}; },
      [](void* c, std::size_t index) {
        // On the thread that read the part, which also frees what the conversion leaves.
        auto* p = static_cast<ListParts*>(c);
        List read = std::move(p->lists_[index]);
        p->converted_[index].reserve(read.items.size());
        for (T& element : read.items) p->converted_[index].push_back(p->convert_(std::move(element)));
      },
      this};
};
}  // namespace detail

// As read<TolerantList<T, O>> with each element then converted by `convert` (T&& to U), but
// the elements read and converted in parts at the same time on the process's reader threads (and
// the calling one): for a list of many thousand elements whose reading the caller waits for.
// Each element reads on its own, so the parts joined in order are the list; `convert` may run on
// several threads at once. A text that does not read so is read by read() and converted here,
// errors included.
template <class T, bool O = false, class Convert>
auto read_in_parallel(Text text, Convert convert) -> Result<std::vector<std::invoke_result_t<Convert&, T&&>>, JsonError> {
  detail::ListParts<T, O, Convert> parts(std::move(convert));
  bool read_so = false;
  try {
    read_so = detail::run_fast_chunks(text, parts.slots());
  } catch (...) {
    // An allocation failure, say: the ordinary reading meets it too.
  }
  if (read_so) return parts.joined();
  return parts.read_whole(text);
}

// The elements of read<TolerantList<T, O>>(text) that can matter to a caller who keeps only
// those whose reading names one of `integers` in values written in the element: every element
// holding one of them somewhere inside (as an integer, at any depth) is among them, in order.
// The others are parsed and checked but not read, unless the text is read the ordinary way
// (simdjson does not accept it, or its top-level value is not an array), which gives them all.
// Errors as read(). For a large answer of which a few elements are wanted by their ids.
template <class T, bool O = false>
Result<std::vector<T>, JsonError> read_elements_holding(Text text, const std::unordered_set<std::int64_t>& integers) {
  auto keep = [](T&& element) { return std::move(element); };
  detail::ListParts<T, O, decltype(keep)> parts(keep);
  bool read_so = false;
  try {
    read_so = detail::run_fast_holding(text, parts.slots(), integers);
  } catch (...) {
    // An allocation failure, say: the ordinary reading meets it too.
  }
  if (read_so) return parts.joined();
  return parts.read_whole(text);
}

// read_in_parallel for an answer that is still arriving: watcher() goes to the request, and
// finish() takes the whole text (or nothing, when the request failed) and answers as
// read_in_parallel does.
template <class T, bool O, class Convert>
class ListReadWhileArriving {
 public:
  using U = std::invoke_result_t<Convert&, T&&>;
  explicit ListReadWhileArriving(Convert convert) : parts_(std::move(convert)), stream_(parts_.slots()) {}

  BodyWatcher& watcher() { return stream_; }

  void give_up() { stream_.finish(std::nullopt); }

  Result<std::vector<U>, JsonError> finish(Text text) {
    if (stream_.finish(text.view())) return parts_.joined();
    bool read_so = false;
    try {
      read_so = detail::run_fast_chunks(text, parts_.slots(), /*try_pieces=*/!stream_.cut());
    } catch (...) {
    }
    if (read_so) return parts_.joined();
    return parts_.read_whole(text);
  }

 private:
  detail::ListParts<T, O, Convert> parts_;
  detail::PieceStream stream_;
};

// Walks a text whose top-level value is an object: each member value is read as V and handed
// to on_entry(std::string&& key, V&& value) in document order, repeated names included (the
// caller decides which one wins). Stops at the first failure; entries delivered before it
// stay delivered (some perhaps twice), so collect into a scratch container and keep it only on
// success.
template <class V, class F>
Result<void, JsonError> read_object_entries(Text text, F&& on_entry) {
  using Fn = std::remove_reference_t<F>;
  detail::EntriesContext<V, Fn> context{&on_entry, {}, V{}};
  if (auto error = detail::run_text(text, {&detail::EntriesContext<V, Fn>::consume, &context})) {
    return fail(std::move(*error));
  }
  return {};
}

namespace detail {
// The parts of a parallel object read: each part's entries, in document order.
template <class V>
class EntryParts {
 public:
  EntryParts() = default;
  EntryParts(const EntryParts&) = delete;
  EntryParts& operator=(const EntryParts&) = delete;

  const ParallelParts& slots() const { return slots_; }

  template <class F>
  void deliver(F& on_entry) {
    for (Part& part : parts_) {
      for (auto& [key, value] : part.entries) on_entry(std::move(key), std::move(value));
    }
  }

 private:
  struct Part {
    std::vector<std::pair<std::string, V>> entries;
    void operator()(std::string&& key, V&& value) { entries.emplace_back(std::move(key), std::move(value)); }
  };
  using Context = EntriesContext<V, Part>;
  std::vector<Part> parts_;
  std::vector<Context> contexts_;
  const ParallelParts slots_{
      [](void* c, std::size_t count) {
        auto* p = static_cast<EntryParts*>(c);
        p->contexts_.clear();
        p->parts_.clear();
        p->parts_.resize(count);
        p->contexts_.reserve(count);
        for (Part& part : p->parts_) p->contexts_.push_back(Context{&part, {}, V{}});
      },
      [](void* c, std::size_t index) { return Slot{&Context::consume, &static_cast<EntryParts*>(c)->contexts_[index]}; },
      [](void*, std::size_t) {},
      this};
};
}  // namespace detail

// As read_object_entries, for a large object whose member values are objects: the members are
// read in pieces at the same time on the process's reader threads (and the calling one), then
// handed to on_entry on the calling thread in document order. A text that does not read so is
// read by read_object_entries, errors included.
template <class V, class F>
Result<void, JsonError> read_object_entries_in_parallel(Text text, F&& on_entry) {
  detail::EntryParts<V> parts;
  bool read_so = false;
  try {
    read_so = detail::run_fast_pieces(text.view(), parts.slots());
  } catch (...) {
    // An allocation failure, say: the ordinary reading meets it too.
  }
  if (!read_so) return read_object_entries<V>(text, std::forward<F>(on_entry));
  parts.deliver(on_entry);
  return {};
}

// read_object_entries_in_parallel for an answer that is still arriving (see
// ListReadWhileArriving).
template <class V>
class ObjectEntriesReadWhileArriving {
 public:
  ObjectEntriesReadWhileArriving() : stream_(parts_.slots()) {}

  BodyWatcher& watcher() { return stream_; }

  void give_up() { stream_.finish(std::nullopt); }

  template <class F>
  Result<void, JsonError> finish(Text text, F&& on_entry) {
    if (!stream_.finish(text.view())) {
      // Pieces cut as they would be again did not read: straight to the ordinary reading.
      if (stream_.cut()) return read_object_entries<V>(text, std::forward<F>(on_entry));
      return read_object_entries_in_parallel<V>(text, std::forward<F>(on_entry));
    }
    parts_.deliver(on_entry);
    return {};
  }

 private:
  detail::EntryParts<V> parts_;
  detail::PieceStream stream_;
};

// An untyped value with the same text rules (depth limit, no trailing text, no BOM). Objects
// keep their members in ascending byte order of the names; a repeated name keeps its last value.
// (Declared at the top.)

}  // namespace lcu::json

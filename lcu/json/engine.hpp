#pragma once
// The event engine: one JSON value at a time (event.hpp), from whichever route tokenizes the
// text (or replays a parsed value), handed to the consumers of the records being read
// (consumers.hpp). Only the routes and the consumers' own sources include it. Nothing here is
// for callers: they use reader.hpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/json/event.hpp"

namespace lcu::json::detail {

// A member name as the reader meets it: its decoded text, and a string holding it that a
// consumer may move from (null when the reader has none).
struct Key {
  std::string_view text;
  std::string* owned = nullptr;
  std::string take() const { return owned != nullptr ? std::move(*owned) : std::string(text); }
};

struct Frame;
struct FrameOps {
  bool (*key)(Frame& frame, const Key& key, Engine& engine);  // objects only
  bool (*next)(Frame& frame, Slot& slot, Engine& engine);     // before each value
  void (*child_done)(Frame& frame, Engine& engine);           // after each value; may be null
  bool (*end)(Frame& frame, Engine& engine) = nullptr;        // at the closing bracket; may be null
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
  std::vector<Tolerant> tolerant_;   // innermost last
  std::size_t soft_failed_ = kNone;  // the list whose element fail() marked, until recovered
  ElementSource* source_ = nullptr;

  Slot root_;
  std::vector<Frame> stack_;
  int depth_ = 0;
  bool root_done_ = false;
  bool failed_ = false;
  std::string error_;
};

// The frames the engine tells apart: a value read over, and a record read as an object (whose
// next value may be a member the record does not name).
extern const FrameOps kSkipOps;
extern const FrameOps kRecordObjectOps;

// An integer's decimal digits, for error texts.
std::string number_text(std::int64_t v);
std::string number_text(std::uint64_t v);

}  // namespace lcu::json::detail

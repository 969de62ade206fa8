#include "lcu/json/engine.hpp"

#include <charconv>

#include "lcu/json/consumers.hpp"
#include "lcu/json/read_types.hpp"
#include "lcu/json/writer.hpp"

namespace lcu::json::detail {

std::string number_text(std::int64_t v) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string number_text(std::uint64_t v) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

namespace {

// What the reader found, for error texts: "null", "integer `5`", "string \"x\"", "map", ...
std::string describe(const Event& e) {
  switch (e.kind) {
    case EventKind::Null:
      return "null";
    case EventKind::Bool:
      return e.boolean ? "boolean `true`" : "boolean `false`";
    case EventKind::Int:
      return "integer `" + number_text(e.integer) + "`";
    case EventKind::Uint:
      return "integer `" + number_text(e.unsigned_integer) + "`";
    case EventKind::Float:
      // As nlohmann writes it back (1e3 shows as 1000.0), so both routes word it alike.
      return "floating point `" + nlohmann::json(e.floating).dump() + "`";
    case EventKind::String:
      return "string " + escaped(e.text);
    case EventKind::Object:
      return "map";
    case EventKind::Array:
      return "sequence";
  }
  return "value";
}

}  // namespace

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

}  // namespace lcu::json::detail

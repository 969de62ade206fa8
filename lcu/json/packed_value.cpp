/*
 * Holds a parsed JSON value as 64-bit words. The top four bits of each word are a tag. The low 60
 * bits hold either a small number or an index into a byte arena, into a list of wide numbers, or
 * into the shared list of container children. Reading runs from the engine's events through
 * PackedBuilder, which stacks the children of open containers; as each one closes, it sorts an
 * object's members, drops repeated names and copies the children to nodes_ as one run. Writing
 * walks the words from the root, either into a nlohmann tree or through PrettyWriter, which lays
 * the text out as dump(2) and hands it to a sink in pieces. rename_keys and the make_ functions
 * change values after reading by appending to the arena or the wide list, without moving any
 * container's run of children.
 */
#include "lcu/json/packed_value.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "lcu/json/engine.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/json/writer.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu::json {
namespace {

// The tag of a word (its top four bits).
enum Tag : std::uint8_t {
  // Tag zero with payload zero is the word 0, so the default root_ of 0 reads as null.
  kNull,
  kFalse,
  kTrue,
  kUnsignedSmall,  // the number itself
  kUnsignedWide,   // index into wide_
  // A payload of 5 reads back as -5, and a payload of 0 reads back as 0, which stays a signed
  // integer.
  kSignedSmall,    // the number negated (a negative number or "-0")
  kSignedWide,     // index into wide_ of its bits
  kFloat,          // index into wide_ of its bits
  kString,         // offset into the arena
  // Both fields live in the 60-bit payload: bits 32 to 59 hold the count and bits 0 to 31 hold the
  // index into nodes_.
  kArray,          // count << 32 | index of the first child
  // The count is the number of members, so the run in nodes_ is twice as long.
  kObject,         // the same, members as key and value
};

// Any payload at or above this would overlap the tag bits, so larger numbers go to wide_.
constexpr std::uint64_t kPayloadLimit = std::uint64_t{1} << 60;
// Only 28 bits are left for the count above the 32-bit first index inside a 60-bit payload.
constexpr std::uint64_t kMaxCount = (std::uint64_t{1} << 28) - 1;
constexpr std::uint64_t kMaxFirst = (std::uint64_t{1} << 32) - 1;

// Object keys held once each, up to this many distinct ones (an object keyed by ids has as many
// keys as members, and those rarely repeat).
constexpr std::size_t kMaxSharedKeys = 1 << 16;
// Longer keys are stored again at each occurrence and are never entered into the shared set.
constexpr std::size_t kMaxSharedKeyBytes = 256;

// PrettyWriter hands text to its sink once its buffer reaches this size (1 MiB).
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

bool key_less(std::string_view a, std::string_view b) { return a < b; }

}  // namespace

PackedJson::Node PackedJson::make(std::uint8_t tag, std::uint64_t payload) {
  // Callers keep payload below 2^60; a larger payload would corrupt the tag.
  return (static_cast<Node>(tag) << 60) | payload;
}

// Writes the length as LEB128 and then the bytes, and returns the offset of the length's first
// byte. For example, a length of 300 becomes 0xAC (the low 7 bits, 44, plus the continuation bit)
// followed by 0x02 (300 >> 7).
std::uint64_t PackedJson::append_text(std::string_view text) {
  const std::uint64_t offset = arena_.size();
  std::uint64_t length = text.size();
  do {
    const auto low = static_cast<char>(length & 0x7F);
    length >>= 7;
    // The high bit is set only while more length bits follow.
    arena_.push_back(static_cast<char>(low | (length != 0 ? 0x80 : 0)));
  } while (length != 0);
  arena_.append(text);
  return offset;
}

// Reverses append_text: 0xAC gives 44, then 0x02 shifted left by 7 adds 256, for a length of 300.
// The returned view starts just after the length bytes.
std::string_view PackedJson::text_at(std::uint64_t offset) const {
  std::uint64_t length = 0;
  int shift = 0;
  for (;; shift += 7) {
    const auto byte = static_cast<unsigned char>(arena_[offset++]);
    length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return std::string_view(arena_).substr(offset, length);
}

PackedJson::Kind PackedJson::kind(Node node) const {
  switch (tag(node)) {
    case kFalse:
    case kTrue:
      return Kind::Boolean;
    case kUnsignedSmall:
    case kUnsignedWide:
      return Kind::Unsigned;
    case kSignedSmall:
    case kSignedWide:
      return Kind::Signed;
    case kFloat:
      return Kind::Float;
    case kString:
      return Kind::String;
    case kArray:
      return Kind::Array;
    case kObject:
      return Kind::Object;
    default:
      // Only kNull reaches this case, since every word is built with one of the listed tags.
      return Kind::Null;
  }
}

bool PackedJson::boolean(Node node) const { return tag(node) == kTrue; }

std::uint64_t PackedJson::unsigned_number(Node node) const {
  return tag(node) == kUnsignedWide ? wide_[payload(node)] : payload(node);
}

std::int64_t PackedJson::signed_number(Node node) const {
  if (tag(node) == kSignedWide) return std::bit_cast<std::int64_t>(wide_[payload(node)]);
  // A small signed payload is the magnitude, so negating it restores the value.
  return -static_cast<std::int64_t>(payload(node));
}

double PackedJson::float_number(Node node) const { return std::bit_cast<double>(wide_[payload(node)]); }

std::string_view PackedJson::string(Node node) const { return text_at(payload(node)); }

std::size_t PackedJson::size(Node node) {
  const auto t = tag(node);
  if (t != kArray && t != kObject) return 0;
  // The mask keeps only the 28 count bits above the first index.
  return static_cast<std::size_t>((payload(node) >> 32) & kMaxCount);
}

std::span<PackedJson::Node> PackedJson::children(Node node) {
  // An object's members take two words each (key, then value), so the span length is doubled.
  const std::size_t count = size(node) * (tag(node) == kObject ? 2 : 1);
  // Empty containers may carry any first index; returning early avoids pointing into nodes_ with
  // it.
  if (count == 0) return {};
  return std::span<Node>(nodes_.data() + (payload(node) & kMaxFirst), count);
}

std::span<const PackedJson::Node> PackedJson::children(Node node) const {
  const std::size_t count = size(node) * (tag(node) == kObject ? 2 : 1);
  if (count == 0) return {};
  return std::span<const Node>(nodes_.data() + (payload(node) & kMaxFirst), count);
}

PackedJson::Node PackedJson::make_string(std::string_view text) { return make(kString, append_text(text)); }

PackedJson::Node PackedJson::make_unsigned(std::uint64_t number) {
  // Numbers below 2^60 sit in the word itself; larger ones are appended to wide_, and the word
  // keeps their index.
  if (number < kPayloadLimit) return make(kUnsignedSmall, number);
  wide_.push_back(number);
  return make(kUnsignedWide, wide_.size() - 1);
}

void PackedJson::note_string(std::string_view text) {
  // The flag only ever goes from false to true, and the UTF-8 check is skipped once it is set.
  if (!ill_formed_ && !utf8::is_valid(text)) ill_formed_ = true;
}

std::size_t PackedJson::held_bytes() const {
  // Counts capacity rather than size, so reserved but unused room is included.
  return nodes_.capacity() * sizeof(Node) + arena_.capacity() + wide_.capacity() * sizeof(std::uint64_t);
}

namespace {

// Sorts members (key, value pairs) by key and keeps, of equal keys, the last in their present
// order; returns how many pairs are kept at the front. `buffer` is scratch.
template <class KeyText>
std::size_t sort_members(std::span<PackedJson::Node> members, const KeyText& key_text,
                         std::vector<std::pair<PackedJson::Node, PackedJson::Node>>& buffer) {
  // Members are stored flat as key, value, so count is the number of pairs.
  const std::size_t count = members.size() / 2;
  bool sorted = true;
  for (std::size_t i = 1; i < count && sorted; ++i) {
    // A strict comparison means a repeated key also ends the fast path. For example, keys
    // "a","b","b" go on to the full sort, which removes the duplicate.
    sorted = key_less(key_text(members[2 * i - 2]), key_text(members[2 * i]));
  }
  // Already strictly ascending: there is nothing to reorder or drop, and the buffer is not
  // touched.
  if (sorted) return count;
  buffer.clear();
  for (std::size_t i = 0; i < count; ++i) buffer.emplace_back(members[2 * i], members[2 * i + 1]);
  const auto less = [&key_text](const auto& a, const auto& b) {
    // Two identical key words (the same shared arena offset) are equal without reading their text.
    return a.first != b.first && key_less(key_text(a.first), key_text(b.first));
  };
  if (count <= 16) {
    // Insertion sort: stable, and without the allocation of std::stable_sort for the many small
    // objects of a large answer.
    for (std::size_t i = 1; i < count; ++i) {
      auto item = buffer[i];
      std::size_t j = i;
      for (; j > 0 && less(item, buffer[j - 1]); --j) buffer[j] = buffer[j - 1];
      buffer[j] = item;
    }
  } else {
    // Stability keeps equal keys in their original order, which the duplicate pass below depends
    // on.
    std::stable_sort(buffer.begin(), buffer.end(), less);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Of equal keys (now side by side, in their former order) the last one stays.
    if (i + 1 < count &&
        (buffer[i].first == buffer[i + 1].first || key_text(buffer[i].first) == key_text(buffer[i + 1].first))) {
      continue;
    }
    // Kept pairs are written back to the front of the same span; any pairs past 2*kept stay in
    // place but are no longer counted.
    members[2 * kept] = buffer[i].first;
    members[2 * kept + 1] = buffer[i].second;
    ++kept;
  }
  return kept;
}

}  // namespace

void PackedJson::rename_keys(Node& object, const std::function<std::optional<std::string>(std::string_view)>& rename) {
  // Anything other than an object is left unchanged.
  if (tag(object) != kObject) return;
  // The span points into nodes_, which make_string does not grow, so it stays valid while keys are
  // replaced.
  std::span<Node> members = children(object);
  bool any = false;
  for (std::size_t i = 0; i < members.size(); i += 2) {
    // The new name goes into the arena only after `rename` is done with the old one.
    std::optional<std::string> name = rename(string(members[i]));
    if (!name) continue;
    // Marks the document as holding non-UTF-8 text when the new name is not UTF-8, so that
    // ill_formed_text_error looks for it.
    note_string(*name);
    members[i] = make_string(*name);
    any = true;
  }
  // If no key changed, the members are already sorted and unique.
  if (!any) return;
  std::vector<std::pair<Node, Node>> buffer;
  const std::size_t kept = sort_members(
      members, [this](Node key) { return string(key); }, buffer);
  // The first index stays the same and only the count changes, so dropped duplicates leave unused
  // words at the end of the run.
  object = make(kObject, (static_cast<std::uint64_t>(kept) << 32) | (payload(object) & kMaxFirst));
}

// --- reading --------------------------------------------------------------------------------

// Takes the engine's events and lays the value out: the children of the containers still open
// wait on a stack, and each container's children move to the document, sorted when it is an
// object, as it closes.
class PackedBuilder {
 public:
  using Node = PackedJson::Node;

  // `text_bytes`: the length of the text to be read.
  PackedBuilder(PackedJson& document, std::size_t text_bytes)
      : document_(document),
        keys_(64, KeyHash{&document.arena_}, KeyEqual{&document.arena_}),
        text_bytes_(text_bytes) {}

  // A reading begins (again, after a first one failed): nothing of an earlier one stays.
  void reset() {
    // The assignment goes through the reference, so arena_ stays the same object and the arena
    // pointer held by keys_ stays valid.
    document_ = PackedJson();
    stack_.clear();
    open_.clear();
    // Offsets from an earlier reading point into the discarded arena, so they must not be found
    // again.
    keys_.clear();
    // Room for as many words as the text can hold values and keys (each takes two bytes of it
    // at least) and for all of its string bytes: never moved while it grows, and only what is
    // used takes memory.
    const std::size_t most_words = text_bytes_ / 2 + 2;
    document_.nodes_.reserve(most_words);
    stack_.reserve(most_words);
    document_.arena_.reserve(text_bytes_ + 16);
  }

  void scalar(Node node) { stack_.push_back(node); }
  // Strings are appended to the arena as they arrive; their words go onto the stack through
  // scalar.
  Node string(std::string_view text) { return document_.make_string(text); }
  Node wide(std::uint8_t tag, std::uint64_t bits) {
    document_.wide_.push_back(bits);
    // The word holds only the index of the bits in wide_; the tag tells how to read them.
    return PackedJson::make(tag, document_.wide_.size() - 1);
  }
  // Records where this container's children will start on the stack, so close can find them.
  void open(bool object) { open_.push_back(Open{stack_.size(), object}); }

  void key(std::string_view text) {
    if (text.size() > kMaxSharedKeyBytes) {
      stack_.push_back(document_.make_string(text));
      return;
    }
    // Heterogeneous lookup by text works because both KeyHash and KeyEqual declare is_transparent
    // and accept either a view or an offset.
    if (const auto found = keys_.find(text); found != keys_.end()) {
      stack_.push_back(PackedJson::make(kString, *found));
      return;
    }
    const std::uint64_t offset = document_.append_text(text);
    // After kMaxSharedKeys distinct keys, new keys are still stored but not shared, which keeps
    // the set bounded.
    if (keys_.size() < kMaxSharedKeys) keys_.insert(offset);
    stack_.push_back(PackedJson::make(kString, offset));
  }

  // False when the container is too large to be held in a word.
  bool close() {
    // Called only for a container opened by open, so open_ is not empty here.
    const Open open = open_.back();
    open_.pop_back();
    // The stack holds only complete child words, since each nested container was reduced to one
    // word when it closed.
    std::span<Node> children(stack_.data() + open.start, stack_.size() - open.start);
    std::size_t count = children.size();
    if (open.object) {
      // Sorting happens in place on the stack, so only the kept pairs are copied to nodes_.
      count = sort_members(
          children, [this](Node key) { return document_.string(key); }, buffer_);
      children = children.first(2 * count);
    }
    const std::uint64_t first = document_.nodes_.size();
    // Returns before changing anything when the count or the end of the run exceeds what the
    // payload fields can hold; packed_end then fails the reading.
    if (count > kMaxCount || first + children.size() > kMaxFirst) return false;
    // Because inner containers are copied when they close, each container's children form one run
    // in nodes_, placed after the runs of its descendants.
    document_.nodes_.insert(document_.nodes_.end(), children.begin(), children.end());
    // Removes the children from the stack and leaves the container's own word in their place.
    stack_.resize(open.start);
    stack_.push_back(
        PackedJson::make(open.object ? kObject : kArray, (static_cast<std::uint64_t>(count) << 32) | first));
    return true;
  }

  void finish() {
    // After a full reading the stack holds just the root word; an empty stack gives null.
    document_.root_ = stack_.empty() ? PackedJson::make(kNull, 0) : stack_.front();
    stack_ = {};
    buffer_ = {};
  }

 private:
  struct Open {
    std::size_t start;  // of its children on the stack
    bool object;
  };
  // Keys are their offsets in the arena, looked up by their text.
  static std::string_view text_of(const std::string* arena, std::uint64_t offset) {
    // Decodes the same LEB128 length as text_at; it is static so the hash and equality objects can
    // use it with just an arena pointer.
    std::uint64_t length = 0;
    int shift = 0;
    for (;; shift += 7) {
      const auto byte = static_cast<unsigned char>((*arena)[offset++]);
      length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) break;
    }
    return std::string_view(*arena).substr(offset, length);
  }
  struct KeyHash {
    using is_transparent = void;
    const std::string* arena;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    // An offset hashes as its text, so a stored key and a looked-up view with the same bytes land
    // in the same bucket.
    std::size_t operator()(std::uint64_t offset) const { return (*this)(text_of(arena, offset)); }
  };
  struct KeyEqual {
    using is_transparent = void;
    const std::string* arena;
    std::string_view text(std::string_view t) const { return t; }
    std::string_view text(std::uint64_t offset) const { return text_of(arena, offset); }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      // Resolves each side to text, so any mix of offsets and views compares by bytes.
      return text(a) == text(b);
    }
  };

  PackedJson& document_;
  std::vector<Node> stack_;
  std::vector<Open> open_;
  std::unordered_set<std::uint64_t, KeyHash, KeyEqual> keys_;
  std::vector<std::pair<Node, Node>> buffer_;
  std::size_t text_bytes_;
};

namespace detail {
namespace {

bool packed_key(Frame& frame, const Key& key, Engine&) {
  // The key word goes onto the stack before its value, keeping the key, value order that close
  // expects.
  static_cast<PackedBuilder*>(frame.dst)->key(key.text);
  return true;
}

bool consume_packed(void* dst, const Event& e, Engine& engine);

bool packed_next(Frame& frame, Slot& slot, Engine&) {
  // Each element or member value is read by consume_packed into the same builder.
  slot = Slot{&consume_packed, frame.dst};
  return true;
}

bool packed_end(Frame& frame, Engine& engine) {
  if (static_cast<PackedBuilder*>(frame.dst)->close()) return true;
  // close leaves the stack unchanged on failure; the reading stops with this message.
  return engine.fail_hard("too many values to hold");
}

constexpr FrameOps kPackedOps{&packed_key, &packed_next, nullptr, &packed_end};

bool consume_packed(void* dst, const Event& e, Engine& engine) {
  auto& builder = *static_cast<PackedBuilder*>(dst);
  switch (e.kind) {
    case EventKind::Null:
      // The tag with a zero payload is the same word make(kNull, 0) gives.
      builder.scalar(PackedJson::Node{kNull} << 60);
      return true;
    case EventKind::Bool:
      builder.scalar(PackedJson::Node{e.boolean ? kTrue : kFalse} << 60);
      return true;
    case EventKind::Int: {
      // Negative, or 0 written "-0": nlohmann keeps both as signed integers.
      const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(e.integer);
      // A positive integer reported as Int fails this test and is kept as a wide signed number,
      // because a small signed word can hold only a negated magnitude.
      if (e.integer <= 0 && magnitude < kPayloadLimit) {
        builder.scalar((PackedJson::Node{kSignedSmall} << 60) | magnitude);
      } else {
        builder.scalar(builder.wide(kSignedWide, static_cast<std::uint64_t>(e.integer)));
      }
      return true;
    }
    case EventKind::Uint:
      // When the engine reports a zero as negative, it is stored as a small signed zero, which
      // reads back as signed 0.
      if (e.unsigned_integer == 0 && engine.zero_is_negative()) {
        builder.scalar(PackedJson::Node{kSignedSmall} << 60);
      } else if (e.unsigned_integer < kPayloadLimit) {
        builder.scalar((PackedJson::Node{kUnsignedSmall} << 60) | e.unsigned_integer);
      } else {
        builder.scalar(builder.wide(kUnsignedWide, e.unsigned_integer));
      }
      return true;
    case EventKind::Float:
      builder.scalar(builder.wide(kFloat, std::bit_cast<std::uint64_t>(e.floating)));
      return true;
    case EventKind::String:
      builder.scalar(builder.string(e.text));
      return true;
    case EventKind::Object:
    case EventKind::Array:
      builder.open(e.kind == EventKind::Object);
      // The engine now calls packed_key, packed_next and packed_end on this builder until the
      // container closes.
      engine.push(Frame{&kPackedOps, dst});
      return true;
  }
  // Any event kind not handled above is reported as the wrong type.
  return engine.invalid_type(e, "any value");
}

// The root value: a reading starts afresh (the ordinary reading after a failed fast one).
bool consume_packed_root(void* dst, const Event& e, Engine& engine) {
  // Clears whatever an earlier failed attempt left before the root value is read again.
  static_cast<PackedBuilder*>(dst)->reset();
  return consume_packed(dst, e, engine);
}

}  // namespace
}  // namespace detail

Result<PackedJson, JsonError> parse_packed(Text text) {
  PackedJson document;
  PackedBuilder builder(document, text.view().size());
  const detail::Slot root{&detail::consume_packed_root, &builder};
  // simdjson's parsed document takes several times the text; a large text is read as it goes.
  const auto error = text.view().size() > kPackedFastReadBytes ? detail::run_text_reference(text.view(), root)
                                                               : detail::run_text(text, root);
  // On failure the document is discarded and the engine's error is returned.
  if (error) return fail(std::move(*error));
  // Sets the root only after a successful reading, when the stack holds just one word.
  builder.finish();
  return document;
}

// --- writing --------------------------------------------------------------------------------

nlohmann::json to_nlohmann(const PackedJson& document, PackedJson::Node node) {
  switch (document.kind(node)) {
    case PackedJson::Kind::Null:
      return nullptr;
    case PackedJson::Kind::Boolean:
      return document.boolean(node);
    case PackedJson::Kind::Unsigned:
      return document.unsigned_number(node);
    case PackedJson::Kind::Signed:
      return document.signed_number(node);
    case PackedJson::Kind::Float:
      return document.float_number(node);
    case PackedJson::Kind::String:
      return std::string(document.string(node));
    case PackedJson::Kind::Array: {
      nlohmann::json array = nlohmann::json::array();
      // Recurses into each element, so nesting depth sets the recursion depth.
      for (const auto element : document.children(node)) array.push_back(to_nlohmann(document, element));
      return array;
    }
    case PackedJson::Kind::Object: {
      nlohmann::json object = nlohmann::json::object();
      const auto members = document.children(node);
      for (std::size_t i = 0; i < members.size(); i += 2) {
        // Keys arrive sorted and unique, so each assignment inserts a new member into the nlohmann
        // object.
        object[std::string(document.string(members[i]))] = to_nlohmann(document, members[i + 1]);
      }
      return object;
    }
  }
  // Reached only if kind returns a value outside the switch.
  return nullptr;
}

namespace {

std::optional<std::string> first_ill_formed(const PackedJson& document, PackedJson::Node node) {
  const auto refused = [](std::string_view text) -> std::optional<std::string> {
    // The exception path runs only for text that fails the UTF-8 check.
    if (utf8::is_valid(text)) return std::nullopt;
    try {
      (void)nlohmann::json(std::string(text)).dump();
    } catch (const nlohmann::json::exception& e) {
      // Returns nlohmann's own exception text, so the message matches what the tree would report.
      return std::string(e.what());
    }
    // Invalid bytes that nlohmann still writes without throwing are not reported.
    return std::nullopt;
  };
  switch (document.kind(node)) {
    case PackedJson::Kind::String:
      return refused(document.string(node));
    case PackedJson::Kind::Array:
    case PackedJson::Kind::Object:
      // An object's keys come before their values, as they are written.
      for (const auto child : document.children(node)) {
        if (auto error = first_ill_formed(document, child)) return error;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

class PrettyWriter {
 public:
  PrettyWriter(const PackedJson& document, const std::function<Result<void, std::string>(std::string_view)>* sink)
      : document_(document), sink_(sink) {
    // Without a sink the whole text builds up in out_; with one, the extra 4096 bytes of room
    // cover writing a little past a piece before it is flushed.
    if (sink_ != nullptr) out_.reserve(kPieceBytes + 4096);
  }

  bool value(PackedJson::Node node, std::size_t depth) {
    switch (document_.kind(node)) {
      case PackedJson::Kind::Null:
        out_.append("null");
        break;
      case PackedJson::Kind::Boolean:
        out_.append(document_.boolean(node) ? "true" : "false");
        break;
      case PackedJson::Kind::Unsigned:
        number(document_.unsigned_number(node));
        break;
      case PackedJson::Kind::Signed:
        number(document_.signed_number(node));
        break;
      case PackedJson::Kind::Float:
        // Going through nlohmann keeps float text identical to what dump(2) writes for the tree.
        out_.append(nlohmann::json(document_.float_number(node)).dump());  // nlohmann's shortest form
        break;
      case PackedJson::Kind::String:
        append_escaped(out_, document_.string(node));
        break;
      case PackedJson::Kind::Array:
      case PackedJson::Kind::Object:
        // Containers flush on their own, after their closing bracket.
        return container(node, depth);
    }
    return flush_if_full();
  }

  bool flush() {
    // Without a sink nothing is sent, so pretty_text keeps the whole text.
    if (sink_ == nullptr || out_.empty()) return true;
    auto written = (*sink_)(out_);
    // The buffer is cleared even when the sink fails, and the failure is kept for the caller.
    out_.clear();
    if (!written) {
      failure_ = std::move(written.error());
      return false;
    }
    return true;
  }

  std::string& text() { return out_; }
  std::string& failure() { return failure_; }

 private:
  template <class N>
  void number(N n) {
    // 24 characters are enough for the 20 digits of UINT64_MAX or a sign and 19 digits.
    char digits[24];
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
  }

  void indent(std::size_t depth) {
    out_.push_back('\n');
    // Two spaces per level, as dump(2) writes.
    out_.append(2 * depth, ' ');
  }

  bool container(PackedJson::Node node, std::size_t depth) {
    const bool object = document_.kind(node) == PackedJson::Kind::Object;
    const auto children = document_.children(node);
    if (children.empty()) {
      out_.append(object ? "{}" : "[]");
      return flush_if_full();
    }
    out_.push_back(object ? '{' : '[');
    const std::size_t step = object ? 2 : 1;
    // Arrays step by one and objects by two. children[i + step - 1] is the element itself for an
    // array and the value after key i for an object. For example, [1,2] at depth 0 becomes "[\n
    // 1,\n  2\n]".
    for (std::size_t i = 0; i < children.size(); i += step) {
      if (i > 0) out_.push_back(',');
      indent(depth + 1);
      if (object) {
        append_escaped(out_, document_.string(children[i]));
        out_.append(": ");
      }
      // A failed flush deeper down stops the walk here, so nothing more is sent.
      if (!value(children[i + step - 1], depth + 1)) return false;
    }
    indent(depth);
    out_.push_back(object ? '}' : ']');
    return flush_if_full();
  }

  // Flushes only at the piece size, so each piece except the last holds at least kPieceBytes
  // bytes.
  bool flush_if_full() { return out_.size() < kPieceBytes || flush(); }

  const PackedJson& document_;
  const std::function<Result<void, std::string>(std::string_view)>* sink_;
  std::string out_;
  std::string failure_;
};

}  // namespace

std::optional<std::string> ill_formed_text_error(const PackedJson& document) {
  // The flag lets the walk be skipped whenever no caller replacement was noted as non-UTF-8.
  if (!document.holds_ill_formed_text()) return std::nullopt;
  return first_ill_formed(document, document.root());
}

Result<void, std::string> write_pretty(const PackedJson& document,
                                       const std::function<Result<void, std::string>(std::string_view)>& sink) {
  PrettyWriter writer(document, &sink);
  // The final flush sends what is left below a piece; if value already failed, it is skipped.
  if (!writer.value(document.root(), 0) || !writer.flush()) return fail(std::move(writer.failure()));
  return {};
}

std::string pretty_text(const PackedJson& document) {
  PrettyWriter writer(document, nullptr);
  // With no sink, flush never fails, so the result can be ignored.
  writer.value(document.root(), 0);
  return std::move(writer.text());
}

}  // namespace lcu::json

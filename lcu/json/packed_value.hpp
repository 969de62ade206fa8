#pragma once
// A JSON value held compactly, for documents too large for a tree of nlohmann values (which
// costs some fifty bytes for each byte of a text of small objects): every value is one 8-byte
// word, strings sit in one byte arena (object keys once per distinct name), and the children of
// each array or object lie side by side in one list of words.
//
// It keeps what nlohmann::json keeps of a text, so that everything done to it and written from
// it comes out as it would from the tree: object members sorted by name in ascending byte order,
// of a repeated name the last, and numbers of the kind they were read as (unsigned 64-bit;
// signed 64-bit for negatives and "-0"; double for a fraction, an exponent or more than 64 bits).
//
// Values are changed in place: a string or a number by a new word in its slot, an object's keys
// by renaming them (the members are sorted again). Slots stay where they are while the value is
// changed (only the arena and the list of wide numbers grow), so a reference to a slot stays
// good; what is replaced stays behind unused until the value is dropped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/json/read_types.hpp"
#include "lcu/util/result.hpp"

namespace lcu::json {

class PackedJson {
 public:
  // One value: a scalar holds itself; a string, a wide number or a container points into the
  // PackedJson that holds it.
  using Node = std::uint64_t;
  enum class Kind : std::uint8_t { Null, Boolean, Unsigned, Signed, Float, String, Array, Object };

  PackedJson() = default;  // null

  Node& root() { return root_; }
  Node root() const { return root_; }

  Kind kind(Node node) const;
  bool boolean(Node node) const;
  std::uint64_t unsigned_number(Node node) const;
  std::int64_t signed_number(Node node) const;
  double float_number(Node node) const;
  std::string_view string(Node node) const;
  // Elements of an array, members of an object; 0 for anything else.
  static std::size_t size(Node node);
  // An array's elements, or an object's members as key, value, key, value, ... (keys are
  // strings, in ascending byte order, each once).
  std::span<Node> children(Node node);
  std::span<const Node> children(Node node) const;

  // New values for slots of this document.
  Node make_string(std::string_view text);
  Node make_unsigned(std::uint64_t number);

  // Gives an object's keys new names: `rename(key)` returns a key's new name or nothing to keep
  // it. When some key changes, the members are sorted again by name and, of names that come out
  // equal, the member of the later original key stays (as rebuilding a nlohmann object by
  // name would keep it). `object` is the object's slot.
  void rename_keys(Node& object, const std::function<std::optional<std::string>(std::string_view)>& rename);

  // A string was changed into text that is not UTF-8 (only a caller's replacement can make one:
  // what is read is UTF-8). The nlohmann tree could not be written then; neither can this.
  void note_string(std::string_view text);
  bool holds_ill_formed_text() const { return ill_formed_; }

  // The bytes held, for measuring.
  std::size_t held_bytes() const;

 private:
  friend class PackedBuilder;

  static Node make(std::uint8_t tag, std::uint64_t payload);
  static std::uint8_t tag(Node node) { return static_cast<std::uint8_t>(node >> 60); }
  static std::uint64_t payload(Node node) { return node & ((std::uint64_t{1} << 60) - 1); }
  std::uint64_t append_text(std::string_view text);
  std::string_view text_at(std::uint64_t offset) const;

  Node root_ = 0;
  std::vector<Node> nodes_;          // children of the containers, side by side
  std::string arena_;                // strings, each its length (LEB128) and its bytes
  std::vector<std::uint64_t> wide_;  // numbers that do not fit a word's payload, and doubles
  bool ill_formed_ = false;
};

// Texts larger than this are read by nlohmann's parser as they go rather than through simdjson,
// whose parsed document would take several times their size.
inline constexpr std::size_t kPackedFastReadBytes = std::size_t{8} * 1024 * 1024;

// The value as a nlohmann tree (for small parts of a large value).
nlohmann::json to_nlohmann(const PackedJson& document, PackedJson::Node node);

// nlohmann's own message for the first string (in the order of writing) that is not UTF-8, which
// it refuses to write; nothing when every string is UTF-8.
std::optional<std::string> ill_formed_text_error(const PackedJson& document);

// Hands the value to `sink` laid out as nlohmann::json::dump(2) lays it out (two spaces per
// level, "key": value, [] and {} for empty containers, no final line feed), in pieces of about a
// MiB and the rest, so the whole text is never held; stops at the first failure of `sink` and
// returns it. Text that is not UTF-8 comes out with U+FFFD (see ill_formed_text_error).
Result<void, std::string> write_pretty(const PackedJson& document,
                                       const std::function<Result<void, std::string>(std::string_view)>& sink);
// The same as one text.
std::string pretty_text(const PackedJson& document);

}  // namespace lcu::json

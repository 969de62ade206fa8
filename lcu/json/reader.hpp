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
//
// The reader's parts, one concern a file: read_types.hpp (the text, the error and the member
// kinds of the reader's own), engine.* (the event engine), consumers.* (each member kind and
// record taking its events), routes.hpp with fast_route.* (simdjson) and reference_route.cpp
// (nlohmann's SAX parser) for texts and value_route.cpp for parsed values, parallel.* (reading
// in parts on the reader threads), cutter.* and piece_stream.* (pieces of a text cut before
// parsing, also while it arrives). Callers include this header only.
#include <cstdint>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/json/consumers.hpp"
#include "lcu/json/packed_value.hpp"
#include "lcu/json/parallel.hpp"
#include "lcu/json/piece_stream.hpp"
#include "lcu/json/read_types.hpp"
#include "lcu/json/record.hpp"
#include "lcu/json/routes.hpp"
#include "lcu/util/body_watcher.hpp"
#include "lcu/util/result.hpp"

namespace lcu::json {

// One JSON text as T: a record, std::vector<Record> (a top-level array), any member kind.
template <class T>
Result<T, JsonError> read(Text text) {
  T out{};
  if (auto error = detail::run_text(text, {detail::Kind<T>::consume, &out})) {
    return fail(std::move(*error));
  }
  return out;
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

// An untyped value with the same text rules (depth limit, no trailing text, no BOM). Objects
// keep their members in ascending byte order of the names; a repeated name keeps its last value.
Result<nlohmann::json, JsonError> parse_value(Text text);

// The same value held compactly (packed_value.hpp): what parse_value gives, at a few bytes for
// each byte of the text instead of some fifty.
Result<PackedJson, JsonError> parse_packed(Text text);

// Lets go of the parsers kept for reuse between reads. Their buffers grow to the largest text
// read and stay (tens of MiB after a collection's answers); the next read makes a fresh one.
void release_idle_parsers();

// As read<TolerantList<T, O>> with each element then converted by `convert` (T&& to U), but
// the elements read and converted in parts at the same time on the process's reader threads (and
// the calling one): for a list of many thousand elements whose reading the caller waits for.
// Each element reads on its own, so the parts joined in order are the list; `convert` may run on
// several threads at once. A text that does not read so is read by read() and converted here,
// errors included.
template <class T, bool O = false, class Convert>
auto read_in_parallel(Text text, Convert convert)
    -> Result<std::vector<std::invoke_result_t<Convert&, T&&>>, JsonError> {
  detail::ListParts<T, O, Convert> parts(std::move(convert));
  if (detail::fast_route_read([&] { return detail::run_fast_chunks(text, parts.slots()); })) return parts.joined();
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
  if (detail::fast_route_read([&] { return detail::run_fast_holding(text, parts.slots(), integers); })) {
    return parts.joined();
  }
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
    // A text found to cut into pieces that did not read need not be cut so again.
    const bool try_pieces = !stream_.cut();
    if (detail::fast_route_read([&] { return detail::run_fast_chunks(text, parts_.slots(), try_pieces); })) {
      return parts_.joined();
    }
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

// As read_object_entries, for a large object whose member values are objects: the members are
// read in pieces at the same time on the process's reader threads (and the calling one), then
// handed to on_entry on the calling thread in document order. A text that does not read so is
// read by read_object_entries, errors included.
template <class V, class F>
Result<void, JsonError> read_object_entries_in_parallel(Text text, F&& on_entry) {
  detail::EntryParts<V> parts;
  if (!detail::fast_route_read([&] { return detail::run_fast_pieces(text.view(), parts.slots()); })) {
    return read_object_entries<V>(text, std::forward<F>(on_entry));
  }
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
}  // namespace lcu::json

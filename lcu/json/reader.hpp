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
// Callers include what they use: read_types.hpp when they only name the text, the error or the
// member kinds of the reader's own (a header declaring a function that reads); this header to
// read a whole text or parsed value; parallel_reader.hpp to read a large text in parts on the
// reader threads, also while it arrives. The reader's parts, one concern a file, are theirs to
// include, never a caller's: event.hpp and engine.* (the events and the event engine),
// consumers.* (each member kind and record taking its events), routes.hpp with fast_route.*
// (simdjson) and reference_route.cpp (nlohmann's SAX parser) for texts and value_route.cpp for
// parsed values, parallel.* (reading in parts on the reader threads), cutter.* and
// piece_stream.* (pieces of a text cut before parsing, also while it arrives).
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/json/consumers.hpp"
#include "lcu/json/packed_value.hpp"
#include "lcu/json/read_types.hpp"
#include "lcu/json/record.hpp"
#include "lcu/json/routes.hpp"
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

// Whether a text is JSON at all, for a text handed on unread (a command's answer to the page):
// simdjson's check, which goes through megabytes in milliseconds where the ordinary reading takes
// tens, with simdjson's own nesting limit (1024 levels); a text it refuses gets the ordinary
// reading's verdict (numbers beyond 64 bits, for one, are JSON all the same). Its parser is this
// call's own, so that its buffers (about ten times the text) go back at once instead of staying
// with the readers' parsers. Reserves spare capacity in `text`, so that it is read in place.
bool is_json(std::string& text);

}  // namespace lcu::json

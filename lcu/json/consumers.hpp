/*
 * Chooses, for each member type, a function that reads that type from the engine's events into
 * memory given only as void*. Scalars map to out-of-line consumers; optionals, vectors, maps,
 * tolerant lists and entry streams wrap their element's consumer. Each wrapper packs its
 * type-specific steps into a constant *Info table of function pointers, and the non-template
 * consume_* functions drive those tables without knowing the types. Records get a field table
 * built at compile time from their declaration: one FieldInfo per member, in declaration order,
 * plus a bitmask of required members.
 */
#pragma once
// How each member kind takes the engine's events: the consumers of integers, strings, lists,
// maps, tolerant lists and untyped values, and the tables that turn a record's declaration
// (record.hpp) into the consumer of its members. Kind<T>::consume reads a T. Nothing here is
// for callers: they use reader.hpp.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/json/event.hpp"
#include "lcu/json/read_types.hpp"
#include "lcu/json/record.hpp"
#include "lcu/json/routes.hpp"

namespace lcu::json::detail {

// One member of a record: its wire key, its type's consumer, and a function that turns a record
// pointer into that member's address.
struct FieldInfo {
  std::string_view key;
  ConsumeFn consume;
  void* (*address)(void* record);
};

// Fields points to count FieldInfo entries in declaration order; bit i of required refers to
// fields[i].
struct RecordInfo {
  std::string_view name;
  const FieldInfo* fields;
  std::size_t count;
  bool positional;         // a JSON array in place of the object gives the members in order
  std::uint64_t required;  // bit i: member i must be present
};

// The element consumer is applied to the address emplace returns.
struct SequenceInfo {
  void* (*emplace)(void* container);  // appends a default element, returns it
  ConsumeFn element;
};

struct MapInfo {
  // The key is taken by non-const reference because map_slot moves it into the map.
  void* (*slot)(void* container, std::string& key);  // default value stored under key
  ConsumeFn value;
};

// Drop undoes the last emplace; reread is a second path that takes an already parsed value;
// objects_only is the list's O parameter.
struct TolerantInfo {
  void* (*emplace)(void* container);                        // appends a default element, returns it
  void (*drop)(void* container);                            // removes the last element
  void (*reread)(void* container, nlohmann::json&& value);  // appends the element if it reads
  ConsumeFn element;
  bool objects_only;
};

// Unlike MapInfo, entries are not stored: prepare readies a value for each key, value reads into
// it, and deliver hands it on.
struct EntriesInfo {
  void* (*prepare)(void* context, std::string& key);  // fresh value for this key
  void (*deliver)(void* context);
  ConsumeFn value;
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

// Sizeof(T) == 0 depends on T, so the assertion fires only when a type without a specialization is
// used.
template <class T>
struct Kind {
  static_assert(sizeof(T) == 0, "not a JSON member kind: see lcu/json/reader.hpp");
};
template <>
struct Kind<std::int64_t> {
  static constexpr ConsumeFn consume = &consume_i64;
};
template <>
struct Kind<std::uint64_t> {
  static constexpr ConsumeFn consume = &consume_u64;
};
template <>
struct Kind<std::uint32_t> {
  static constexpr ConsumeFn consume = &consume_u32;
};
template <>
struct Kind<std::uint16_t> {
  static constexpr ConsumeFn consume = &consume_u16;
};
template <>
struct Kind<std::uint8_t> {
  static constexpr ConsumeFn consume = &consume_u8;
};
template <>
struct Kind<bool> {
  static constexpr ConsumeFn consume = &consume_bool;
};
template <>
struct Kind<std::string> {
  static constexpr ConsumeFn consume = &consume_string;
};
template <>
struct Kind<double> {
  static constexpr ConsumeFn consume = &consume_double;
};
template <>
struct Kind<nlohmann::json> {
  static constexpr ConsumeFn consume = &consume_raw;
};
template <>
struct Kind<AnyValue> {
  static constexpr ConsumeFn consume = &consume_any;
};
template <>
struct Kind<LooseScalar> {
  static constexpr ConsumeFn consume = &consume_loose_scalar;
};

// Null empties the optional; any other event replaces its contents with a default X and reads into
// that.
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

// The returned address stays valid only until the vector grows again, so each element must be read
// before the next is appended.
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

// Type-erased access to a TolerantList's items vector.
template <class T, bool O>
struct TolerantOps {
  using List = TolerantList<T, O>;
  static void* emplace(void* c) { return &static_cast<List*>(c)->items.emplace_back(); }
  static void drop(void* c) { static_cast<List*>(c)->items.pop_back(); }
  static void reread(void* c, nlohmann::json&& value);
};

template <class T, bool O>
struct Kind<TolerantList<T, O>> {
  static constexpr TolerantInfo info{&TolerantOps<T, O>::emplace, &TolerantOps<T, O>::drop, &TolerantOps<T, O>::reread,
                                     Kind<T>::consume, O};
  static bool consume_fn(void* dst, const Event& event, Engine& engine) {
    return consume_tolerant(dst, event, engine, info);
  }
  static constexpr ConsumeFn consume = &consume_fn;
};

// Operator[] inserts a default value for a new key; the assignment below also resets one already
// present, so {"a":1,"a":2} leaves 2.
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

// Applies the I-th field's member pointer from the record's descriptor to the record.
template <class T, std::size_t I>
void* field_address(void* record) {
  return &(static_cast<T*>(record)->*(std::get<I>(kRecordDesc<T>.fields).member));
}

template <class T, std::size_t... I>
constexpr auto make_field_infos(std::index_sequence<I...>) {
  return std::array<FieldInfo, sizeof...(I)>{
      FieldInfo{kWireName<T, I>.view(), Kind<typename FieldAt<T, I>::member_type>::consume, &field_address<T, I>}...};
}

template <class T>
inline constexpr auto kFieldInfos = make_field_infos<T>(std::make_index_sequence<kFieldCount<T>>{});

// Folds the marked fields into bits; fields 0 and 2 marked give 0b101 = 5, and the trailing 0
// makes an empty record give 0.
template <class T, std::size_t... I>
constexpr std::uint64_t required_mask(std::index_sequence<I...>) {
  return ((std::get<I>(kRecordDesc<T>.fields).required_mark ? std::uint64_t{1} << I : 0) | ... | 0);
}

template <class T>
inline constexpr RecordInfo kRecordInfo{kReaderName<T>.view(), kFieldInfos<T>.data(), kFieldInfos<T>.size(),
                                        kRecordDesc<T>.positional_array,
                                        required_mask<T>(std::make_index_sequence<kFieldCount<T>>{})};

// Chosen for any type satisfying Record, routing it through its compile-time field table.
template <class T>
requires Record<T>
struct Kind<T> {
  static bool consume_fn(void* dst, const Event& event, Engine& engine) {
    return consume_record(dst, event, engine, kRecordInfo<T>);
  }
  static constexpr ConsumeFn consume = &consume_fn;
};

// Holds one key and one value, reused for each entry, and passes each to on_entry instead of
// keeping it.
template <class V, class F>
struct EntriesContext {
  F* on_entry;
  std::string key;
  V value{};

  // Swap leaves the previous key in the caller's string; the value is reset so nothing from the
  // last entry carries over.
  static void* prepare(void* context, std::string& key) {
    auto* self = static_cast<EntriesContext*>(context);
    self->key.swap(key);
    self->value = V{};
    return &self->value;
  }
  // Moves both out; prepare resets them before they are used again.
  static void deliver(void* context) {
    auto* self = static_cast<EntriesContext*>(context);
    (*self->on_entry)(std::move(self->key), std::move(self->value));
  }
  static constexpr EntriesInfo info{&prepare, &deliver, Kind<V>::consume};
  static bool consume(void* dst, const Event& event, Engine& engine) {
    return consume_entries(dst, event, engine, info);
  }
};

// Handles a value given as an already parsed JSON value: it is read into a fresh element, and that
// element is appended only when run_value returns false.
template <class T, bool O>
void TolerantOps<T, O>::reread(void* c, nlohmann::json&& value) {
  // With O false this check is not compiled, so any value is tried.
  if constexpr (O) {
    if (!value.is_object()) return;
  }
  T element{};
  if (!run_value(std::move(value), {Kind<T>::consume, &element})) {
    static_cast<List*>(c)->items.push_back(std::move(element));
  }
}

}  // namespace lcu::json::detail

#pragma once
// The JSON form of declared records, enumerations and tagged unions (lcu/json/record.hpp):
// a record is an object with its members in declared order under their wire names, an absent
// optional is null (never left out), an enumeration is its wire code, a tagged union is one
// object with the tag first. Lists are arrays; text maps are objects in the map's order.
//
//   std::string text = lcu::json::to_json(price);   // {"amount":975,"currency":"RP",...}
//   lcu::json::write_value(writer, price);          // at the writer's current value position
//
// A type with a function `write_json(lcu::json::JsonWriter&, const T&)` found beside it is
// written by that function instead: the place for a wire form the table cannot say.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "lcu/json/writer.hpp"
#include "lcu/json/record.hpp"

namespace lcu::json {

template <class T>
void write_value(JsonWriter& out, const T& value);

namespace detail {

template <class T>
concept HandWritten = requires(JsonWriter& out, const T& value) {
  write_json(out, value);
};

template <class T>
struct IsOptional : std::false_type {};
template <class X>
struct IsOptional<std::optional<X>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class X>
struct IsVector<std::vector<X>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class X>
struct IsTextMap<std::map<std::string, X>> : std::true_type {};
template <class X>
struct IsTextMap<std::unordered_map<std::string, X>> : std::true_type {};

template <class T, std::size_t... I>
void write_members(JsonWriter& out, const T& record, std::index_sequence<I...>) {
  ((out.quoted_key(kQuotedWireName<T, I>.view()),
    write_value(out, record.*(std::get<I>(kRecordDesc<T>.fields).member))),
   ...);
}

template <class U, std::size_t I, class A>
void write_alternative(JsonWriter& out, const A& alternative) {
  out.begin_object().quoted_key(kQuotedTag<U>.view()).raw(kQuotedAlternative<U, I>.view());
  write_members(out, alternative, std::make_index_sequence<kFieldCount<A>>{});
  out.end_object();
}

template <class U, std::size_t... I>
void write_union(JsonWriter& out, const U& value, std::index_sequence<I...>) {
  const auto& held = value.*(kUnionDesc<U>.member);
  ((held.index() == I ? write_alternative<U, I>(out, *std::get_if<I>(&held)) : void()), ...);
}

}  // namespace detail

template <class T>
void write_value(JsonWriter& out, const T& value) {
  if constexpr (detail::HandWritten<T>) {
    write_json(out, value);
  } else if constexpr (Record<T>) {
    if constexpr (detail::kRecordDesc<T>.transparent) {
      write_value(out, value.*(std::get<0>(detail::kRecordDesc<T>.fields).member));
    } else {
      out.begin_object();
      detail::write_members(out, value, std::make_index_sequence<detail::kFieldCount<T>>{});
      out.end_object();
    }
  } else if constexpr (Enumeration<T>) {
    out.raw(detail::kQuotedEnumCodes<T>[static_cast<std::size_t>(value)].view());
  } else if constexpr (TaggedUnion<T>) {
    detail::write_union(out, value,
                        std::make_index_sequence<std::tuple_size_v<decltype(detail::kUnionDesc<T>.alternatives)>>{});
  } else if constexpr (detail::IsOptional<T>::value) {
    if (value) {
      write_value(out, *value);
    } else {
      out.null();
    }
  } else if constexpr (detail::IsVector<T>::value) {
    out.begin_array();
    for (const auto& element : value) write_value(out, element);
    out.end_array();
  } else if constexpr (detail::IsTextMap<T>::value) {
    out.begin_object();
    for (const auto& [key, element] : value) {
      out.key(key);
      write_value(out, element);
    }
    out.end_object();
  } else {
    out.value(value);
  }
}

// The compact JSON text of one value.
template <class T>
std::string to_json(const T& value) {
  JsonWriter out;
  write_value(out, value);
  return std::move(out).take();
}

}  // namespace lcu::json

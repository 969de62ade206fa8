#pragma once
// The typed-binding description (lcu::meta::TypeMeta) of a declared record, enumeration or
// tagged union, built from its table (lcu/json/record.hpp): the module path, place and doc
// from `.described(...)` and `.doc(...)`, the naming rule, and per member its declared name,
// its type (from the C++ member type), its doc, nullable for std::optional members and the
// plain-number mark. Built once on first use; safe to call from any thread.
//
//   const lcu::meta::TypeMeta& m = lcu::meta::describe<lcu::pricing::Price>();
//   lcu::meta::type_of<lcu::pricing::Price>()   // as a field, argument or result type
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lcu/json/record.hpp"
#include "lcu/json/type_meta.hpp"

namespace lcu::meta {

template <class T>
const TypeMeta& describe();

namespace detail {

template <class T>
inline constexpr bool kDescribable = json::Record<T> || json::Enumeration<T> || json::TaggedUnion<T>;

template <class M>
struct FieldTypeOf {
  static FieldType get() {
    if constexpr (std::is_same_v<M, bool>) {
      return FieldType::boolean();
    } else if constexpr (std::is_same_v<M, std::uint16_t>) {
      return FieldType::u16();
    } else if constexpr (std::is_same_v<M, std::uint32_t>) {
      return FieldType::u32();
    } else if constexpr (std::is_same_v<M, std::int64_t>) {
      return FieldType::i64();
    } else if constexpr (std::is_same_v<M, std::string>) {
      return FieldType::text();
    } else if constexpr (std::is_same_v<M, std::map<std::string, std::string>>) {
      return FieldType::text_map();
    } else if constexpr (kDescribable<M>) {
      return FieldType::of(&describe<M>);
    } else {
      static_assert(sizeof(M) == 0, "no binding type for this member type: see lcu/json/record_meta.hpp");
    }
  }
};
template <class X>
struct FieldTypeOf<std::optional<X>> {
  static FieldType get() { return FieldType::nullable(FieldTypeOf<X>::get()); }
};
template <class X>
struct FieldTypeOf<std::vector<X>> {
  static FieldType get() { return FieldType::list(FieldTypeOf<X>::get()); }
};

// Whether FieldTypeOf<M> describes M (the same cases, without stopping the build).
template <class M>
inline constexpr bool kHasFieldType =
    std::is_same_v<M, bool> || std::is_same_v<M, std::uint16_t> || std::is_same_v<M, std::uint32_t> ||
    std::is_same_v<M, std::int64_t> || std::is_same_v<M, std::string> ||
    std::is_same_v<M, std::map<std::string, std::string>> || kDescribable<M>;
template <class X>
inline constexpr bool kHasFieldType<std::optional<X>> = kHasFieldType<X>;
template <class X>
inline constexpr bool kHasFieldType<std::vector<X>> = kHasFieldType<X>;

template <class M>
inline constexpr bool kNullable = false;
template <class X>
inline constexpr bool kNullable<std::optional<X>> = true;

template <class Desc>
TypeMeta head(const Desc& desc, TypeKind kind) {
  TypeMeta t;
  t.name = desc.name;
  t.module_path = desc.module_path;
  t.doc = desc.doc_text;
  t.place = desc.place;
  t.kind = kind;
  t.naming = desc.naming;
  return t;
}

// The members of record T as binding fields, in declared order.
template <class T, std::size_t... I>
std::vector<Field> fields_of(std::index_sequence<I...>) {
  using json::detail::FieldAt;
  using json::detail::kRecordDesc;
  return {Field{std::get<I>(kRecordDesc<T>.fields).name, FieldTypeOf<typename FieldAt<T, I>::member_type>::get(),
                std::get<I>(kRecordDesc<T>.fields).doc_text, kNullable<typename FieldAt<T, I>::member_type>,
                std::get<I>(kRecordDesc<T>.fields).plain_number_mark}...};
}

template <class T>
std::vector<Field> fields_of() {
  return fields_of<T>(std::make_index_sequence<json::detail::kFieldCount<T>>{});
}

template <class U, std::size_t... I>
std::vector<Variant> alternatives_of(std::index_sequence<I...>) {
  using json::detail::kUnionDesc;
  using Alternatives = std::remove_cvref_t<decltype(kUnionDesc<U>.alternatives)>;
  return {Variant{std::get<I>(kUnionDesc<U>.alternatives).name, std::get<I>(kUnionDesc<U>.alternatives).doc_text,
                  fields_of<typename std::tuple_element_t<I, Alternatives>::type>()}...};
}

template <class T>
TypeMeta build() {
  if constexpr (json::Record<T>) {
    constexpr const auto& desc = json::detail::kRecordDesc<T>;
    static_assert(!desc.module_path.empty(), "a record the page sees needs .described(module)");
    TypeMeta t = head(desc, desc.transparent ? TypeKind::Transparent : TypeKind::Record);
    t.fields = fields_of<T>();
    return t;
  } else if constexpr (json::Enumeration<T>) {
    constexpr const auto& desc = json::detail::kEnumDesc<T>;
    static_assert(!desc.module_path.empty(), "an enumeration the page sees needs .described(module)");
    TypeMeta t = head(desc, TypeKind::Enum);
    for (const auto& v : desc.variants) t.variants.push_back(Variant{v.name, v.doc_text, {}});
    return t;
  } else {
    constexpr const auto& desc = json::detail::kUnionDesc<T>;
    static_assert(!desc.module_path.empty(), "a union the page sees needs .described(module)");
    TypeMeta t = head(desc, TypeKind::TaggedUnion);
    t.tag = desc.tag;
    t.variants = alternatives_of<T>(
        std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(desc.alternatives)>>>{});
    return t;
  }
}

}  // namespace detail

template <class T>
const TypeMeta& describe() {
  static_assert(detail::kDescribable<T>, "describe<T>() needs a declared record, enumeration or union");
  static const TypeMeta meta = detail::build<T>();
  return meta;
}

// A field, argument or result type that refers to a declared type.
template <class T>
FieldType type_of() {
  return FieldType::of(&describe<T>);
}

// Whether a C++ type has a field type: the plain members a table may hold (bool, the unsigned
// 16- and 32-bit and signed 64-bit integers, text, text-to-text maps), declared types, and
// optionals and vectors of those.
template <class T>
inline constexpr bool has_field_type = detail::kHasFieldType<T>;

// The field type of a C++ type for which has_field_type holds (a command's argument or value).
template <class T>
FieldType field_type_of() {
  return detail::FieldTypeOf<T>::get();
}

}  // namespace lcu::meta

#pragma once
// One declaration per record, enumeration and tagged union. The table written here drives the
// strict reader (lcu/json/reader.hpp), the JSON writer (lcu/json/record_writer.hpp) and the
// typed-binding descriptions the page's bindings are generated from (lcu/json/record_meta.hpp).
//
// How to declare a record: after the struct, in the struct's own namespace (found by
// argument-dependent lookup), a constexpr function `json_record` returning its table:
//
//   struct Price {
//     std::uint32_t amount = 0;
//     Currency currency = Currency::Rp;
//     std::optional<std::string> note;
//   };
//   constexpr auto json_record(json::For<Price>) {
//     using json::field;
//     return json::record<Price>("Price",
//                                field("amount", &Price::amount).doc("in units of the currency"),
//                                field("currency", &Price::currency),
//                                field("note", &Price::note))
//         .camel_case()                              // wire names: "amount", "currency", "note"
//         .described("lcu::pricing");                // only for types the page sees
//   }
//
// - Members are named as declared (snake_case); the record's naming rule makes the wire names
//   ("purchase_date" -> "purchaseDate" under camel_case()). Without a rule the declared names
//   are the wire names. The declared order is the order written, and the positional order.
// - Member kinds follow the C++ type: integers, bool, double, std::string, nlohmann::json,
//   std::optional<X> (null when absent: written as null, read from null), std::vector<X>,
//   std::map<std::string, X>, and other declared records, enumerations and unions.
// - `.positional()`: the record may also come as a JSON array of its values in member order
//   (only where the peer's format says so; otherwise an array fails the read).
// - `field(...).required()`: reading fails when the member is missing (also when a positional
//   array ends before it) instead of keeping the default.
// - `.described(module)` and `.doc(text)` give the binding description its module path and doc
//   text; its declaration place is where `.described` is written, beside the declaration; `field(...).doc(text)` a
//   member's doc, `field(...).plain_number()` a signed 64-bit member the page sees as a number.
// - A wire form that is not "the members in declared order" keeps a hand-written writer: a
//   function `write_json(json::JsonWriter&, const T&)` beside the type wins over the table
//   (say why beside it).
//
// Enumerations: `json_enum` returns `json::enumeration<E>(name, json::variant(E::A, "A"), ...)`
// with the variants in declared order (E::A == 0, E::B == 1, ...) and a naming rule
// (`.screaming_snake()` "ChampionSkin" -> "CHAMPION_SKIN", `.lowercase()` "Json" -> "json").
// Tagged unions (a record holding one std::variant of records): `json_union` returns
// `json::tagged_union<U>(name, tag, &U::value, json::alternative<U::A>("A"), ...)`; each
// alternative is a record with its own `json_record`, written as one object: the tag member
// first (its wire name under the union's rule), then the alternative's members.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "lcu/json/type_meta.hpp"

namespace lcu::json {

template <class T>
struct For {};

namespace detail {
// Not constexpr: calling it while a table is evaluated at compile time stops the build there.
inline void table_error(const char*) {}

constexpr bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// Names written into JSON unescaped must need no escaping.
constexpr std::string_view checked_name(std::string_view name) {
  for (char c : name) {
    if (!is_name_char(c)) table_error("a declared name holds a character other than A-Z a-z 0-9 _");
  }
  return name;
}
}  // namespace detail

// Marks shared by records, enumerations and unions: naming rule and binding description.
template <class Self>
struct Described {
  std::optional<meta::NamingRule> naming;
  std::string_view module_path;  // empty: the type is not described to the page
  meta::DeclPlace place;
  std::optional<std::string_view> doc_text;

  constexpr Self camel_case() const {
    return with([](Self& s) { s.naming = meta::NamingRule::CamelCase; });
  }
  constexpr Self screaming_snake() const {
    return with([](Self& s) { s.naming = meta::NamingRule::ScreamingSnake; });
  }
  constexpr Self lowercase() const {
    return with([](Self& s) { s.naming = meta::NamingRule::Lowercase; });
  }
  constexpr Self described(std::string_view module,
                           meta::DeclPlace at = {__builtin_FILE(),
                                                 static_cast<std::uint32_t>(__builtin_LINE())}) const {
    return with([&](Self& s) {
      s.module_path = module;
      s.place = at;
    });
  }
  constexpr Self doc(std::string_view text) const {
    return with([&](Self& s) { s.doc_text = text; });
  }

 private:
  template <class F>
  constexpr Self with(F&& change) const {
    Self copy = static_cast<const Self&>(*this);
    change(copy);
    return copy;
  }
};

// ---- records -----------------------------------------------------------------------------------

template <class T, class M>
struct Field {
  using record_type = T;
  using member_type = M;
  std::string_view name;  // declared name; the wire name follows the record's naming rule
  M T::*member;
  std::optional<std::string_view> doc_text;
  bool plain_number_mark = false;
  bool required_mark = false;

  constexpr Field doc(std::string_view text) const {
    Field f = *this;
    f.doc_text = text;
    return f;
  }
  constexpr Field plain_number() const {
    Field f = *this;
    f.plain_number_mark = true;
    return f;
  }
  // The reader fails when the member is missing, instead of keeping the default.
  constexpr Field required() const {
    Field f = *this;
    f.required_mark = true;
    return f;
  }
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member) {
  return {detail::checked_name(name), member, std::nullopt, false, false};
}

template <class T, class... M>
struct RecordDesc : Described<RecordDesc<T, M...>> {
  std::string_view name;  // the type's name: bindings, and the reader's errors ("struct Name")
  std::tuple<Field<T, M>...> fields;
  bool positional_array = false;
  bool transparent = false;  // one unnamed member, written as that member's value

  constexpr RecordDesc positional() const {
    RecordDesc copy = *this;
    copy.positional_array = true;
    return copy;
  }
};

template <class T, class... M>
constexpr RecordDesc<T, M...> record(std::string_view name, Field<T, M>... fields) {
  static_assert(sizeof...(M) <= 64, "a record reads at most 64 members");
  RecordDesc<T, M...> desc{};
  desc.name = detail::checked_name(name);
  desc.fields = std::tuple<Field<T, M>...>(fields...);
  return desc;
}

// A record that stands for its one member on the wire (no object around it).
template <class T, class M>
constexpr RecordDesc<T, M> transparent(std::string_view name, M T::*member) {
  RecordDesc<T, M> desc{};
  desc.name = detail::checked_name(name);
  desc.fields = std::tuple<Field<T, M>>(Field<T, M>{"", member, std::nullopt, false, false});
  desc.transparent = true;
  return desc;
}

template <class T>
concept Record = requires {
  json_record(For<T>{});
};

// ---- enumerations ------------------------------------------------------------------------------

template <class E>
struct Variant {
  E value;
  std::string_view name;  // declared UpperCamelCase name
  std::optional<std::string_view> doc_text;

  constexpr Variant doc(std::string_view text) const {
    Variant v = *this;
    v.doc_text = text;
    return v;
  }
};

template <class E>
constexpr Variant<E> variant(E value, std::string_view name) {
  return {value, detail::checked_name(name), std::nullopt};
}

template <class E, std::size_t N>
struct EnumDesc : Described<EnumDesc<E, N>> {
  std::string_view name;
  std::array<Variant<E>, N> variants;
};

template <class E, class... V>
constexpr EnumDesc<E, sizeof...(V)> enumeration(std::string_view name, V... variants) {
  static_assert(std::is_enum_v<E> && sizeof...(V) > 0);
  EnumDesc<E, sizeof...(V)> desc{};
  desc.name = detail::checked_name(name);
  desc.variants = {variants...};
  for (std::size_t i = 0; i < desc.variants.size(); ++i) {
    // Codes are looked up by the enumerator's value: the table lists them in declared order.
    if (static_cast<std::size_t>(desc.variants[i].value) != i) {
      detail::table_error("enumeration variants must be listed in declared order from 0");
    }
  }
  return desc;
}

template <class E>
concept Enumeration = requires {
  json_enum(For<E>{});
};

// ---- tagged unions -----------------------------------------------------------------------------

template <class A>
struct Alternative {
  using type = A;
  std::string_view name;  // declared UpperCamelCase name; the tag's value under the naming rule
  std::optional<std::string_view> doc_text;

  constexpr Alternative doc(std::string_view text) const {
    Alternative a = *this;
    a.doc_text = text;
    return a;
  }
};

template <class A>
constexpr Alternative<A> alternative(std::string_view name) {
  return {detail::checked_name(name), std::nullopt};
}

template <class U, class... A>
struct UnionDesc : Described<UnionDesc<U, A...>> {
  std::string_view name;
  std::string_view tag;  // declared name of the member that tells the alternatives apart
  std::variant<A...> U::*member;
  std::tuple<Alternative<A>...> alternatives;
};

template <class U, class... A>
constexpr UnionDesc<U, A...> tagged_union(std::string_view name, std::string_view tag, std::variant<A...> U::*member,
                                          Alternative<A>... alternatives) {
  UnionDesc<U, A...> desc{};
  desc.name = detail::checked_name(name);
  desc.tag = detail::checked_name(tag);
  desc.member = member;
  desc.alternatives = std::tuple<Alternative<A>...>(alternatives...);
  return desc;
}

template <class U>
concept TaggedUnion = requires {
  json_union(For<U>{});
};

// ---- compile-time wire names -------------------------------------------------------------------

namespace detail {

template <std::size_t N>
struct NameText {
  char chars[N]{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {chars, size}; }
};

// Room for any wire form of `declared` (screaming snake adds at most one "_" a character),
// the quotes and a prefix.
constexpr std::size_t name_room(std::string_view declared, std::string_view prefix = {}) {
  return 2 * declared.size() + prefix.size() + 3;
}

// `prefix` + the wire form, quoted as a JSON string when asked (names need no escaping).
template <std::size_t N>
constexpr NameText<N> wire_text(std::optional<meta::NamingRule> rule, std::string_view declared, bool quoted,
                                std::string_view prefix = {}) {
  NameText<N> out{};
  auto put = [&out](char c) { out.chars[out.size++] = c; };
  if (quoted) put('"');
  for (char c : prefix) put(c);
  if (rule) {
    meta::convert_name(*rule, declared, put);
  } else {
    for (char c : declared) put(c);
  }
  if (quoted) put('"');
  return out;
}

template <class T>
inline constexpr auto kRecordDesc = json_record(For<T>{});
template <class T>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(kRecordDesc<T>.fields)>>;
template <class T, std::size_t I>
using FieldAt = std::tuple_element_t<I, std::remove_cvref_t<decltype(kRecordDesc<T>.fields)>>;

template <class T, std::size_t I>
inline constexpr auto kWireName = wire_text<name_room(std::get<I>(kRecordDesc<T>.fields).name)>(
    kRecordDesc<T>.naming, std::get<I>(kRecordDesc<T>.fields).name, false);
template <class T, std::size_t I>
inline constexpr auto kQuotedWireName = wire_text<name_room(std::get<I>(kRecordDesc<T>.fields).name)>(
    kRecordDesc<T>.naming, std::get<I>(kRecordDesc<T>.fields).name, true);
// The reader's name of the record in its errors: "struct GameDataSkin".
template <class T>
inline constexpr auto kReaderName = wire_text<name_room(kRecordDesc<T>.name, "struct ")>(std::nullopt,
                                                                                         kRecordDesc<T>.name, false,
                                                                                         "struct ");

template <class E>
inline constexpr auto kEnumDesc = json_enum(For<E>{});

template <class E>
constexpr std::size_t longest_variant_room() {
  std::size_t room = 0;
  for (const auto& v : kEnumDesc<E>.variants) room = name_room(v.name) > room ? name_room(v.name) : room;
  return room;
}

template <class E, bool Quoted>
constexpr auto make_codes() {
  constexpr std::size_t n = kEnumDesc<E>.variants.size();
  std::array<NameText<longest_variant_room<E>()>, n> codes{};
  for (std::size_t i = 0; i < n; ++i) {
    codes[i] = wire_text<longest_variant_room<E>()>(kEnumDesc<E>.naming, kEnumDesc<E>.variants[i].name, Quoted);
  }
  return codes;
}
template <class E>
inline constexpr auto kEnumCodes = make_codes<E, false>();
template <class E>
inline constexpr auto kQuotedEnumCodes = make_codes<E, true>();

template <class U>
inline constexpr auto kUnionDesc = json_union(For<U>{});
template <class U>
inline constexpr auto kQuotedTag = wire_text<name_room(kUnionDesc<U>.tag)>(kUnionDesc<U>.naming, kUnionDesc<U>.tag,
                                                                           true);
template <class U, std::size_t I>
inline constexpr auto kQuotedAlternative = wire_text<name_room(std::get<I>(kUnionDesc<U>.alternatives).name)>(
    kUnionDesc<U>.naming, std::get<I>(kUnionDesc<U>.alternatives).name, true);

}  // namespace detail

// The wire code of an enumerator ("CHAMPION_SKIN", "de", ...).
template <Enumeration E>
constexpr std::string_view wire_code(E value) {
  return detail::kEnumCodes<E>[static_cast<std::size_t>(value)].view();
}

// The enumerator of an exact wire code (byte for byte); none for any other text.
template <Enumeration E>
constexpr std::optional<E> parse_wire_code(std::string_view code) {
  for (std::size_t i = 0; i < detail::kEnumCodes<E>.size(); ++i) {
    if (detail::kEnumCodes<E>[i].view() == code) return detail::kEnumDesc<E>.variants[i].value;
  }
  return std::nullopt;
}

// Each wire code with its enumerator, in declared order.
template <Enumeration E>
constexpr auto wire_code_table() {
  std::array<std::pair<std::string_view, E>, detail::kEnumCodes<E>.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = {detail::kEnumCodes<E>[i].view(), detail::kEnumDesc<E>.variants[i].value};
  }
  return out;
}

// Every enumerator in declared order.
template <Enumeration E>
constexpr auto all_values() {
  std::array<E, detail::kEnumDesc<E>.variants.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = detail::kEnumDesc<E>.variants[i].value;
  return out;
}

}  // namespace lcu::json

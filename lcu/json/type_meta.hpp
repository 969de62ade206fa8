#pragma once
// Data-only descriptions of the types the page sees, for the typed-binding registry.
//
// A declared type's `TypeMeta` comes from its table through `lcu::meta::describe<T>()`
// (lcu/json/record_meta.hpp), built once, never changed, safe to call from any thread. Field
// types refer to other described types through those functions, so the registry can register
// depth first and reach every type from a root such as the collection, in any order of static
// initialisation.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lcu::meta {

struct TypeMeta;
using TypeMetaFn = const TypeMeta& (*)();

// How declared names become wire names, the same rule for writing and reading.
enum class NamingRule : std::uint8_t {
  CamelCase,       // records: "purchase_date" -> "purchaseDate"
  ScreamingSnake,  // the collection model's enumerations: "ChampionSkin" -> "CHAMPION_SKIN"
  Lowercase,       // the application's enumerations: "Json" -> "json"
};

enum class TypeKind : std::uint8_t {
  Record,       // named fields
  Enum,         // variants without data
  TaggedUnion,  // variants with fields, told apart by `tag` ("state", "kind")
  Transparent,  // one unnamed field, written as that field's value itself
};

// The type of one field, described in place: lists, text-to-text maps and nullable
// wrappers carry no name of their own.
struct FieldType {
  enum class Kind : std::uint8_t {
    Bool,
    U16,
    U32,
    I64,  // signed 64-bit; see Field::plain_number for how the page sees it
    Text,
    Ref,       // another described type, via `ref`
    List,      // list of `args[0]`
    TextMap,   // map from text to text
    Nullable,  // `args[0]` or null
  };
  Kind kind = Kind::Text;
  TypeMetaFn ref = nullptr;
  std::vector<FieldType> args;

  static FieldType boolean() { return {Kind::Bool, nullptr, {}}; }
  static FieldType u16() { return {Kind::U16, nullptr, {}}; }
  static FieldType u32() { return {Kind::U32, nullptr, {}}; }
  static FieldType i64() { return {Kind::I64, nullptr, {}}; }
  static FieldType text() { return {Kind::Text, nullptr, {}}; }
  static FieldType text_map() { return {Kind::TextMap, nullptr, {}}; }
  static FieldType of(TypeMetaFn type) { return {Kind::Ref, type, {}}; }
  static FieldType list(FieldType element) { return {Kind::List, nullptr, {std::move(element)}}; }
  static FieldType nullable(FieldType inner) { return {Kind::Nullable, nullptr, {std::move(inner)}}; }
};

struct Field {
  std::string_view name;  // declared snake_case name; empty for a transparent wrapper
  FieldType type;
  std::optional<std::string_view> doc;  // German, or none
  bool nullable = false;                // present on the wire, may hold null
  bool plain_number = false;            // declared to the page as a double-precision number
};

struct Variant {
  std::string_view name;                // declared UpperCamelCase name
  std::optional<std::string_view> doc;  // German, or none
  std::vector<Field> fields;            // tagged unions only
};

struct DeclPlace {
  std::string_view file;  // the source file, as the compiler was given it
  std::uint32_t line = 0;
};

struct TypeMeta {
  std::string_view name;         // "InventoryItem"
  std::string_view module_path;  // "lcu::model"
  std::optional<std::string_view> doc;
  DeclPlace place;
  TypeKind kind = TypeKind::Record;
  // One rule for writing and reading alike; none where the declared names are the wire names.
  std::optional<NamingRule> naming = NamingRule::CamelCase;
  std::vector<Field> fields;      // Record, Transparent
  std::vector<Variant> variants;  // Enum, TaggedUnion
  std::string_view tag;           // TaggedUnion only

  // The key of the registry entry: module path + "::" + name.
  std::string registered_path() const {
    std::string path(module_path);
    path += "::";
    path += name;
    return path;
  }
};

// The wire form of a declared name under a naming rule. Field names are snake_case,
// variant names UpperCamelCase; both are split into words at "_" and before an upper-case
// letter. `put` receives the wire form one character at a time; this one routine serves the
// compile-time names of the record tables (lcu/json/record.hpp) and the run-time ones below.
template <class Put>
constexpr void convert_name(NamingRule rule, std::string_view declared, Put&& put) {
  bool in_word = false;
  std::size_t word = 0;  // index of the current word
  for (char c : declared) {
    const bool upper = c >= 'A' && c <= 'Z';
    if (c == '_' || (upper && in_word)) {
      if (in_word) ++word;
      in_word = false;
      if (c == '_') continue;
    }
    const char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
    const bool letter = lower >= 'a' && lower <= 'z';
    switch (rule) {
      case NamingRule::CamelCase:
        put(!in_word && word > 0 && letter ? static_cast<char>(lower - 'a' + 'A') : lower);
        break;
      case NamingRule::ScreamingSnake:
        if (!in_word && word > 0) put('_');
        put(letter ? static_cast<char>(lower - 'a' + 'A') : lower);
        break;
      case NamingRule::Lowercase:
        put(lower);
        break;
    }
    in_word = true;
  }
}

inline std::string wire_name(NamingRule rule, std::string_view declared) {
  std::string out;
  convert_name(rule, declared, [&out](char c) { out.push_back(c); });
  return out;
}

// No rule: the declared name is the wire name.
inline std::string wire_name(std::optional<NamingRule> rule, std::string_view declared) {
  return rule ? wire_name(*rule, declared) : std::string(declared);
}

}  // namespace lcu::meta

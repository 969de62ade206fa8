#pragma once
// Data-only descriptions of the types the page sees, for the typed-binding registry.
//
// Each described type offers a function returning its `TypeMeta` (built once, never
// changed, safe to call from any thread). Field types refer to other described types
// through those functions, so the registry can register depth first and reach every type
// from a root such as the collection, in any order of static initialisation.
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
    I64,      // signed 64-bit; see Field::plain_number for how the page sees it
    Text,
    Ref,      // another described type, via `ref`
    List,     // list of `args[0]`
    TextMap,  // map from text to text
    Nullable, // `args[0]` or null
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
  static FieldType nullable(FieldType inner) {
    return {Kind::Nullable, nullptr, {std::move(inner)}};
  }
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
  std::string_view file;  // repository-relative source file
  std::uint32_t line = 0;
};

struct TypeMeta {
  std::string_view name;         // "InventoryItem"
  std::string_view module_path;  // "lcu::model"
  std::optional<std::string_view> doc;
  DeclPlace place;
  TypeKind kind = TypeKind::Record;
  NamingRule naming = NamingRule::CamelCase;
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
// letter.
inline std::string wire_name(NamingRule rule, std::string_view declared) {
  std::vector<std::string> words;
  std::string current;
  for (char c : declared) {
    const bool upper = c >= 'A' && c <= 'Z';
    if (c == '_' || (upper && !current.empty())) {
      if (!current.empty()) words.push_back(current);
      current.clear();
      if (c == '_') continue;
    }
    current += upper ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (!current.empty()) words.push_back(current);

  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    switch (rule) {
      case NamingRule::CamelCase:
        if (i > 0 && !word.empty() && word[0] >= 'a' && word[0] <= 'z') {
          word[0] = static_cast<char>(word[0] - 'a' + 'A');
        }
        out += word;
        break;
      case NamingRule::ScreamingSnake:
        if (i > 0) out += '_';
        for (char& ch : word) {
          if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        }
        out += word;
        break;
      case NamingRule::Lowercase:
        out += word;
        break;
    }
  }
  return out;
}

}  // namespace lcu::meta

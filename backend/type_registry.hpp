#pragma once
// The typed-binding registry: one entry per type the page sees, keyed by its registered path
// (module path + "::" + name), built from the data-only descriptions next to the types
// (lcu::meta::TypeMeta). Registration is depth first: a type's entry is created first, then its
// fields are described, and a field whose type is described elsewhere registers that type on the
// way. Registering a type again yields its existing entry. The page's generated bindings are
// rendered from these entries.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/json/type_meta.hpp"

namespace lt::backend {

// The type of a field, argument or result, described in place.
struct TypeRef {
  enum class Kind : std::uint8_t {
    Unit,  // nothing (null on the wire)
    Bool,
    U16,
    U32,
    I64,
    Text,
    Named,     // a registry entry, by `path`; `args` fill its type parameters
    List,      // list of args[0]
    TextMap,   // map from text to text
    Nullable,  // args[0] or null
    Param,     // a type parameter of a generic entry, by name in `path`
  };
  Kind kind = Kind::Unit;
  std::string path;
  std::vector<TypeRef> args;

  static TypeRef unit() { return {Kind::Unit, {}, {}}; }
  static TypeRef boolean() { return {Kind::Bool, {}, {}}; }
  static TypeRef text() { return {Kind::Text, {}, {}}; }
  static TypeRef named(std::string path, std::vector<TypeRef> args = {}) {
    return {Kind::Named, std::move(path), std::move(args)};
  }
  static TypeRef param(std::string name) { return {Kind::Param, std::move(name), {}}; }

  friend bool operator==(const TypeRef&, const TypeRef&) = default;
};

struct FieldEntry {
  std::string name;       // declared snake_case name; empty for a transparent wrapper
  std::string wire_name;  // the name under the entry's naming rule
  TypeRef type;
  std::optional<std::string> doc;
  bool nullable = false;      // always present on the wire, may hold null
  bool plain_number = false;  // a 64-bit integer declared to the page as a plain number
};

struct VariantEntry {
  std::string name;       // declared UpperCamelCase name
  std::string wire_name;  // the tag value or the enumeration's wire form
  std::optional<std::string> doc;
  std::vector<FieldEntry> fields;  // tagged unions only
};

struct TypeEntry {
  enum class Kind : std::uint8_t {
    Record,       // named fields
    Enum,         // variants without data
    TaggedUnion,  // variants with fields, told apart by the member `tag`
    Transparent,  // one unnamed field, written as its value
    Result,       // the generic command result: a value case T and an error case E
  };

  std::string path;  // registered path, the key
  std::string name;
  std::string module_path;
  std::optional<std::string> doc;  // German
  lcu::meta::DeclPlace place;
  Kind kind = Kind::Record;
  // One rule for writing and reading alike; none where declared names are the wire names.
  std::optional<lcu::meta::NamingRule> naming;
  std::vector<std::string> generics;   // type parameter names ("T", "E")
  std::vector<FieldEntry> fields;      // Record, Transparent
  std::vector<VariantEntry> variants;  // Enum, TaggedUnion, Result (cases)
  std::string tag;                     // TaggedUnion
};

class TypeRegistry {
 public:
  // The type's entry, registering it (and, depth first, every type its fields name) unless
  // an entry under its registered path exists already.
  const TypeEntry& register_type(const lcu::meta::TypeMeta& meta);

  // The reference for a field type; described types are registered on the way.
  TypeRef register_field_type(const lcu::meta::FieldType& type);

  // The generic command result filled with `value` for T and text for E; its entry is
  // created on first use.
  TypeRef register_command_result(TypeRef value);

  const TypeEntry* find(std::string_view path) const;
  // Every entry, in the order the entries were created.
  const std::deque<TypeEntry>& entries() const { return entries_; }

 private:
  FieldEntry describe_field(const lcu::meta::Field& field, std::optional<lcu::meta::NamingRule> naming);

  std::deque<TypeEntry> entries_;  // stable addresses while nested registrations append
  std::map<std::string, std::size_t, std::less<>> index_;
};

// Registered path of the generic command result (the registry's own entry).
inline constexpr std::string_view kCommandResultPath = "typed_bindings::CommandResult";

// The wire form of a declared name under an optional rule (none: the name itself).
using lcu::meta::wire_name;

}  // namespace lt::backend

/*
 * Builds the registry of types the page's bindings describe from their data-only descriptions.
 * register_type reserves a type's entry under its path in index_ and entries_ before describing
 * any field, so when describe_field and register_field_type reach a type that is still being
 * described, the lookup returns that partly filled entry instead of recursing without end. Fields
 * and variants are gathered in local vectors while nested registrations append further entries,
 * and are then stored through the reserved position. Each entry's naming rule turns its declared
 * field and variant names into wire names, except for the paths listed as having no rule.
 * register_command_result adds the single generic result entry on first use and returns a
 * reference that fills it.
 */
#include "backend/type_registry.hpp"

#include <algorithm>
#include <array>

#include "lcu/util/fatal.hpp"

namespace lt::backend {
namespace {

using lcu::meta::FieldType;
using lcu::meta::NamingRule;
using lcu::meta::TypeKind;
using lcu::meta::TypeMeta;

// Types declared without a naming rule: their declared field names are their wire names.
// (A TypeMeta always carries a rule, so the absence is recorded here, by registered path.)
constexpr std::array<std::string_view, 1> kWithoutNamingRule = {
    "lol_trovanta_lib::website::IconName",
};

// The mapping is one to one. A value outside the switch ends the process instead of producing a
// default kind.
TypeEntry::Kind entry_kind(TypeKind kind) {
  switch (kind) {
    case TypeKind::Record:
      return TypeEntry::Kind::Record;
    case TypeKind::Enum:
      return TypeEntry::Kind::Enum;
    case TypeKind::TaggedUnion:
      return TypeEntry::Kind::TaggedUnion;
    case TypeKind::Transparent:
      return TypeEntry::Kind::Transparent;
  }
  lcu::fatal("unknown type kind in a type description");
}

// Copies the viewed text so the entry owns its strings. An absent view stays absent.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

}  // namespace

// Null for an unknown path. Otherwise the address of the deque element, which later appends leave
// in place.
const TypeEntry* TypeRegistry::find(std::string_view path) const {
  auto it = index_.find(path);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

const TypeEntry& TypeRegistry::register_type(const TypeMeta& meta) {
  std::string path = meta.registered_path();
  // A second registration of the same path describes nothing again and adds no entry.
  if (const TypeEntry* existing = find(path)) return *existing;

  // The entry exists before its fields are described, so a type reached again while its own
  // fields are being described (directly or through others) yields this entry.
  const std::size_t at = entries_.size();
  // The position is the size before the append, so it names the element about to be emplaced.
  index_.emplace(path, at);
  {
    TypeEntry& entry = entries_.emplace_back();
    entry.path = std::move(path);
    entry.name = std::string(meta.name);
    entry.module_path = std::string(meta.module_path);
    entry.doc = owned(meta.doc);
    entry.place = meta.place;
    entry.kind = entry_kind(meta.kind);
    // For a path in the list the entry gets no rule, so its wire names equal the declared names.
    // IconName's de and en are the case in the list.
    const bool without_rule =
        std::find(kWithoutNamingRule.begin(), kWithoutNamingRule.end(), entry.path) != kWithoutNamingRule.end();
    entry.naming = without_rule ? std::nullopt : meta.naming;
    // Only tagged unions receive a tag, and every other kind keeps an empty string.
    if (meta.kind == TypeKind::TaggedUnion) entry.tag = std::string(meta.tag);
  }
  // The rule is read once and applied to every field and every variant name of this entry.
  const std::optional<NamingRule> naming = entries_[at].naming;

  std::vector<FieldEntry> fields;
  for (const auto& field : meta.fields) fields.push_back(describe_field(field, naming));
  std::vector<VariantEntry> variants;
  for (const auto& variant : meta.variants) {
    VariantEntry v;
    v.name = std::string(variant.name);
    // Variant names follow the same rule as fields. Under CamelCase, for instance, the tests
    // expect NotRunning to become notRunning.
    v.wire_name = wire_name(naming, variant.name);
    v.doc = owned(variant.doc);
    for (const auto& field : variant.fields) v.fields.push_back(describe_field(field, naming));
    variants.push_back(std::move(v));
  }

  TypeEntry& entry = entries_[at];
  entry.fields = std::move(fields);
  entry.variants = std::move(variants);
  return entry;
}

// The wire name uses the enclosing entry's rule. The nullable mark is copied from the description
// rather than derived from the type.
FieldEntry TypeRegistry::describe_field(const lcu::meta::Field& field, std::optional<NamingRule> naming) {
  FieldEntry out;
  out.name = std::string(field.name);
  out.wire_name = wire_name(naming, field.name);
  out.type = register_field_type(field.type);
  out.doc = owned(field.doc);
  out.nullable = field.nullable;
  out.plain_number = field.plain_number;
  return out;
}

TypeRef TypeRegistry::register_field_type(const FieldType& type) {
  using K = FieldType::Kind;
  switch (type.kind) {
    case K::Bool:
      return TypeRef::boolean();
    case K::U16:
      return {TypeRef::Kind::U16, {}, {}};
    case K::U32:
      return {TypeRef::Kind::U32, {}, {}};
    case K::I64:
      return {TypeRef::Kind::I64, {}, {}};
    case K::Text:
      return TypeRef::text();
    case K::TextMap:
      return {TypeRef::Kind::TextMap, {}, {}};
    case K::Ref:
      LT_EXPECT(type.ref != nullptr, "type description refers to no type");
      // A reference registers the target type, depth first, and yields a Named ref by its path
      // with no arguments.
      return TypeRef::named(register_type(type.ref()).path);
    case K::List:
    case K::Nullable: {
      // Lists and nullables need exactly one element type. The recursion handles nesting, such as
      // a list of nullables.
      LT_EXPECT(type.args.size() == 1, "list or nullable type description without its element");
      TypeRef element = register_field_type(type.args[0]);
      return {type.kind == K::List ? TypeRef::Kind::List : TypeRef::Kind::Nullable, {}, {std::move(element)}};
    }
  }
  lcu::fatal("unknown field type in a type description");
}

// The entry is created only on the first call. Every call returns a Named ref filled with the
// given value for T and text for E, so text gives CommandResult<text, text>.
TypeRef TypeRegistry::register_command_result(TypeRef value) {
  if (!find(kCommandResultPath)) {
    index_.emplace(std::string(kCommandResultPath), entries_.size());
    TypeEntry& entry = entries_.emplace_back();
    entry.path = std::string(kCommandResultPath);
    entry.name = "CommandResult";
    entry.module_path = "typed_bindings";
    // The place points into this source, since the entry has no described declaration elsewhere.
    entry.place = lcu::meta::DeclPlace{"backend/type_registry.cpp", __LINE__};
    entry.kind = TypeEntry::Kind::Result;
    entry.generics = {"T", "E"};
    VariantEntry ok;
    ok.name = "Ok";
    ok.wire_name = "ok";
    // Each case carries one unnamed field typed by its parameter. The wire tags ok and error are
    // set here instead of coming from a naming rule.
    ok.fields.push_back(FieldEntry{"", "", TypeRef::param("T"), std::nullopt, false, false});
    VariantEntry error;
    error.name = "Error";
    error.wire_name = "error";
    error.fields.push_back(FieldEntry{"", "", TypeRef::param("E"), std::nullopt, false, false});
    entry.variants = {std::move(ok), std::move(error)};
  }
  return TypeRef::named(std::string(kCommandResultPath), {std::move(value), TypeRef::text()});
}

}  // namespace lt::backend

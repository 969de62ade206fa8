/*
 * Checks render_typescript on registries built here: one record's field types, doc comments and
 * camel-case names must render exactly, and registries it must refuse must give exact error texts.
 * The record helper fills a TypeMeta, and rendered_types cuts the module down to its type part.
 */
#include "tools/bindgen/ts_bindings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lt::bindgen {
namespace {

using lcu::meta::Field;
using lcu::meta::FieldType;
using lcu::meta::NamingRule;
using lcu::meta::TypeKind;
using lcu::meta::TypeMeta;
using lt::backend::Registry;

// Builds a record type whose snake_case field names are rendered in camel case, as
// NamingRule::CamelCase asks.
TypeMeta record(std::string_view module, std::string_view name, std::vector<Field> fields,
                std::optional<std::string_view> doc = std::nullopt) {
  TypeMeta t;
  t.name = name;
  t.module_path = module;
  t.doc = doc;
  t.kind = TypeKind::Record;
  t.naming = NamingRule::CamelCase;
  t.fields = std::move(fields);
  return t;
}

// Keeps the text from the first "export type" on. On failure it records a failed expectation with
// the error text and returns empty, so the caller's comparison fails too.
std::string rendered_types(const Registry& registry) {
  auto text = render_typescript(registry);
  EXPECT_TRUE(text) << text.error();
  if (!text) return {};
  return text->substr(text->find("export type"));
}

TEST(RenderTypescript, FieldTypesDocsAndCommentEndings) {
  Registry registry;
  registry.types.register_type(
      record("m", "Sample",
             {Field{"maybe_list", FieldType::nullable(FieldType::list(FieldType::text())), std::nullopt, true, false},
              Field{"list_of_maybe", FieldType::list(FieldType::nullable(FieldType::u32())), "a */ b", false, false},
              Field{"big_id", FieldType::i64(), std::nullopt, false, true},
              Field{"names", FieldType::text_map(), "erste Zeile\n\ndritte Zeile", false, false}},
             "Größe"));
  EXPECT_EQ(rendered_types(registry),
            "export type Sample = {\n"
            "  maybeList: string[] | null;\n"
            "  /** a *\\/ b */\n"
            "  listOfMaybe: (number | null)[];\n"
            "  bigId: number;\n"
            "  /**\n"
            "   * erste Zeile\n"
            "   *\n"
            "   * dritte Zeile\n"
            "   */\n"
            "  names: Partial<Record<string, string>>;\n"
            "};\n");
}

TEST(RenderTypescript, RefusesWhatThePageCouldNotUse) {
  struct Case {
    const char* what;
    std::vector<TypeMeta> types;
    std::string error;
  };
  const Case cases[] = {
      {"64-bit integer shown as a number without being declared plain",
       {record("m", "Item", {Field{"item_id", FieldType::i64(), std::nullopt, false, false}})},
       "the 64-bit integer field `item_id` of `m::Item` is not declared as a plain number"},
      {"two types that would share one name",
       {record("a", "Same", {}), record("b", "Same", {})},
       "`a::Same` and `b::Same` would both be the type Same"},
  };
  // Each case gets a fresh registry, so only its own types are checked.
  for (const auto& c : cases) {
    Registry registry;
    for (const auto& t : c.types) registry.types.register_type(t);
    auto text = render_typescript(registry);
    ASSERT_FALSE(text) << c.what;
    EXPECT_EQ(text.error(), c.error) << c.what;
  }
}

}  // namespace
}  // namespace lt::bindgen

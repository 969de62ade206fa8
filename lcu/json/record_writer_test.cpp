/*
 * Checks the table-driven JSON writer and the typed-binding descriptions against a few small
 * declared types: a screaming-snake enumeration, a camel-case record holding each plain member
 * kind, a record with no naming rule, a tagged union of two records, a transparent wrapper and a
 * type with its own write_json. The writer tests compare the exact compact or indented text from
 * to_json and write_value. The meta test reads describe<T>() and checks that each kind, nullable
 * flag, plain-number mark and reference follows the same tables. Reference checks compare
 * addresses, since describe<T>() returns one static per type.
 */
#include "lcu/json/record_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lcu/json/record_meta.hpp"

namespace lcu::json {
namespace {

// DeepDark shows the naming rule splitting a two-word name into "DEEP_DARK", and F2p shows a digit
// kept inside its word, giving "F2P".
enum class Tone : std::uint8_t { Bright, DeepDark, F2p };
constexpr auto json_enum(For<Tone>) {
  return enumeration<Tone>("Tone", variant(Tone::Bright, "Bright"), variant(Tone::DeepDark, "DeepDark").doc("d"),
                           variant(Tone::F2p, "F2p"))
      .screaming_snake()
      .described("test::colours", {"t.hpp", 1});
}

// The members cover u32, optional, declared enumeration, vector, text map and i64 in that order,
// which is the order of the kinds checked in RecordMeta.
struct Swatch {
  std::uint32_t swatch_id = 0;
  std::optional<std::string> label;
  Tone tone = Tone::Bright;
  std::vector<std::string> hex_codes;
  std::map<std::string, std::string> names;
  std::int64_t item_id = 0;
};
constexpr auto json_record(For<Swatch>) {
  return record<Swatch>("Swatch", field("swatch_id", &Swatch::swatch_id), field("label", &Swatch::label).doc("shown"),
                        field("tone", &Swatch::tone), field("hex_codes", &Swatch::hex_codes),
                        field("names", &Swatch::names), field("item_id", &Swatch::item_id).plain_number())
      .camel_case()
      .described("test::colours", {"t.hpp", 2})
      .doc("One swatch.");
}

// Declared names are the wire names when the record names no rule.
struct Plain {
  // Plain names no rule, so "best_swatch" and "all_swatches" go on the wire unchanged.
  std::optional<Swatch> best_swatch;
  std::vector<Swatch> all_swatches;
};
constexpr auto json_record(For<Plain>) {
  return record<Plain>("Plain", field("best_swatch", &Plain::best_swatch), field("all_swatches", &Plain::all_swatches))
      .described("test::colours", {"t.hpp", 3});
}

struct Shelf {
  // Empty has no fields, so its union object holds only the tag.
  struct Empty {};
  struct Full {
    std::uint32_t swatch_count = 0;
    Swatch top;
  };
  std::variant<Empty, Full> value;
};
constexpr auto json_record(For<Shelf::Empty>) { return record<Shelf::Empty>("Empty").camel_case(); }
constexpr auto json_record(For<Shelf::Full>) {
  return record<Shelf::Full>("Full", field("swatch_count", &Shelf::Full::swatch_count), field("top", &Shelf::Full::top))
      .camel_case();
}
// camel_case on the union also turns the alternative names "Empty" and "Full" into the tag values
// "empty" and "full".
constexpr auto json_union(For<Shelf>) {
  return tagged_union<Shelf>("Shelf", "state", &Shelf::value, alternative<Shelf::Empty>("Empty").doc("none yet"),
                             alternative<Shelf::Full>("Full"))
      .camel_case()
      .described("test::colours", {"t.hpp", 4});
}

// A transparent record is written as its single member, so Wrapped's JSON is the bare Shelf union.
struct Wrapped {
  Shelf shelf;
};
constexpr auto json_record(For<Wrapped>) {
  return transparent<Wrapped>("Wrapped", &Wrapped::shelf).described("test::colours", {"t.hpp", 5});
}

// A wire form of its own wins over the table.
struct Odd {
  std::uint32_t n = 0;
};
constexpr auto json_record(For<Odd>) { return record<Odd>("Odd", field("n", &Odd::n)); }
// Because HandWritten is checked first in write_value, this function replaces Odd's table, even
// inside a vector.
void write_json(JsonWriter& out, const Odd& odd) { out.value("odd " + std::to_string(odd.n)); }

TEST(RecordWriter, MembersInDeclaredOrderUnderTheirWireNames) {
  // The names map is given "b" before "a" but std::map keeps keys sorted, so the text has "a"
  // first. The absent label is written as null rather than left out, and the quote inside "a\"b"
  // is escaped.
  Swatch swatch{7, std::nullopt, Tone::DeepDark, {"#fff", "a\"b"}, {{"b", "B"}, {"a", "A"}}, -9};
  EXPECT_EQ(to_json(swatch), R"({"swatchId":7,"label":null,"tone":"DEEP_DARK","hexCodes":["#fff","a\"b"],)"
                             R"("names":{"a":"A","b":"B"},"itemId":-9})");
  swatch.label = "x";
  swatch.hex_codes.clear();
  swatch.names.clear();
  EXPECT_EQ(to_json(swatch), R"({"swatchId":7,"label":"x","tone":"DEEP_DARK","hexCodes":[],"names":{},"itemId":-9})");

  // A default Plain gives null for the absent optional and [] for the empty vector.
  EXPECT_EQ(to_json(Plain{}), R"({"best_swatch":null,"all_swatches":[]})");
  EXPECT_EQ(to_json(Plain{Swatch{}, {Swatch{}}}),
            R"({"best_swatch":{"swatchId":0,"label":null,"tone":"BRIGHT","hexCodes":[],"names":{},"itemId":0},)"
            R"("all_swatches":[{"swatchId":0,"label":null,"tone":"BRIGHT","hexCodes":[],"names":{},"itemId":0}]})");
}

TEST(RecordWriter, UnionsTransparentRecordsAndHandWrittenForms) {
  EXPECT_EQ(to_json(Shelf{Shelf::Empty{}}), R"({"state":"empty"})");
  Shelf full{Shelf::Full{2, Swatch{1, "L", Tone::F2p, {}, {}, 3}}};
  EXPECT_EQ(to_json(full),
            R"({"state":"full","swatchCount":2,"top":{"swatchId":1,"label":"L","tone":"F2P","hexCodes":[],)"
            R"("names":{},"itemId":3}})");
  // Wrapped and the Shelf it holds produce identical text.
  EXPECT_EQ(to_json(Wrapped{full}), to_json(full));
  EXPECT_EQ(to_json(std::vector<Odd>{{1}, {2}}), R"(["odd 1","odd 2"])");
}

TEST(RecordWriter, IndentedLayoutLikeAnyWriterValue) {
  // Indented layout puts one member per line, adds two spaces per nesting level and still writes
  // an empty map as {}.
  JsonWriter out(JsonWriter::Layout::Indented);
  write_value(out, Plain{std::nullopt, {Swatch{1, "L", Tone::Bright, {"a"}, {}, 2}}});
  EXPECT_EQ(std::move(out).take(),
            "{\n  \"best_swatch\": null,\n  \"all_swatches\": [\n    {\n      \"swatchId\": 1,\n"
            "      \"label\": \"L\",\n      \"tone\": \"BRIGHT\",\n      \"hexCodes\": [\n        \"a\"\n"
            "      ],\n      \"names\": {},\n      \"itemId\": 2\n    }\n  ]\n}");
}

TEST(RecordWriter, EnumerationCodesBothWays) {
  static_assert(wire_code(Tone::DeepDark) == "DEEP_DARK");
  static_assert(all_values<Tone>() == std::array<Tone, 3>{Tone::Bright, Tone::DeepDark, Tone::F2p});
  for (Tone tone : all_values<Tone>()) EXPECT_EQ(parse_wire_code<Tone>(wire_code(tone)), tone);
  // Parsing accepts only the exact wire code, so lower case, the declared name, an empty string
  // and a trailing space all fail.
  for (const char* code : {"deep_dark", "DeepDark", "", "F2P "}) EXPECT_FALSE(parse_wire_code<Tone>(code)) << code;
}

TEST(RecordMeta, DescriptionsFollowTheTables) {
  const meta::TypeMeta& swatch = meta::describe<Swatch>();
  EXPECT_EQ(swatch.registered_path(), "test::colours::Swatch");
  EXPECT_EQ(swatch.doc, "One swatch.");
  EXPECT_EQ(swatch.kind, meta::TypeKind::Record);
  EXPECT_EQ(swatch.naming, meta::NamingRule::CamelCase);
  ASSERT_EQ(swatch.fields.size(), 6u);
  using K = meta::FieldType::Kind;
  // The optional label is Nullable wrapping Text, and the enumeration member is a Ref that points
  // at describe<Tone>().
  const K kinds[] = {K::U32, K::Nullable, K::Ref, K::List, K::TextMap, K::I64};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(swatch.fields[i].type.kind, kinds[i]) << i;
    EXPECT_EQ(swatch.fields[i].nullable, i == 1) << i;
    EXPECT_EQ(swatch.fields[i].plain_number, i == 5) << i;
  }
  EXPECT_EQ(swatch.fields[0].name, "swatch_id");
  EXPECT_EQ(swatch.fields[1].doc, "shown");
  EXPECT_EQ(swatch.fields[1].type.args.at(0).kind, K::Text);
  EXPECT_EQ(&swatch.fields[2].type.ref(), &meta::describe<Tone>());

  const meta::TypeMeta& tone = meta::describe<Tone>();
  EXPECT_EQ(tone.kind, meta::TypeKind::Enum);
  ASSERT_EQ(tone.variants.size(), 3u);
  EXPECT_EQ(tone.variants[1].name, "DeepDark");
  EXPECT_EQ(tone.variants[1].doc, "d");

  // A record declared without a naming rule reports naming as nullopt.
  EXPECT_EQ(meta::describe<Plain>().naming, std::nullopt);

  const meta::TypeMeta& shelf = meta::describe<Shelf>();
  EXPECT_EQ(shelf.kind, meta::TypeKind::TaggedUnion);
  EXPECT_EQ(shelf.tag, "state");
  ASSERT_EQ(shelf.variants.size(), 2u);
  EXPECT_EQ(shelf.variants[0].doc, "none yet");
  EXPECT_TRUE(shelf.variants[0].fields.empty());
  ASSERT_EQ(shelf.variants[1].fields.size(), 2u);
  EXPECT_EQ(shelf.variants[1].fields[1].name, "top");

  const meta::TypeMeta& wrapped = meta::describe<Wrapped>();
  EXPECT_EQ(wrapped.kind, meta::TypeKind::Transparent);
  ASSERT_EQ(wrapped.fields.size(), 1u);
  // The single field of a transparent record has an empty name, and its type refers to the wrapped
  // Shelf description.
  EXPECT_EQ(wrapped.fields[0].name, "");
  EXPECT_EQ(&wrapped.fields[0].type.ref(), &shelf);
}

}  // namespace
}  // namespace lcu::json

/*
 * Maps the pricing enums to wire codes by array lookup, and writes prices and collection totals as
 * JSON through chained JsonWriter calls. It also builds runtime TypeMeta descriptions of the same
 * types: names, docs, naming rules and fields. Each description is built once, inside a
 * function-local static, and returned by reference. Field names in the descriptions are snake_case
 * under NamingRule::CamelCase, while the writers spell members in camelCase, so the two agree only
 * through that rule.
 */
#include "lcu/collection/pricing.hpp"

#include <array>

#include "lcu/util/json_writer.hpp"

namespace lcu::pricing {

namespace {

// Each array is indexed by the enumerator's underlying value, e.g. Rp 0 gives "RP" and Other 4
// gives "OTHER", so its entries follow the enum's declared order.
constexpr std::array<std::string_view, 5> kCurrencyCodes = {
    "RP", "MYTHIC_ESSENCE", "BLUE_ESSENCE", "ORANGE_ESSENCE", "OTHER"};
constexpr std::array<std::string_view, 3> kPriceSourceCodes = {"SHOP", "CATALOG", "ESTIMATE"};
constexpr std::array<std::string_view, 4> kSpecialKindCodes = {"PRESTIGE", "MYTHIC", "EXALTED",
                                                               "TRANSCENDENT"};

}  // namespace

std::string_view currency_code(Currency currency) {
  // The cast turns the enumerator into its array index.
  return kCurrencyCodes[static_cast<std::size_t>(currency)];
}

std::string_view price_source_code(PriceSource source) {
  return kPriceSourceCodes[static_cast<std::size_t>(source)];
}

std::string_view special_kind_code(SpecialKind kind) {
  return kSpecialKindCodes[static_cast<std::size_t>(kind)];
}

// Writes a complete object, so the caller must already have written the key if this value is an
// object member.
void write_price(json::JsonWriter& out, const Price& price) {
  out.begin_object()
      .member("amount", price.amount)
      .member("currency", currency_code(price.currency))
      .member("source", price_source_code(price.source))
      .end_object();
}

// The key is written before either branch, so an absent price still yields "price":null instead of
// dropping the member.
void write_price_field(json::JsonWriter& out, const std::optional<Price>& price) {
  out.key("price");
  if (price) {
    write_price(out, *price);
  } else {
    out.null();
  }
}

void write_special_kind(json::JsonWriter& out, SpecialKind kind) {
  out.value(special_kind_code(kind));
}

void write_special_value(json::JsonWriter& out, const SpecialValue& row) {
  // The kind goes between its key and the other members, so the member order is kind, count,
  // mythicEssence.
  out.begin_object().key("kind");
  write_special_kind(out, row.kind);
  out.member("count", row.count).member("mythicEssence", row.mythic_essence).end_object();
}

// Writes the six scalar totals, then the special rows; an empty special vector yields
// "special":[].
void write_trovanta_value_object(json::JsonWriter& out, const TrovantaValue& value) {
  out.begin_object()
      .member("rpTotal", value.rp_total)
      .member("rpShop", value.rp_shop)
      .member("rpCatalog", value.rp_catalog)
      .member("rpEstimated", value.rp_estimated)
      .member("pricedItems", value.priced_items)
      .member("unpricedItems", value.unpriced_items);
  // key returns the writer, which lets begin_array chain directly on it.
  out.key("special").begin_array();
  for (const SpecialValue& row : value.special) write_special_value(out, row);
  out.end_array();
  out.end_object();
}

// Wraps the totals as the "value" member of an object the caller has already opened.
void write_trovanta_value(json::JsonWriter& out, const TrovantaValue& value) {
  out.key("value");
  write_trovanta_value_object(out, value);
}

// ---- typed-binding descriptions ----------------------------------------------------------

using meta::Field;
using meta::FieldType;
using meta::NamingRule;
using meta::TypeKind;
using meta::TypeMeta;
using meta::Variant;

namespace {

// Every pricing enum shares the module path and ScreamingSnake naming, so variant "MythicEssence"
// gets the wire name "MYTHIC_ESSENCE", matching kCurrencyCodes.
TypeMeta enum_meta(std::string_view name, meta::DeclPlace place,
                   std::optional<std::string_view> doc, std::vector<Variant> variants) {
  TypeMeta t;
  t.name = name;
  t.module_path = "lcu::pricing";
  t.doc = doc;
  t.place = place;
  t.kind = TypeKind::Enum;
  t.naming = NamingRule::ScreamingSnake;
  t.variants = std::move(variants);
  return t;
}

// Under CamelCase naming, the field "rp_total" gets the wire name "rpTotal", the key
// write_trovanta_value_object uses.
TypeMeta record_meta(std::string_view name, meta::DeclPlace place,
                     std::optional<std::string_view> doc, std::vector<Field> fields) {
  TypeMeta t;
  t.name = name;
  t.module_path = "lcu::pricing";
  t.doc = doc;
  t.place = place;
  t.kind = TypeKind::Record;
  t.naming = NamingRule::CamelCase;
  t.fields = std::move(fields);
  return t;
}

// Both trailing flags are false for every field built in this file.
Field plain(std::string_view name, FieldType type, std::optional<std::string_view> doc = {}) {
  return Field{name, std::move(type), doc, false, false};
}

}  // namespace

const TypeMeta& currency_meta() {
  // The static is built on the first call; later calls return the same object, so references
  // handed out stay valid.
  static const TypeMeta m = enum_meta(
      "Currency", kCurrencyPlace, std::nullopt,
      {Variant{"Rp", {}, {}}, Variant{"MythicEssence", {}, {}}, Variant{"BlueEssence", {}, {}},
       Variant{"OrangeEssence", {}, {}}, Variant{"Other", {}, {}}});
  return m;
}

const TypeMeta& price_source_meta() {
  static const TypeMeta m = enum_meta(
      "PriceSource", kPriceSourcePlace,
      "Woher ein Preis stammt. Wird in der UI an jedem Preis angezeigt.",
      {Variant{"Shop", "Aktuell im Shop kaufbar.", {}},
       Variant{"Catalog", "Im Katalog, aber nicht mehr aktiv (Legacy, Vault): letzter Shop-Preis.",
               {}},
       Variant{"Estimate", "Kein Katalog-Preis, Schätzung nach Rarity.", {}}});
  return m;
}

const TypeMeta& special_kind_meta() {
  static const TypeMeta m = enum_meta(
      "SpecialKind", kSpecialKindPlace,
      "Skins außerhalb des RP-Shops, im Trovanta separat ausgewiesen.",
      {Variant{"Prestige", {}, {}}, Variant{"Mythic", {}, {}}, Variant{"Exalted", {}, {}},
       Variant{"Transcendent", {}, {}}});
  return m;
}

const TypeMeta& price_meta() {
  static const TypeMeta m =
      record_meta("Price", kPricePlace, std::nullopt,
                  {plain("amount", FieldType::u32()),
                   plain("currency", FieldType::of(&currency_meta)),
                   plain("source", FieldType::of(&price_source_meta))});
  return m;
}

const TypeMeta& special_value_meta() {
  static const TypeMeta m = record_meta(
      "SpecialValue", kSpecialValuePlace, std::nullopt,
      {plain("kind", FieldType::of(&special_kind_meta)), plain("count", FieldType::u32()),
       plain("mythic_essence", FieldType::u32(),
             "Summe der Mythic-Essence-Preise, soweit der Katalog sie kennt.")});
  return m;
}

const TypeMeta& trovanta_value_meta() {
  static const TypeMeta m = record_meta(
      "TrovantaValue", kTrovantaValuePlace, "Summen über alle besessenen Items.",
      {plain("rp_total", FieldType::u32(), "RP-Gesamtwert ohne Spezial-Skins."),
       plain("rp_shop", FieldType::u32()), plain("rp_catalog", FieldType::u32()),
       plain("rp_estimated", FieldType::u32()), plain("priced_items", FieldType::u32()),
       plain("unpriced_items", FieldType::u32(),
             "Besessene Items ohne Preis (Event-Belohnungen, Gratis-Items)."),
       plain("special", FieldType::list(FieldType::of(&special_value_meta)))});
  return m;
}

}  // namespace lcu::pricing

/*
 * Declares the pricing value types: three ordered enums and three records with defaulted equality.
 * Each type also has a json_enum or json_record function, found through a json::For<T> tag. That
 * function gives the type's name, the names of its variants or fields, the naming rule, the module
 * path and docs. The code functions at the end read the wire codes from these declarations through
 * json::wire_code.
 */
#pragma once
// Prices of single items and the value totals of a whole collection, with their declarations:
// the JSON forms (lcu/json/record_writer.hpp) and binding descriptions (lcu/json/record_meta.hpp)
// follow from the tables at the end.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lcu/json/record.hpp"

namespace lcu::pricing {

// Declared order is the comparison order: of several prices the lowest currency wins.
enum class Currency : std::uint8_t { Rp, MythicEssence, BlueEssence, OrangeEssence, Other };

// Wire codes are SHOP, CATALOG and ESTIMATE, in this order.
enum class PriceSource : std::uint8_t { Shop, Catalog, Estimate };

// Declared order is the order of the special rows in the totals.
enum class SpecialKind : std::uint8_t { Prestige, Mythic, Exalted, Transcendent };

// A default Price is 0 RP from the shop.
struct Price {
  std::uint32_t amount = 0;  // in units of the currency
  Currency currency = Currency::Rp;
  PriceSource source = PriceSource::Shop;

  // Compares amount, currency and source in turn; two prices are equal only if all three match.
  friend bool operator==(const Price&, const Price&) = default;
};

struct SpecialValue {
  SpecialKind kind = SpecialKind::Prestige;
  std::uint32_t count = 0;
  std::uint32_t mythic_essence = 0;

  friend bool operator==(const SpecialValue&, const SpecialValue&) = default;
};

// All totals are 32-bit unsigned.
struct TrovantaValue {
  std::uint32_t rp_total = 0;
  std::uint32_t rp_shop = 0;
  std::uint32_t rp_catalog = 0;
  std::uint32_t rp_estimated = 0;
  std::uint32_t priced_items = 0;
  std::uint32_t unpriced_items = 0;
  std::vector<SpecialValue> special;  // one row per occurring kind, sorted by kind

  friend bool operator==(const TrovantaValue&, const TrovantaValue&) = default;
};

// ---- declarations: wire forms and binding descriptions (lcu/json/record.hpp) --------------

constexpr auto json_enum(json::For<Currency>) {
  using json::variant;
  // Variant names are PascalCase; screaming_snake turns them into RP, MYTHIC_ESSENCE and so on,
  // and described sets the module path the tests expect.
  return json::enumeration<Currency>(
             "Currency", variant(Currency::Rp, "Rp"), variant(Currency::MythicEssence, "MythicEssence"),
             variant(Currency::BlueEssence, "BlueEssence"), variant(Currency::OrangeEssence, "OrangeEssence"),
             variant(Currency::Other, "Other"))
      .screaming_snake()
      .described("lcu::pricing");
}

constexpr auto json_enum(json::For<PriceSource>) {
  using json::variant;
  // Docs are attached per variant and to the type itself; the tests read the Estimate text back
  // through meta::describe.
  return json::enumeration<PriceSource>(
             "PriceSource", variant(PriceSource::Shop, "Shop").doc("Aktuell im Shop kaufbar."),
             variant(PriceSource::Catalog, "Catalog")
                 .doc("Im Katalog, aber nicht mehr aktiv (Legacy, Vault): letzter Shop-Preis."),
             variant(PriceSource::Estimate, "Estimate").doc("Kein Katalog-Preis, Schätzung nach Rarity."))
      .screaming_snake()
      .described("lcu::pricing")
      .doc("Woher ein Preis stammt. Wird in der UI an jedem Preis angezeigt.");
}

constexpr auto json_enum(json::For<SpecialKind>) {
  using json::variant;
  return json::enumeration<SpecialKind>(
             "SpecialKind", variant(SpecialKind::Prestige, "Prestige"), variant(SpecialKind::Mythic, "Mythic"),
             variant(SpecialKind::Exalted, "Exalted"), variant(SpecialKind::Transcendent, "Transcendent"))
      .screaming_snake()
      .described("lcu::pricing")
      .doc("Skins außerhalb des RP-Shops, im Trovanta separat ausgewiesen.");
}

constexpr auto json_record(json::For<Price>) {
  using json::field;
  // Field names here are already camelCase-compatible; camel_case keeps the wire keys amount,
  // currency and source.
  return json::record<Price>("Price", field("amount", &Price::amount), field("currency", &Price::currency),
                             field("source", &Price::source))
      .camel_case()
      .described("lcu::pricing");
}

constexpr auto json_record(json::For<SpecialValue>) {
  using json::field;
  // The field "mythic_essence" is written as "mythicEssence" under the camel_case rule.
  return json::record<SpecialValue>("SpecialValue", field("kind", &SpecialValue::kind),
                                    field("count", &SpecialValue::count),
                                    field("mythic_essence", &SpecialValue::mythic_essence)
                                        .doc("Summe der Mythic-Essence-Preise, soweit der Katalog sie kennt."))
      .camel_case()
      .described("lcu::pricing");
}

constexpr auto json_record(json::For<TrovantaValue>) {
  using json::field;
  // The field order here is the order the members are written in.
  return json::record<TrovantaValue>(
             "TrovantaValue", field("rp_total", &TrovantaValue::rp_total).doc("RP-Gesamtwert ohne Spezial-Skins."),
             field("rp_shop", &TrovantaValue::rp_shop), field("rp_catalog", &TrovantaValue::rp_catalog),
             field("rp_estimated", &TrovantaValue::rp_estimated), field("priced_items", &TrovantaValue::priced_items),
             field("unpriced_items", &TrovantaValue::unpriced_items)
                 .doc("Besessene Items ohne Preis (Event-Belohnungen, Gratis-Items)."),
             field("special", &TrovantaValue::special))
      .camel_case()
      .described("lcu::pricing")
      .doc("Summen über alle besessenen Items.");
}

// "RP", "MYTHIC_ESSENCE", ...; "SHOP", "CATALOG", "ESTIMATE"; "PRESTIGE", ...
constexpr std::string_view currency_code(Currency currency) { return json::wire_code(currency); }
// Resolved at compile time from json_enum, so the codes follow any change to the variant names.
constexpr std::string_view price_source_code(PriceSource source) { return json::wire_code(source); }
constexpr std::string_view special_kind_code(SpecialKind kind) { return json::wire_code(kind); }

}  // namespace lcu::pricing

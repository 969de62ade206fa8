#pragma once
// Prices of single items and the value totals of a whole collection.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lcu/util/type_meta.hpp"

namespace lcu::json {
class JsonWriter;
}

namespace lcu::pricing {

// Declared order is the comparison order: of several prices the lowest currency wins.
inline constexpr meta::DeclPlace kCurrencyPlace{"lcu/collection/pricing.hpp", __LINE__ + 1};
enum class Currency : std::uint8_t { Rp, MythicEssence, BlueEssence, OrangeEssence, Other };

inline constexpr meta::DeclPlace kPriceSourcePlace{"lcu/collection/pricing.hpp", __LINE__ + 1};
enum class PriceSource : std::uint8_t { Shop, Catalog, Estimate };

// Declared order is the order of the special rows in the totals.
inline constexpr meta::DeclPlace kSpecialKindPlace{"lcu/collection/pricing.hpp", __LINE__ + 1};
enum class SpecialKind : std::uint8_t { Prestige, Mythic, Exalted, Transcendent };

inline constexpr meta::DeclPlace kPricePlace{"lcu/collection/pricing.hpp", __LINE__ + 1};
struct Price {
  std::uint32_t amount = 0;  // in units of the currency
  Currency currency = Currency::Rp;
  PriceSource source = PriceSource::Shop;

  friend bool operator==(const Price&, const Price&) = default;
};

inline constexpr meta::DeclPlace kSpecialValuePlace{"lcu/collection/pricing.hpp", __LINE__ + 1};
struct SpecialValue {
  SpecialKind kind = SpecialKind::Prestige;
  std::uint32_t count = 0;
  std::uint32_t mythic_essence = 0;

  friend bool operator==(const SpecialValue&, const SpecialValue&) = default;
};

inline constexpr meta::DeclPlace kTrovantaValuePlace{"lcu/collection/pricing.hpp", __LINE__ + 1};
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

std::string_view currency_code(Currency currency);        // "RP", "MYTHIC_ESSENCE", ...
std::string_view price_source_code(PriceSource source);   // "SHOP", "CATALOG", "ESTIMATE"
std::string_view special_kind_code(SpecialKind kind);     // "PRESTIGE", ...

// A price object as a value: {"amount":975,"currency":"RP","source":"SHOP"}.
void write_price(json::JsonWriter& out, const Price& price);
// The member "price": the price object, or null.
void write_price_field(json::JsonWriter& out, const std::optional<Price>& price);
// The kind's wire code as a JSON string value.
void write_special_kind(json::JsonWriter& out, SpecialKind kind);
// One special row as a JSON object (as a value).
void write_special_value(json::JsonWriter& out, const SpecialValue& row);
// The totals object (as a value).
void write_trovanta_value_object(json::JsonWriter& out, const TrovantaValue& value);
// The member "value" with the totals object.
void write_trovanta_value(json::JsonWriter& out, const TrovantaValue& value);

// Typed-binding descriptions.
const meta::TypeMeta& currency_meta();
const meta::TypeMeta& price_source_meta();
const meta::TypeMeta& special_kind_meta();
const meta::TypeMeta& price_meta();
const meta::TypeMeta& special_value_meta();
const meta::TypeMeta& trovanta_value_meta();

}  // namespace lcu::pricing

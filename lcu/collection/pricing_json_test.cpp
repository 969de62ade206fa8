/*
 * Tests pin the exact compact JSON of prices, both present and absent, and of collection totals
 * with and without special rows. They also check that each pricing enum's binding description
 * names the same wire codes, in declared order, under the ScreamingSnake rule and the lcu::pricing
 * module path.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lcu/collection/pricing.hpp"
#include "lcu/json/record_meta.hpp"
#include "lcu/json/record_writer.hpp"
#include "testsupport/written_object.hpp"

namespace lcu::pricing {
namespace {

using testsupport::object_with;

TEST(PriceJson, PricesAndAbsentPrices) {
  struct Case {
    std::optional<Price> price;
    const char* text;
  };
  // The cases cover a zero amount, the largest amount and every currency and source at least once.
  const Case cases[] = {
      {Price{975, Currency::Rp, PriceSource::Shop}, R"({"price":{"amount":975,"currency":"RP","source":"SHOP"}})"},
      {Price{0, Currency::Rp, PriceSource::Shop}, R"({"price":{"amount":0,"currency":"RP","source":"SHOP"}})"},
      {Price{UINT32_MAX, Currency::OrangeEssence, PriceSource::Estimate},
       R"({"price":{"amount":4294967295,"currency":"ORANGE_ESSENCE","source":"ESTIMATE"}})"},
      {Price{125, Currency::MythicEssence, PriceSource::Catalog},
       R"({"price":{"amount":125,"currency":"MYTHIC_ESSENCE","source":"CATALOG"}})"},
      {Price{1, Currency::BlueEssence, PriceSource::Shop},
       R"({"price":{"amount":1,"currency":"BLUE_ESSENCE","source":"SHOP"}})"},
      {Price{2, Currency::Other, PriceSource::Shop}, R"({"price":{"amount":2,"currency":"OTHER","source":"SHOP"}})"},
      {std::nullopt, R"({"price":null})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(object_with([&](auto& out) {
                out.key("price");
                // write_value on an empty optional writes null, as the last case shows.
                json::write_value(out, c.price);
              }),
              c.text);
  }
}

TEST(TrovantaValueJson, TotalsWithAndWithoutSpecialRows) {
  // The totals are 975, 750, 0, 225, 2 and 1, plus one Mythic row with count 1 and 125 mythic
  // essence.
  TrovantaValue one{975, 750, 0, 225, 2, 1, {{SpecialKind::Mythic, 1, 125}}};
  EXPECT_EQ(object_with([&](auto& out) {
              out.key("value");
              json::write_value(out, one);
            }),
            R"({"value":{"rpTotal":975,"rpShop":750,"rpCatalog":0,"rpEstimated":225,)"
            R"("pricedItems":2,"unpricedItems":1,"special":[{"kind":"MYTHIC","count":1,"mythicEssence":125}]}})");

  // The rows skip Mythic, so the special list need not hold every kind; UINT32_MAX checks unsigned
  // printing in both the total and a row.
  TrovantaValue all{
      UINT32_MAX,
      0,
      0,
      0,
      0,
      0,
      {{SpecialKind::Prestige, 0, 0}, {SpecialKind::Exalted, 2, 0}, {SpecialKind::Transcendent, 3, UINT32_MAX}}};
  EXPECT_EQ(object_with([&](auto& out) {
              out.key("value");
              json::write_value(out, all);
            }),
            R"({"value":{"rpTotal":4294967295,"rpShop":0,"rpCatalog":0,"rpEstimated":0,)"
            R"("pricedItems":0,"unpricedItems":0,"special":[{"kind":"PRESTIGE","count":0,"mythicEssence":0},)"
            R"({"kind":"EXALTED","count":2,"mythicEssence":0},)"
            R"({"kind":"TRANSCENDENT","count":3,"mythicEssence":4294967295}]}})");
}

TEST(PricingMeta, EnumVariantsNameTheirWireCodesInDeclaredOrder) {
  struct Case {
    const meta::TypeMeta& type;
    // The std::function lets each case cast the index to its own enum type.
    std::function<std::string_view(std::size_t)> code;
    std::size_t count;
  };
  const Case cases[] = {
      {meta::describe<Currency>(), [](std::size_t i) { return currency_code(static_cast<Currency>(i)); }, 5},
      {meta::describe<PriceSource>(), [](std::size_t i) { return price_source_code(static_cast<PriceSource>(i)); }, 3},
      {meta::describe<SpecialKind>(), [](std::size_t i) { return special_kind_code(static_cast<SpecialKind>(i)); }, 4},
  };
  for (const auto& c : cases) {
    // Stops the case before the inner loop can index past the variants.
    ASSERT_EQ(c.type.variants.size(), c.count) << c.type.name;
    EXPECT_EQ(c.type.naming, meta::NamingRule::ScreamingSnake);
    EXPECT_EQ(c.type.module_path, "lcu::pricing");
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(meta::wire_name(c.type.naming, c.type.variants[i].name), c.code(i));
    }
  }
  // Enum class comparison uses the declared order, which Currency and SpecialKind rely on.
  EXPECT_LT(Currency::Rp, Currency::MythicEssence);
  EXPECT_LT(SpecialKind::Exalted, SpecialKind::Transcendent);
  // variants[2] is Estimate, the third declared value.
  EXPECT_EQ(meta::describe<PriceSource>().variants[2].doc, "Kein Katalog-Preis, Schätzung nach Rarity.");
}

}  // namespace
}  // namespace lcu::pricing

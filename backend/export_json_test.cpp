// The export's JSON document: its layout, indented as nlohmann-json indents.
#include "backend/export_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

namespace lt::backend {
namespace {

using ojson = nlohmann::ordered_json;
using lcu::model::ItemCategory;
using lcu::pricing::Currency;
using lcu::pricing::PriceSource;

// A default value gives zero counters and an empty special list, and an absent game version is
// written as null.
TEST(RenderJson, EmptyDocumentLayout) {
  ExportDocument document{"2024-05-01T12:34:56Z", "0.5.2", std::nullopt, {}, {}};
  // Keys are camelCase, the indent is two spaces, and nothing follows the closing brace.
  EXPECT_EQ(render_json(document),
            "{\n"
            "  \"exportedAt\": \"2024-05-01T12:34:56Z\",\n"
            "  \"appVersion\": \"0.5.2\",\n"
            "  \"gameVersion\": null,\n"
            "  \"value\": {\n"
            "    \"rpTotal\": 0,\n"
            "    \"rpShop\": 0,\n"
            "    \"rpCatalog\": 0,\n"
            "    \"rpEstimated\": 0,\n"
            "    \"pricedItems\": 0,\n"
            "    \"unpricedItems\": 0,\n"
            "    \"special\": []\n"
            "  },\n"
            "  \"items\": []\n"
            "}");
}

// ordered_json keeps insertion order, so dump(2) has to match the writer's key order, indentation
// and escaping byte for byte.
TEST(RenderJson, RowsAsNlohmannIndentsThem) {
  ExportDocument document;
  document.exported_at = "2024-05-01T12:34:56.5Z";
  document.app_version = "0.5.2";
  document.game_version = "14.9.1";
  document.value.rp_total = 1350;
  // One special entry written with three fields: kind, count and mythicEssence.
  document.value.special = {{lcu::pricing::SpecialKind::Mythic, 2, 250}};
  document.items = {
      {ItemCategory::ChampionSkin, 7001, "Wicked \"LeBlanc\"", "LeBlanc", "epic", true, "2015-01-01T00:00:00Z", 1350,
       Currency::Rp, PriceSource::Shop},
      {ItemCategory::Emote, -5, "Gótica\n", {}, "", false, {}, {}, {}, {}},
  };
  ojson expected = {{"exportedAt", "2024-05-01T12:34:56.5Z"},
                    {"appVersion", "0.5.2"},
                    {"gameVersion", "14.9.1"},
                    {"value",
                     {{"rpTotal", 1350},
                      {"rpShop", 0},
                      {"rpCatalog", 0},
                      {"rpEstimated", 0},
                      {"pricedItems", 0},
                      {"unpricedItems", 0},
                      {"special", ojson::array({{{"kind", "MYTHIC"}, {"count", 2}, {"mythicEssence", 250}}})}}},
                    {"items", ojson::array()}};
  expected["items"].push_back({{"category", "CHAMPION_SKIN"},
                               {"itemId", 7001},
                               {"name", "Wicked \"LeBlanc\""},
                               {"champion", "LeBlanc"},
                               {"rarity", "epic"},
                               {"legacy", true},
                               {"purchaseDate", "2015-01-01T00:00:00Z"},
                               {"price", 1350},
                               {"currency", "RP"},
                               {"priceSource", "SHOP"}});
  expected["items"].push_back({{"category", "EMOTE"},
                               {"itemId", -5},
                               {"name", "Gótica\n"},
                               {"champion", nullptr},
                               {"rarity", ""},
                               {"legacy", false},
                               {"purchaseDate", nullptr},
                               {"price", nullptr},
                               {"currency", nullptr},
                               {"priceSource", nullptr}});
  // The expected text comes from nlohmann's own two-space dump.
  EXPECT_EQ(render_json(document), expected.dump(2));
}

}  // namespace
}  // namespace lt::backend

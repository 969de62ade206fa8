/*
 * Tests how inventory answers become InventoryItem lists. Most cases go through both routes,
 * normalize_inventory on a parsed value and normalize_inventory_text on raw text, and require the
 * same items or the same error. Other tests feed text in 4096-byte prefixes to
 * InventoryReadWhileArriving, check purchase-date reformatting, and cover ownership flag
 * precedence and the type-to-category table. The last test builds entries from the client's API
 * description in the test data.
 */
#include "lcu/collection/inventory.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <string>
#include <vector>

#include "lcu/json/reader.hpp"

namespace lcu::model {
namespace {

// Item ids in result order, so a whole result compares as one vector.
std::vector<std::int64_t> ids_of(const std::vector<InventoryItem>& items) {
  std::vector<std::int64_t> ids;
  for (const auto& item : items) ids.push_back(item.item_id);
  return ids;
}

TEST(NormalizeInventory, AcceptsBothAnswerShapes) {
  struct Case {
    const char* name;
    const char* answer;
    std::vector<std::int64_t> ids;
  };
  const Case cases[] = {
      {"array", R"([{"itemId":1},{"itemId":2}])", {1, 2}},
      // Object members come in ascending byte order of their names, whatever the text says;
      // values that are not arrays are ignored and nested arrays are not searched.
      {"object", R"({"b":[{"itemId":3}],"a":[{"itemId":1},{"itemId":2}],"c":5,"d":{"x":[{"itemId":9}]}})", {1, 2, 3}},
      {"upper case sorts first", R"({"a":[{"itemId":2}],"B":[{"itemId":1}]})", {1, 2}},
      {"empty object", "{}", {}},
      {"null", "null", {}},
      {"number", "42", {}},
      {"text", R"("CHAMPION")", {}},
      {"bool", "true", {}},
      {"array of arrays is not searched", R"([[{"itemId":1}]])", {}},
      // A repeated member name keeps its last value, as the parsed value does.
      {"repeated member name", R"({"b":[{"itemId":1}],"a":[{"itemId":2}],"b":[{"itemId":3}]})", {2, 3}},
      {"repeated name, last not an array", R"({"a":[{"itemId":1}],"a":7,"b":[{"itemId":2}]})", {2}},
      {"white space around", " \n\t{\"a\":[{\"itemId\":1}]} \r\n", {1}},
  };
  for (const auto& c : cases) {
    // The parsed-value route has no error path, so only its ids are compared.
    EXPECT_EQ(ids_of(normalize_inventory(nlohmann::json::parse(c.answer))), c.ids) << c.name;
    const auto from_text = normalize_inventory_text(c.answer);
    // The text route may fail, so its error message is printed before the ids are checked.
    ASSERT_TRUE(from_text) << c.name << ": " << from_text.error().message;
    EXPECT_EQ(ids_of(*from_text), c.ids) << c.name;
  }
}

// Read while it arrives, an answer gives what normalize_inventory_text gives, errors included.
TEST(NormalizeInventory, ReadWhileArrivingAsTheTextIsRead) {
  // 8000 entries make the answer far longer than one 4096-byte chunk, so the reader sees many
  // partial prefixes. Half of it also serves as a cut-short case.
  std::string large = "[";
  for (int i = 0; i < 8000; ++i) {
    large += std::string(i ? "," : "") + R"({"inventoryType":"CHAMPION_SKIN","itemId":)" + std::to_string(1000 + i) +
             R"(,"ownershipType":"OWNED","purchaseDate":"20240812T050334.000Z"})";
  }
  large += "]";
  const std::string cases[] = {
      large,
      large.substr(0, large.size() / 2),             // cut short
      R"({"b":[{"itemId":1}],"a":[{"itemId":2}]})",  // an object of lists
      "[]",
      "[{\"itemId\":1},]",
      "42",
      " \n[{\"itemId\":7}] ",
  };
  for (const auto& original : cases) {
    SCOPED_TRACE(original.substr(0, 40));
    std::string text = original;
    // Gives the text spare capacity of json::kReadPadding bytes past its end before it is handed
    // to the reader.
    text.reserve(text.size() + lcu::json::kReadPadding);
    InventoryReadWhileArriving reading;
    // Each call passes the whole prefix received so far plus the final size. For a 10000-byte text
    // the prefixes are 4096, 8192 and then 10000 bytes, and the last step is capped at the text's
    // size.
    for (std::size_t n = 0; n < text.size();) {
      n = std::min(n + 4096, text.size());
      reading.watcher().received(std::string_view(text).substr(0, n), text.size());
    }
    // The streamed result must match the one-shot text route exactly, whether that is an item list
    // or an error.
    const auto streamed = reading.finish(text);
    const auto whole = normalize_inventory_text(text);
    ASSERT_EQ(streamed.has_value(), whole.has_value());
    if (whole) {
      EXPECT_EQ(*streamed, *whole);
    } else {
      EXPECT_EQ(streamed.error(), whole.error());
    }
  }
}

// Each text here is malformed JSON, such as empty text, a trailing comma, a second value after the
// first, or an unterminated array. The text route must report the very error parse_value reports.
TEST(NormalizeInventory, TextFailsExactlyWhereTheParseFails) {
  for (const char* text : {"", "[{\"itemId\":1},]", "{\"a\":[{\"itemId\":\"x\"}],\"b\":[1,}", "[] []", "\xEF\xBB\xBF[]",
                           "[{\"itemId\":1} x"}) {
    const auto from_text = normalize_inventory_text(text);
    const auto parsed = lcu::json::parse_value(text);
    // Checks that parse_value itself rejects every case, so the list cannot drift into valid
    // texts.
    ASSERT_FALSE(parsed) << text;
    ASSERT_FALSE(from_text) << text;
    EXPECT_EQ(from_text.error(), parsed.error()) << text;
  }
}

// A bad entry is dropped on its own and never fails the whole answer. Integers must fit a signed
// 64-bit value and be written without a fraction or exponent, and each known member must have its
// declared kind.
TEST(NormalizeInventory, SkipsUnreadableEntriesOneByOne) {
  struct Case {
    const char* entry;
    bool readable;
  };
  const Case cases[] = {
      {R"({})", true},
      {R"({"itemId":-5,"unknownMember":[1,{"x":null}]})", true},
      {R"({"itemId":9223372036854775807})", true},
      {R"({"itemId":-9223372036854775808})", true},
      {R"({"itemId":9223372036854775808})", false},  // above the signed range
      {R"({"itemId":1.5})", false},
      {R"({"itemId":1.0})", false},
      {R"({"itemId":1e3})", false},
      {R"({"itemId":"7"})", false},
      {R"({"itemId":null})", false},
      {R"({"inventoryType":null})", false},
      {R"({"inventoryType":5})", false},
      {R"({"f2p":"true"})", false},
      {R"({"f2p":null})", false},
      {R"({"rental":1})", false},
      {R"({"loyalty":null})", false},
      {R"({"purchaseDate":null,"quantity":null,"ownershipType":null,"expirationDate":null,"loyaltySources":null})",
       true},
      {R"({"purchaseDate":20231015})", false},
      {R"({"quantity":1.5})", false},
      {R"({"quantity":"1"})", false},
      {R"({"ownershipType":true})", false},
      {R"({"expirationDate":0})", false},
      {R"({"loyaltySources":{"anything":[1,"x"]}})", true},
      // Like every record, an entry may come as an array of its members in order.
      {R"([1,"CHAMPION"])", true},
      {R"([1,"CHAMPION",null,null,null,null,false,false,false,null,"one too many"])", false},
      {R"("entry")", false},
      {R"(null)", false},
  };
  for (const auto& c : cases) {
    // The test entry comes first and a good entry with id 77 comes after it. A readable entry
    // gives 2 items, an unreadable one gives 1, and 77 must still be last.
    const nlohmann::json answer =
        nlohmann::json::array({nlohmann::json::parse(c.entry), nlohmann::json::parse(R"({"itemId":77})")});
    const auto items = normalize_inventory(answer);
    ASSERT_EQ(items.size(), c.readable ? 2u : 1u) << c.entry;
    EXPECT_EQ(items.back().item_id, 77) << c.entry;
    // The text route, the bad entry between two good ones.
    const auto from_text = normalize_inventory_text(std::string(R"([{"itemId":76},)") + c.entry + R"(,{"itemId":77}])");
    ASSERT_TRUE(from_text) << c.entry;
    ASSERT_EQ(from_text->size(), c.readable ? 3u : 2u) << c.entry;
    EXPECT_EQ(from_text->front().item_id, 76) << c.entry;
    EXPECT_EQ(from_text->back().item_id, 77) << c.entry;
  }
}

// Every name in INVENTORY_TYPES maps to its category and game, and any other text falls back to
// Other and Lol.
TEST(NormalizeInventory, MapsEveryInventoryTypeToCategoryAndGame) {
  struct Case {
    const char* type;
    ItemCategory category;
    Game game;
  };
  const Case cases[] = {
      {"CHAMPION", ItemCategory::Champion, Game::Lol},
      {"CHAMPION_SKIN", ItemCategory::ChampionSkin, Game::Lol},
      {"WARD_SKIN", ItemCategory::WardSkin, Game::Lol},
      {"SUMMONER_ICON", ItemCategory::SummonerIcon, Game::Lol},
      {"EMOTE", ItemCategory::Emote, Game::Lol},
      {"REGALIA_BANNER", ItemCategory::RegaliaBanner, Game::Lol},
      {"REGALIA_CREST", ItemCategory::RegaliaCrest, Game::Lol},
      {"STATSTONE", ItemCategory::Statstone, Game::Lol},
      {"SKIN_AUGMENT", ItemCategory::SkinAugment, Game::Lol},
      {"NEXUS_FINISHER", ItemCategory::NexusFinisher, Game::Lol},
      {"SKIN_BORDER", ItemCategory::SkinBorder, Game::Lol},
      {"ACHIEVEMENT_TITLE", ItemCategory::AchievementTitle, Game::Lol},
      {"COMPANION", ItemCategory::TftCompanion, Game::Tft},
      {"TFT_MAP_SKIN", ItemCategory::TftMapSkin, Game::Tft},
      {"TFT_DAMAGE_SKIN", ItemCategory::TftDamageSkin, Game::Tft},
      {"TFT_ZOOM_SKIN", ItemCategory::TftZoomSkin, Game::Tft},
      {"TFT_PLAYBOOK", ItemCategory::TftPlaybook, Game::Tft},
      {"EVENT_PASS", ItemCategory::EventPass, Game::Lol},
      {"BUNDLES", ItemCategory::Bundle, Game::Lol},
      // Exact, case-sensitive, whole text; the category's own code is no inventory type.
      {"champion_skin", ItemCategory::Other, Game::Lol},
      {"BUNDLE", ItemCategory::Other, Game::Lol},
      {"TFT_COMPANION", ItemCategory::Other, Game::Lol},
      {"CHAMPION_SKIN_CHROMA", ItemCategory::Other, Game::Lol},
      {"CHAMPION ", ItemCategory::Other, Game::Lol},
      {"", ItemCategory::Other, Game::Lol},
  };
  for (const auto& c : cases) {
    // The triple braces build an array holding one object with itemId 1 and the case's type.
    const nlohmann::json answer = nlohmann::json::array({{{"itemId", 1}, {"inventoryType", c.type}}});
    const auto items = normalize_inventory(answer);
    ASSERT_EQ(items.size(), 1u) << c.type;
    EXPECT_EQ(items[0].category, c.category) << c.type;
    EXPECT_EQ(items[0].game, c.game) << c.type;
    // The client's type text is kept as given, even when the category falls back to Other.
    EXPECT_EQ(items[0].inventory_type, c.type) << "kept unchanged";
  }

  // An entry with no inventoryType still reads, with category Other and an empty type text.
  const auto missing = normalize_inventory(nlohmann::json::parse(R"([{"itemId":4}])"));
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].category, ItemCategory::Other);
  EXPECT_EQ(missing[0].inventory_type, "");
}

// The boolean flags win over ownershipType in the order f2p, rental, loyalty. For example f2p true
// with "OWNED" gives F2p, and rental with loyalty gives Rented. The text only counts when every
// flag is absent or false, and it must match exactly with case.
TEST(NormalizeInventory, OwnershipFlagsComeBeforeTheText) {
  struct Case {
    const char* entry;
    OwnershipType expected;
  };
  const Case cases[] = {
      {R"({"ownershipType":"OWNED"})", OwnershipType::Owned},
      {R"({"ownershipType":"RENTED"})", OwnershipType::Rented},
      {R"({"ownershipType":"F2P"})", OwnershipType::F2p},
      {R"({"ownershipType":"LOYALTY"})", OwnershipType::Loyalty},
      {R"({"ownershipType":"owned"})", OwnershipType::Unknown},
      {R"({"ownershipType":"PURCHASED"})", OwnershipType::Unknown},
      {R"({"ownershipType":null})", OwnershipType::Unknown},
      {R"({})", OwnershipType::Unknown},
      {R"({"f2p":true,"ownershipType":"OWNED"})", OwnershipType::F2p},
      {R"({"rental":true,"ownershipType":"OWNED"})", OwnershipType::Rented},
      {R"({"loyalty":true})", OwnershipType::Loyalty},
      {R"({"f2p":true,"rental":true,"loyalty":true})", OwnershipType::F2p},
      {R"({"rental":true,"loyalty":true})", OwnershipType::Rented},
      {R"({"f2p":false,"rental":false,"loyalty":false,"ownershipType":"OWNED"})", OwnershipType::Owned},
  };
  for (const auto& c : cases) {
    const auto items = normalize_inventory(nlohmann::json::array({nlohmann::json::parse(c.entry)}));
    ASSERT_EQ(items.size(), 1u) << c.entry;
    EXPECT_EQ(items[0].ownership_type, c.expected) << c.entry;
  }
}

// Only YYYYMMDDTHHMMSS, optionally followed by a dot with at least one digit and then Z, or by
// nothing at all, is rewritten. Any fraction is dropped, so "20231015T123456.5Z" becomes
// "2023-10-15T12:34:56Z". Every other shape comes back unchanged.
TEST(NormalizePurchaseDate, ReformatsOnlyUtcCompactTimestamps) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"20231015T123456.000Z", "2023-10-15T12:34:56Z"},
      {"20231015T123456.5Z", "2023-10-15T12:34:56Z"},
      {"20231015T123456Z", "2023-10-15T12:34:56Z"},
      {"20231015T123456", "2023-10-15T12:34:56Z"},
      {"99999999T999999", "9999-99-99T99:99:99Z"},  // digits are not range-checked
      // Anything but UTC keeps the client's text: relabelling would name a wrong instant.
      {"20231015T123456+0200", "20231015T123456+0200"},
      {"20231015T123456.000+02:00", "20231015T123456.000+02:00"},
      {"20231015T123456-0500", "20231015T123456-0500"},
      {"20231015T123456.Z", "20231015T123456.Z"},
      {"20231015T123456.12", "20231015T123456.12"},
      {"20231015T123456.1a2Z", "20231015T123456.1a2Z"},
      {"20231015T123456z", "20231015T123456z"},
      {"20231015T123456ZZ", "20231015T123456ZZ"},
      {"20231015T123456 ", "20231015T123456 "},
      // Not the compact shape at all.
      {"2023-10-15T12:34:56Z", "2023-10-15T12:34:56Z"},
      {"20231015T12345", "20231015T12345"},
      {"20231015t123456", "20231015t123456"},
      {"2023101XT123456", "2023101XT123456"},
      {"20231015T12345x", "20231015T12345x"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_purchase_date(c.in), c.out) << c.in;
  }
}

// Covers full entries, a null purchase date, a repeated id and a missing id, in the order the
// entries came.
TEST(NormalizeInventory, BuildsWholeItemsInEntryOrder) {
  const nlohmann::json answer = nlohmann::json::parse(R"([
    {"itemId":13010,"inventoryType":"COMPANION","purchaseDate":"20231015T123456.000Z",
     "ownershipType":"OWNED","quantity":1,"expirationDate":null,"f2p":false,"rental":false,
     "loyalty":false,"loyaltySources":[]},
    {"itemId":-1,"inventoryType":"BUNDLES","purchaseDate":null},
    {"itemId":13010,"inventoryType":"COMPANION","purchaseDate":"garbage"},
    {"inventoryType":"EMOTE","ownershipType":"OWNED"}
  ])");
  // The second entry's null purchaseDate becomes nullopt. The third keeps "garbage" unchanged,
  // since only the compact UTC shape is rewritten.
  const std::vector<InventoryItem> expected = {
      {ItemCategory::TftCompanion, Game::Tft, "COMPANION", 13010, OwnershipType::Owned, "2023-10-15T12:34:56Z"},
      {ItemCategory::Bundle, Game::Lol, "BUNDLES", -1, OwnershipType::Unknown, std::nullopt},
      // Not merged with the first one.
      {ItemCategory::TftCompanion, Game::Tft, "COMPANION", 13010, OwnershipType::Unknown, "garbage"},
      // No "itemId": the id reads as 0.
      {ItemCategory::Emote, Game::Lol, "EMOTE", 0, OwnershipType::Owned, std::nullopt},
  };
  EXPECT_EQ(normalize_inventory(answer), expected);
  // dump() writes the same answer back as text, so both routes must agree item for item.
  EXPECT_EQ(normalize_inventory_text(answer.dump()), expected);
  // A repeated member inside an entry keeps its last value, on both routes.
  const char* repeated = R"([{"itemId":"x","inventoryType":"EMOTE","itemId":5,"ownershipType":"OWNED"}])";
  const std::vector<InventoryItem> last = {
      {ItemCategory::Emote, Game::Lol, "EMOTE", 5, OwnershipType::Owned, std::nullopt}};
  EXPECT_EQ(normalize_inventory(nlohmann::json::parse(repeated)), last);
  EXPECT_EQ(normalize_inventory_text(repeated), last);
}

}  // namespace
}  // namespace lcu::model

namespace lcu::model {
namespace {

// An entry of the shape the client's own API description declares, with a sample value per
// declared kind.
nlohmann::json sample_entry(const nlohmann::json& schemas, const std::string& name, const std::string& ownership) {
  // Checks run in order: an enumeration reference first, then the two named keys, then the
  // declared type. A property of any other type is left out of the entry.
  nlohmann::json entry = nlohmann::json::object();
  for (const auto& [key, property] : schemas.at(name).at("properties").items()) {
    if (property.contains("$ref")) {
      entry[key] = ownership;  // the ownership enumeration
    } else if (key == "inventoryType") {
      entry[key] = "CHAMPION_SKIN";
    } else if (key == "purchaseDate") {
      entry[key] = "20231015T123456.000Z";
    } else if (property.at("type") == "string") {
      entry[key] = "text";
    } else if (property.at("type") == "integer") {
      entry[key] = 103086;
    } else if (property.at("type") == "boolean") {
      entry[key] = false;
    } else if (property.at("type") == "object") {
      entry[key] = nlohmann::json::object({{"any", {1, "x"}}});
    }
  }
  return entry;
}

TEST(NormalizeInventory, ReadsEveryShapeTheClientDeclares) {
  // LT_TESTDATA_DIR points at the test data tree. The description is read whole, in binary mode.
  std::ifstream in(std::string(LT_TESTDATA_DIR) + "/game-data/lcu-openapi.json", std::ios::binary);
  ASSERT_TRUE(in);
  const auto api = nlohmann::json::parse(in);
  const auto& schemas = api.at("components").at("schemas");

  const auto& ownership_values = schemas.at("LolInventoryItemOwnershipType").at("enum");
  // The sample loop below expects exactly four ownership values.
  ASSERT_EQ(ownership_values.size(), 4u);
  for (const char* schema : {"LolInventoryInventoryItem", "LolInventoryInventoryItemWithPayload",
                             "LolInventoryInventoryItemDTO", "LolCollectionsInventoryItem"}) {
    for (const auto& ownership : ownership_values) {
      const auto entry = sample_entry(schemas, schema, ownership.get<std::string>());
      const auto items = normalize_inventory(nlohmann::json::array({entry}));
      // The text route gets the same entry serialised and must give the same items.
      EXPECT_EQ(normalize_inventory_text(nlohmann::json::array({entry}).dump()), items) << schema;
      ASSERT_EQ(items.size(), 1u) << schema << ": " << entry.dump();
      EXPECT_EQ(items[0].item_id, 103086) << schema;
      EXPECT_EQ(items[0].category, ItemCategory::ChampionSkin) << schema;
      EXPECT_EQ(items[0].purchase_date, "2023-10-15T12:34:56Z") << schema;
      // Only schemas that declare ownershipType are required to map to a known ownership.
      if (entry.contains("ownershipType")) {
        EXPECT_NE(items[0].ownership_type, OwnershipType::Unknown) << schema << " " << ownership;
      }
    }
  }
}

}  // namespace
}  // namespace lcu::model

/*
 * Tests pin the item-category table and the exact compact JSON that the model types produce. They
 * check each category's wire code, its game and its place in the declared order. They also check
 * the text written for enums, 64-bit ids and count lists, and that an inventory item's members
 * come in a fixed order, with a null date written rather than left out. The last test checks that
 * the binding descriptions name the same wire codes as the code functions. Each case writes into a
 * JsonWriter, mostly through object_with, whose expected texts show the members wrapped in one
 * object, and compares the whole string.
 */
#include "lcu/collection/model.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "lcu/json/record_meta.hpp"
#include "lcu/json/record_writer.hpp"
#include "testsupport/written_object.hpp"

namespace lcu::model {
namespace {

using ::testing::ElementsAreArray;

// One member `name` with its value in its JSON form.
template <class T>
void member(json::JsonWriter& out, std::string_view name, const T& value) {
  // The key goes first, then write_value picks the JSON form from T, as the cases below pin for
  // enums, integers and vectors of CategoryCount.
  out.key(name);
  json::write_value(out, value);
}

using testsupport::object_with;

TEST(ItemCategory, CodesGamesAndDeclaredOrder) {
  struct Case {
    ItemCategory category;
    const char* code;
    Game game;
  };
  // The rows must stay in declared order: row i is compared with all_item_categories()[i], so a
  // new category goes in at its declared position.
  const Case cases[] = {
      {ItemCategory::Champion, "CHAMPION", Game::Lol},
      {ItemCategory::ChampionSkin, "CHAMPION_SKIN", Game::Lol},
      {ItemCategory::ChampionSkinChroma, "CHAMPION_SKIN_CHROMA", Game::Lol},
      {ItemCategory::WardSkin, "WARD_SKIN", Game::Lol},
      {ItemCategory::SummonerIcon, "SUMMONER_ICON", Game::Lol},
      {ItemCategory::Emote, "EMOTE", Game::Lol},
      {ItemCategory::RegaliaBanner, "REGALIA_BANNER", Game::Lol},
      {ItemCategory::RegaliaCrest, "REGALIA_CREST", Game::Lol},
      {ItemCategory::Statstone, "STATSTONE", Game::Lol},
      {ItemCategory::SkinAugment, "SKIN_AUGMENT", Game::Lol},
      {ItemCategory::NexusFinisher, "NEXUS_FINISHER", Game::Lol},
      {ItemCategory::SkinBorder, "SKIN_BORDER", Game::Lol},
      {ItemCategory::AchievementTitle, "ACHIEVEMENT_TITLE", Game::Lol},
      {ItemCategory::TftCompanion, "TFT_COMPANION", Game::Tft},
      {ItemCategory::TftMapSkin, "TFT_MAP_SKIN", Game::Tft},
      {ItemCategory::TftDamageSkin, "TFT_DAMAGE_SKIN", Game::Tft},
      {ItemCategory::TftZoomSkin, "TFT_ZOOM_SKIN", Game::Tft},
      {ItemCategory::TftPlaybook, "TFT_PLAYBOOK", Game::Tft},
      {ItemCategory::EventPass, "EVENT_PASS", Game::Lol},
      {ItemCategory::Bundle, "BUNDLE", Game::Lol},
      {ItemCategory::Other, "OTHER", Game::Lol},
  };
  // Stops the test before the loop if a category was added to the enum but not to this table,
  // since every later index would then be off by one.
  ASSERT_EQ(std::size(cases), kItemCategoryCount);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(all_item_categories()[i], c.category) << "declared order at " << i;
    EXPECT_EQ(item_category_code(c.category), c.code);
    EXPECT_EQ(game_of(c.category), c.game) << c.code;
    // encode_item_category gives the same code as a JSON string value, for callers that build
    // nlohmann::json trees instead of writing text.
    EXPECT_EQ(encode_item_category(c.category), nlohmann::json(c.code));
    EXPECT_EQ(object_with([&](auto& out) { member(out, "category", c.category); }),
              std::string(R"({"category":")") + c.code + "\"}");
  }

  // Sorting follows the declared order, not the names or codes.
  std::vector<ItemCategory> shuffled = {ItemCategory::Other,  ItemCategory::WardSkin, ItemCategory::ChampionSkinChroma,
                                        ItemCategory::Bundle, ItemCategory::Champion, ItemCategory::ChampionSkin};
  // The enum's operator< compares underlying values, so Bundle (position 19) sorts after WardSkin
  // (3) even though "BUNDLE" precedes "WARD_SKIN" by name; stable_sort keeps equal values in input
  // order.
  std::stable_sort(shuffled.begin(), shuffled.end());
  EXPECT_THAT(shuffled,
              ElementsAreArray({ItemCategory::Champion, ItemCategory::ChampionSkin, ItemCategory::ChampionSkinChroma,
                                ItemCategory::WardSkin, ItemCategory::Bundle, ItemCategory::Other}));
}

TEST(MemberWriters, WriteExactCompactMembers) {
  struct Case {
    std::function<void(json::JsonWriter&)> write;
    const char* text;
  };
  // The id cases cover both int64 limits and zero, so the writer must print the full signed range
  // without rounding.
  const Case cases[] = {
      {[](auto& out) { member(out, "game", Game::Lol); }, R"({"game":"LOL"})"},
      {[](auto& out) { member(out, "game", Game::Tft); }, R"({"game":"TFT"})"},
      {[](auto& out) { member(out, "ownershipType", OwnershipType::Owned); }, R"({"ownershipType":"OWNED"})"},
      {[](auto& out) { member(out, "ownershipType", OwnershipType::Rented); }, R"({"ownershipType":"RENTED"})"},
      {[](auto& out) { member(out, "ownershipType", OwnershipType::F2p); }, R"({"ownershipType":"F2P"})"},
      {[](auto& out) { member(out, "ownershipType", OwnershipType::Loyalty); }, R"({"ownershipType":"LOYALTY"})"},
      {[](auto& out) { member(out, "ownershipType", OwnershipType::Unknown); }, R"({"ownershipType":"UNKNOWN"})"},
      {[](auto& out) { member(out, "itemId", std::int64_t{-1}); }, R"({"itemId":-1})"},
      {[](auto& out) { member(out, "itemId", std::int64_t{0}); }, R"({"itemId":0})"},
      {[](auto& out) { member(out, "itemId", std::int64_t{INT64_MIN}); }, R"({"itemId":-9223372036854775808})"},
      {[](auto& out) { member(out, "itemId", std::int64_t{INT64_MAX}); }, R"({"itemId":9223372036854775807})"},
      // Members after the first get their comma, in the order the caller writes them.
      {[](auto& out) {
         // Three members in a row check that the writer inserts a comma before each member after
         // the first, in call order.
         member(out, "itemId", std::int64_t{7});
         member(out, "category", ItemCategory::Emote);
         member(out, "game", Game::Lol);
       },
       R"({"itemId":7,"category":"EMOTE","game":"LOL"})"},
      {[](auto& out) { member(out, "summary", std::vector<CategoryCount>{}); }, R"({"summary":[]})"},
      {[](auto& out) {
         // UINT32_MAX must print as 4294967295, so counts are written as unsigned; the empty
         // vector case above writes [] rather than null.
         member(out, "inventory",
                std::vector<CategoryCount>{{ItemCategory::TftCompanion, Game::Tft, 3, 0},
                                           {ItemCategory::Other, Game::Lol, UINT32_MAX, 1}});
       },
       R"({"inventory":[{"category":"TFT_COMPANION","game":"TFT","owned":3,"temporary":0},)"
       R"({"category":"OTHER","game":"LOL","owned":4294967295,"temporary":1}]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(object_with(c.write), c.text);
}

TEST(InventoryItemJson, AllMembersInOrderWithNullDate) {
  struct Case {
    InventoryItem item;
    const char* text;
  };
  const Case cases[] = {
      {{ItemCategory::TftCompanion, Game::Tft, "COMPANION", 13010, OwnershipType::Owned, "2023-10-15T12:34:56Z"},
       R"({"category":"TFT_COMPANION","game":"TFT","inventoryType":"COMPANION","itemId":13010,)"
       R"("ownershipType":"OWNED","purchaseDate":"2023-10-15T12:34:56Z"})"},
      {{ItemCategory::Other, Game::Lol, "we\"ird\\\x1f", -1, OwnershipType::F2p, std::nullopt},
       R"({"category":"OTHER","game":"LOL","inventoryType":"we\"ird\\\u001f","itemId":-1,)"
       R"("ownershipType":"F2P","purchaseDate":null})"},
  };
  for (const auto& c : cases) {
    json::JsonWriter out;
    json::write_value(out, c.item);
    // take() is called on an rvalue, so the writer gives up its text and is not used again.
    EXPECT_EQ(std::move(out).take(), c.text);
  }
}

TEST(ModelMeta, EnumVariantsNameTheirWireCodes) {
  const auto& categories = meta::describe<ItemCategory>();
  ASSERT_EQ(categories.variants.size(), kItemCategoryCount);
  for (std::size_t i = 0; i < kItemCategoryCount; ++i) {
    // Casting i to ItemCategory assumes the enumerators run 0..N-1 in declared order; wire_name
    // applies the type's naming rule to the variant name to rebuild the code.
    EXPECT_EQ(meta::wire_name(categories.naming, categories.variants[i].name),
              item_category_code(static_cast<ItemCategory>(i)));
    // Exactly one variant, at index 1, carries a doc text; any doc added to another variant fails
    // here.
    EXPECT_EQ(categories.variants[i].doc.has_value(), i == 1) << "only ChampionSkin has a text";
  }
  const auto& ownership = meta::describe<OwnershipType>();
  ASSERT_EQ(ownership.variants.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(meta::wire_name(ownership.naming, ownership.variants[i].name),
              ownership_code(static_cast<OwnershipType>(i)));
  }
  // Index 1 of Game's variants is Tft, whose wire name is "TFT".
  EXPECT_EQ(meta::wire_name(meta::describe<Game>().naming, meta::describe<Game>().variants[1].name), "TFT");

  EXPECT_EQ(meta::describe<InventoryItem>().registered_path(), "lcu::model::InventoryItem");
  EXPECT_EQ(meta::describe<CategoryCount>().registered_path(), "lcu::model::CategoryCount");
  EXPECT_FALSE(meta::describe<Game>().doc);
  // "landen." is 7 characters long, so the blank line must start right after that word's period;
  // this pins the doc text's paragraph break.
  EXPECT_EQ(categories.doc->find("\n\n"), categories.doc->find("landen.") + 7)
      << "two paragraphs separated by an empty line";
}

}  // namespace
}  // namespace lcu::model

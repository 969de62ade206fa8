#include "lcu/collection/model.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "lcu/util/json_writer.hpp"

namespace lcu::model {
namespace {

using ::testing::ElementsAreArray;

// The members written by `write` into one object of their own.
std::string object_with(const std::function<void(json::JsonWriter&)>& write) {
  json::JsonWriter out;
  out.begin_object();
  write(out);
  out.end_object();
  return std::move(out).take();
}

TEST(ItemCategory, CodesGamesAndDeclaredOrder) {
  struct Case {
    ItemCategory category;
    const char* code;
    Game game;
  };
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
  ASSERT_EQ(std::size(cases), kItemCategoryCount);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(all_item_categories()[i], c.category) << "declared order at " << i;
    EXPECT_EQ(item_category_code(c.category), c.code);
    EXPECT_EQ(game_of(c.category), c.game) << c.code;
    EXPECT_EQ(encode_item_category(c.category), nlohmann::json(c.code));
    EXPECT_EQ(object_with([&](auto& out) { write_category_field(out, c.category); }),
              std::string(R"({"category":")") + c.code + "\"}");
  }

  // Sorting follows the declared order, not the names or codes.
  std::vector<ItemCategory> shuffled = {ItemCategory::Other, ItemCategory::WardSkin,
                                        ItemCategory::ChampionSkinChroma, ItemCategory::Bundle,
                                        ItemCategory::Champion, ItemCategory::ChampionSkin};
  std::stable_sort(shuffled.begin(), shuffled.end());
  EXPECT_THAT(shuffled, ElementsAreArray({ItemCategory::Champion, ItemCategory::ChampionSkin,
                                          ItemCategory::ChampionSkinChroma, ItemCategory::WardSkin,
                                          ItemCategory::Bundle, ItemCategory::Other}));
}

TEST(MemberWriters, WriteExactCompactMembers) {
  struct Case {
    std::function<void(json::JsonWriter&)> write;
    const char* text;
  };
  const Case cases[] = {
      {[](auto& out) { write_game_field(out, Game::Lol); }, R"({"game":"LOL"})"},
      {[](auto& out) { write_game_field(out, Game::Tft); }, R"({"game":"TFT"})"},
      {[](auto& out) { write_ownership_field(out, OwnershipType::Owned); },
       R"({"ownershipType":"OWNED"})"},
      {[](auto& out) { write_ownership_field(out, OwnershipType::Rented); },
       R"({"ownershipType":"RENTED"})"},
      {[](auto& out) { write_ownership_field(out, OwnershipType::F2p); },
       R"({"ownershipType":"F2P"})"},
      {[](auto& out) { write_ownership_field(out, OwnershipType::Loyalty); },
       R"({"ownershipType":"LOYALTY"})"},
      {[](auto& out) { write_ownership_field(out, OwnershipType::Unknown); },
       R"({"ownershipType":"UNKNOWN"})"},
      {[](auto& out) { write_item_id_field(out, -1); }, R"({"itemId":-1})"},
      {[](auto& out) { write_item_id_field(out, 0); }, R"({"itemId":0})"},
      {[](auto& out) { write_item_id_field(out, INT64_MIN); }, R"({"itemId":-9223372036854775808})"},
      {[](auto& out) { write_item_id_field(out, INT64_MAX); }, R"({"itemId":9223372036854775807})"},
      // Members after the first get their comma, in the order the caller writes them.
      {[](auto& out) {
         write_item_id_field(out, 7);
         write_category_field(out, ItemCategory::Emote);
         write_game_field(out, Game::Lol);
       },
       R"({"itemId":7,"category":"EMOTE","game":"LOL"})"},
      {[](auto& out) { write_category_counts(out, "summary", {}); }, R"({"summary":[]})"},
      {[](auto& out) {
         write_category_counts(out, "inventory",
                               {{ItemCategory::TftCompanion, Game::Tft, 3, 0},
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
      {{ItemCategory::TftCompanion, Game::Tft, "COMPANION", 13010, OwnershipType::Owned,
        "2023-10-15T12:34:56Z"},
       R"({"category":"TFT_COMPANION","game":"TFT","inventoryType":"COMPANION","itemId":13010,)"
       R"("ownershipType":"OWNED","purchaseDate":"2023-10-15T12:34:56Z"})"},
      {{ItemCategory::Other, Game::Lol, "we\"ird\\\x1f", -1, OwnershipType::F2p, std::nullopt},
       R"({"category":"OTHER","game":"LOL","inventoryType":"we\"ird\\\u001f","itemId":-1,)"
       R"("ownershipType":"F2P","purchaseDate":null})"},
  };
  for (const auto& c : cases) {
    json::JsonWriter out;
    write_inventory_item(out, c.item);
    EXPECT_EQ(std::move(out).take(), c.text);
  }
}

TEST(ModelMeta, EnumVariantsNameTheirWireCodes) {
  const auto& categories = item_category_meta();
  ASSERT_EQ(categories.variants.size(), kItemCategoryCount);
  for (std::size_t i = 0; i < kItemCategoryCount; ++i) {
    EXPECT_EQ(meta::wire_name(categories.naming, categories.variants[i].name),
              item_category_code(static_cast<ItemCategory>(i)));
    EXPECT_EQ(categories.variants[i].doc.has_value(), i == 1) << "only ChampionSkin has a text";
  }
  const auto& ownership = ownership_type_meta();
  ASSERT_EQ(ownership.variants.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(meta::wire_name(ownership.naming, ownership.variants[i].name),
              ownership_code(static_cast<OwnershipType>(i)));
  }
  EXPECT_EQ(meta::wire_name(game_meta().naming, game_meta().variants[1].name), "TFT");

  EXPECT_EQ(inventory_item_meta().registered_path(), "lcu::model::InventoryItem");
  EXPECT_EQ(category_count_meta().registered_path(), "lcu::model::CategoryCount");
  EXPECT_FALSE(game_meta().doc);
  EXPECT_EQ(categories.doc->find("\n\n"), categories.doc->find("landen.") + 7)
      << "two paragraphs separated by an empty line";
}

}  // namespace
}  // namespace lcu::model

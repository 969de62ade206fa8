/*
 * Checks build_category_summary against a table of cases, each traced under its own label so that
 * a failing case is named in the output.
 */
#include "lcu/collection/category_summary.hpp"

#include <gtest/gtest.h>

namespace lcu::collection {
namespace {

using model::CategoryCount;
using model::Game;
using model::InventoryItem;
using model::ItemCategory;
using model::OwnershipType;

// Builds an item with only category, ownership and game set; game defaults to Lol, so only the
// case about the first item's game passes one.
InventoryItem item(ItemCategory c, OwnershipType o, Game g = Game::Lol) {
  InventoryItem i;
  i.category = c;
  i.ownership_type = o;
  i.game = g;
  return i;
}

TEST(CategorySummary, RowsInCategoryOrderWithOwnedAndTemporaryCounts) {
  struct Case {
    const char* what;
    std::vector<InventoryItem> items;
    std::vector<CategoryCount> rows;
  };
  // In the third case the two Owned items give owned 2, while F2p, Loyalty and Unknown give
  // temporary 3; in the last, the Other row keeps Tft from its first item although the second is
  // Lol.
  const Case cases[] = {
      {"empty", {}, {}},
      {"category order, not input order",
       {item(ItemCategory::Emote, OwnershipType::Owned), item(ItemCategory::Champion, OwnershipType::Owned),
        item(ItemCategory::Emote, OwnershipType::Rented)},
       {{ItemCategory::Champion, Game::Lol, 1, 0}, {ItemCategory::Emote, Game::Lol, 1, 1}}},
      {"every other ownership is temporary",
       {item(ItemCategory::Champion, OwnershipType::F2p), item(ItemCategory::Champion, OwnershipType::Owned),
        item(ItemCategory::Champion, OwnershipType::Loyalty), item(ItemCategory::Champion, OwnershipType::Unknown),
        item(ItemCategory::Champion, OwnershipType::Owned)},
       {{ItemCategory::Champion, Game::Lol, 2, 3}}},
      {"game of the first item",
       {item(ItemCategory::Other, OwnershipType::Owned, Game::Tft),
        item(ItemCategory::Other, OwnershipType::Owned, Game::Lol),
        item(ItemCategory::TftCompanion, OwnershipType::Owned, Game::Tft)},
       {{ItemCategory::TftCompanion, Game::Tft, 1, 0}, {ItemCategory::Other, Game::Tft, 2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(build_category_summary(c.items), c.rows);
  }
}

}  // namespace
}  // namespace lcu::collection

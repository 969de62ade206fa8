/*
 * Builds the per-category rows in one pass over the items, filling a fixed array slot per category
 * ordinal, then copies the filled slots out in ordinal order.
 */
#include "lcu/collection/category_summary.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace lcu::collection {

namespace {
void bump(std::uint32_t& count) {
  if (count != std::numeric_limits<std::uint32_t>::max()) ++count;
}
}  // namespace

std::vector<model::CategoryCount> build_category_summary(const std::vector<model::InventoryItem>& items) {
  // At most one row per category: a fixed array indexed by ordinal keeps the order for free.
  std::array<model::CategoryCount, model::kItemCategoryCount> rows{};
  std::array<bool, model::kItemCategoryCount> present{};
  std::size_t used = 0;
  for (const auto& item : items) {
    const auto i = static_cast<std::size_t>(item.category);
    // The first item of a category sets the row's category and game; later items of that category
    // only add to its counts.
    if (!present[i]) {
      present[i] = true;
      rows[i] = {item.category, item.game, 0, 0};
      ++used;
    }
    bump(item.ownership_type == model::OwnershipType::Owned ? rows[i].owned : rows[i].temporary);
  }
  std::vector<model::CategoryCount> out;
  out.reserve(used);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (present[i]) out.push_back(rows[i]);
  }
  return out;
}

}  // namespace lcu::collection

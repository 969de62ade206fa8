#pragma once
// Owned and temporary counts of a list of inventory items, one row per category present.
#include <vector>

#include "lcu/collection/model.hpp"

namespace lcu::collection {

// One row per category that occurs, in category order. A row's game is that of the first
// item of its category; Owned items count as owned, every other ownership as temporary.
// Counts saturate at the largest 32-bit value instead of wrapping.
std::vector<model::CategoryCount> build_category_summary(const std::vector<model::InventoryItem>& items);

}  // namespace lcu::collection

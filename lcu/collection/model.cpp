/*
 * Category helpers: the game a category belongs to, and its wire code as JSON.
 */
#include "lcu/collection/model.hpp"

namespace lcu::model {

static_assert(json::all_values<ItemCategory>().size() == kItemCategoryCount);

Game game_of(ItemCategory category) {
  // Relies on the five TFT categories being contiguous in declared order.
  return category >= ItemCategory::TftCompanion && category <= ItemCategory::TftPlaybook ? Game::Tft : Game::Lol;
}

nlohmann::json encode_item_category(ItemCategory category) {
  return nlohmann::json(std::string(item_category_code(category)));
}

}  // namespace lcu::model

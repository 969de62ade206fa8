#include "lcu/inventory_fetch.hpp"

#include <optional>
#include <utility>

#include "lcu/client.hpp"
#include "lcu/inventory.hpp"
#include "lcu/ui_language.hpp"

namespace lcu::collection {

std::string build_inventory_types_query(std::span<const std::string_view> names) {
  std::string out = "%5B";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += "%2C";
    out += "%22";
    out += names[i];
    out += "%22";
  }
  out += "%5D";
  return out;
}

std::string inventory_bulk_path() {
  return "/lol-inventory/v1/inventory?inventoryTypes=" + build_inventory_types_query(INVENTORY_TYPES);
}

std::string inventory_unavailable_message() {
  return std::string(pick_text("Das Inventar konnte nicht vom League Client gelesen werden",
                               "Could not read the inventory from the League client"));
}

Result<std::vector<model::InventoryItem>, InventoryUnavailable> fetch_inventory(const LcuClient& client) {
  auto bulk = client.get_json<nlohmann::json>(inventory_bulk_path());
  bool answered = bulk.has_value();
  std::optional<LcuError> last;
  if (bulk) {
    auto items = model::normalize_inventory(*bulk);
    if (!items.empty()) return items;
  } else {
    last = std::move(bulk.error());
  }
  // Nothing usable in one go: ask for each type on its own, in table order.
  std::vector<model::InventoryItem> items;
  std::string path;
  for (const std::string_view type : INVENTORY_TYPES) {
    path.assign("/lol-inventory/v2/inventory/").append(type);
    auto answer = client.get_json<nlohmann::json>(path);
    if (!answer) {
      last = std::move(answer.error());
      continue;
    }
    answered = true;
    for (auto& item : model::normalize_inventory(*answer)) items.push_back(std::move(item));
  }
  if (!answered) return fail(InventoryUnavailable{std::move(*last)});
  return items;
}

}  // namespace lcu::collection

#pragma once
// Turns the client's inventory answers into the program's normalised items.
#include <memory>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/collection/model.hpp"
#include "lcu/json/read_types.hpp"
#include "lcu/util/body_watcher.hpp"
#include "lcu/util/result.hpp"

namespace lcu::model {

// Both answer shapes: an array of entries, or an object whose array members hold entries
// (taken in ascending byte order of the member names, as the parsed value keeps them).
// Anything else gives no items. Unreadable entries are skipped; never fails.
std::vector<InventoryItem> normalize_inventory(const nlohmann::json& answer);

// normalize_inventory of the answer's text, without building a tree of it: the same items, and
// an error exactly when the text does not parse as one JSON value (the parser's error).
Result<std::vector<InventoryItem>, json::JsonError> normalize_inventory_text(json::Text text);

// normalize_inventory_text of an answer that is read while it arrives: watcher() goes to the
// request; then finish() with the whole body, or give_up() when the request failed.
class InventoryReadWhileArriving {
 public:
  InventoryReadWhileArriving();
  ~InventoryReadWhileArriving();
  InventoryReadWhileArriving(const InventoryReadWhileArriving&) = delete;
  InventoryReadWhileArriving& operator=(const InventoryReadWhileArriving&) = delete;

  BodyWatcher& watcher();
  void give_up();
  Result<std::vector<InventoryItem>, json::JsonError> finish(json::Text text);

 private:
  struct Reading;
  std::unique_ptr<Reading> reading_;
};

// Appends one item per readable entry, in entry order.
void normalize_inventory_entries(const nlohmann::json& entries, std::vector<InventoryItem>& out);
// The item of one entry, when it reads.
std::optional<InventoryItem> normalize_inventory_entry(const nlohmann::json& entry);

// The exact inventory type (case-sensitive) to its category; Other for anything else.
ItemCategory category_of_inventory_type(std::string_view inventory_type);

// The client's compact purchase timestamp "YYYYMMDDTHHMMSS" as "YYYY-MM-DDTHH:MM:SSZ" when
// nothing, "Z", or a fraction and "Z" follow the seconds. Any other text, e.g. one carrying
// an offset such as "+0200", stays as the client sent it: relabelling it as UTC would name
// a wrong instant.
std::string normalize_purchase_date(std::string_view text);

}  // namespace lcu::model

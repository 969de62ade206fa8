/*
 * Fetches the player's inventory from the local API. It first sends one bulk request naming every
 * type in INVENTORY_TYPES; if that fails or yields no items, it sends one request per type and
 * appends their items in table order. All three fetch_inventory overloads lead into
 * fetch_inventory_with, and only the bulk request uses the watched GET. Each failure becomes the
 * latest kept LcuError, so a fetch where nothing answered can report a reason.
 */
#include "lcu/collection/inventory_fetch.hpp"

#include <optional>
#include <utility>

#include "lcu/collection/inventory.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/connection/lcu_api.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/util/http_status.hpp"
#include "lcu/util/ui_language.hpp"

namespace lcu::collection {

std::string build_inventory_types_query(std::span<const std::string_view> names) {
  // The brackets, quotes and commas are written percent-encoded. One name "EMOTE" gives
  // %5B%22EMOTE%22%5D, and an empty span gives just %5B%5D.
  std::string out = "%5B";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A separator goes before every name but the first, so there is no trailing comma.
    if (i) out += "%2C";
    out += "%22";
    out += names[i];
    out += "%22";
  }
  out += "%5D";
  return out;
}

std::string inventory_bulk_path() {
  return std::string(api::kInventoryByTypesPrefix) + build_inventory_types_query(INVENTORY_TYPES);
}

std::string inventory_unavailable_message() {
  return std::string(pick_text("Das Inventar konnte nicht vom League Client gelesen werden",
                               "Could not read the inventory from the League client"));
}

Result<nlohmann::json, LcuError> get_json_value(const LocalApiGet& get, std::string_view path) {
  auto response = get(path);
  // A transport error is passed on unchanged. A non-2xx answer becomes a status error that carries
  // the path and the body.
  if (!response) return fail(std::move(response.error()));
  if (!is_success_status(response->status)) {
    return fail(LcuError::status(response->status, std::string(path), response->body));
  }
  auto value = json::parse_value(response->body);
  if (!value) return fail(LcuError::Json{std::move(value.error().message)});
  return std::move(*value);
}

namespace {

// One inventory answer's items, in answer order; a fault anywhere fails the whole answer. With
// `watched_get`, the answer is read while it arrives.
Result<std::vector<model::InventoryItem>, LcuError> read_inventory(const LocalApiGet& get,
                                                                   const LocalApiWatchedGet* watched_get,
                                                                   std::string_view path) {
  std::optional<model::InventoryReadWhileArriving> reading;
  // The streaming reader exists only when a watched GET was given, and its presence picks both the
  // request and the parse below.
  if (watched_get != nullptr) reading.emplace();
  auto response = reading ? (*watched_get)(path, reading->watcher()) : get(path);
  if (!response || !is_success_status(response->status)) {
    // On any failure the in-progress reader is told to give up before the error is returned.
    if (reading) reading->give_up();
    if (!response) return fail(std::move(response.error()));
    return fail(LcuError::status(response->status, std::string(path), response->body));
  }
  auto items = reading ? reading->finish(response->body) : model::normalize_inventory_text(response->body);
  if (!items) return fail(LcuError::Json{std::move(items.error().message)});
  return std::move(*items);
}

// Declared here so the public overloads, defined above it, can call it.
Result<std::vector<model::InventoryItem>, InventoryUnavailable> fetch_inventory_with(
    const LocalApiGet& get, const LocalApiWatchedGet* watched_get);

}  // namespace

Result<std::vector<model::InventoryItem>, InventoryUnavailable> fetch_inventory(const LcuClient& client) {
  // The lambdas hold the client by reference, which is enough because the fetch finishes before
  // this call returns.
  return fetch_inventory([&client](std::string_view path) { return client.get(path); },
                         [&client](std::string_view path, BodyWatcher& watcher) { return client.get(path, watcher); });
}

Result<std::vector<model::InventoryItem>, InventoryUnavailable> fetch_inventory(const LocalApiGet& get) {
  return fetch_inventory_with(get, nullptr);
}

Result<std::vector<model::InventoryItem>, InventoryUnavailable> fetch_inventory(const LocalApiGet& get,
                                                                                const LocalApiWatchedGet& watched_get) {
  return fetch_inventory_with(get, &watched_get);
}

namespace {

Result<std::vector<model::InventoryItem>, InventoryUnavailable> fetch_inventory_with(
    const LocalApiGet& get, const LocalApiWatchedGet* watched_get) {
  auto bulk = read_inventory(get, watched_get, inventory_bulk_path());
  // An empty but successful bulk answer counts as answered. So if every per-type request then
  // fails, the result is an empty list rather than unavailable.
  bool answered = bulk.has_value();
  std::optional<LcuError> last;
  if (bulk) {
    if (!bulk->empty()) return std::move(*bulk);
  } else {
    last = std::move(bulk.error());
  }
  // Nothing usable in one go: ask for each type on its own, in table order.
  std::vector<model::InventoryItem> items;
  // Declared outside the loop so its buffer is reused for each type's path.
  std::string path;
  for (const std::string_view type : INVENTORY_TYPES) {
    path = api::inventory_of_type_path(type);
    // Per-type requests never use the watched GET, so only the bulk body is read while it arrives.
    auto answer = read_inventory(get, nullptr, path);
    if (!answer) {
      // A failed type is skipped. Its error only replaces the one kept for the unavailable case.
      last = std::move(answer.error());
      continue;
    }
    answered = true;
    items.insert(items.end(), std::make_move_iterator(answer->begin()), std::make_move_iterator(answer->end()));
  }
  // `answered` can only be false if the bulk request failed, so `last` always holds a value here.
  if (!answered) return fail(InventoryUnavailable{std::move(*last)});
  return items;
}

}  // namespace

}  // namespace lcu::collection

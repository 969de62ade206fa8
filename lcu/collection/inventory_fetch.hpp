#pragma once
// The logged-in player's inventory: all 19 inventory types in one request, or one request per
// type when that yields nothing.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/collection/model.hpp"
#include "lcu/connection/error.hpp"
#include "lcu/util/body_watcher.hpp"
#include "lcu/util/result.hpp"

namespace lcu {
class LcuClient;
struct RawResponse;
}  // namespace lcu

namespace lcu::collection {

// The local API's own type names, in request order ("COMPANION" and "BUNDLES" differ from the
// category codes).
inline constexpr std::array<std::string_view, 19> INVENTORY_TYPES = {
    "CHAMPION",       "CHAMPION_SKIN",     "WARD_SKIN",  "SUMMONER_ICON", "EMOTE",
    "REGALIA_BANNER", "REGALIA_CREST",     "STATSTONE",  "SKIN_AUGMENT",  "NEXUS_FINISHER",
    "SKIN_BORDER",    "ACHIEVEMENT_TITLE", "COMPANION",  "TFT_MAP_SKIN",  "TFT_DAMAGE_SKIN",
    "TFT_ZOOM_SKIN",  "TFT_PLAYBOOK",      "EVENT_PASS", "BUNDLES"};

// The names as a percent-encoded JSON array for a URL query: %5B%22A%22%2C%22B%22%5D. The
// names are passed as they are (upper-case ASCII and underscores only).
std::string build_inventory_types_query(std::span<const std::string_view> names);

// The bulk request's path, with the query as the client sends it.
std::string inventory_bulk_path();

// Every inventory request failed (transport, status or body): the inventory is unknown, which
// is not the same as empty. `last` is the last request's error.
struct InventoryUnavailable {
  LcuError last;
};

// "Das Inventar konnte nicht vom League Client gelesen werden" or the English text, as the UI
// language says now.
std::string inventory_unavailable_message();

// The bulk request; when it fails or holds no usable item, one request per type in table
// order. An empty list means the client answered and the player has nothing; when not a single
// request answered, the inventory is unavailable.
Result<std::vector<model::InventoryItem>, InventoryUnavailable> fetch_inventory(const LcuClient& client);

// A GET of a local API path, any status: LcuClient::get, or a replay of recorded answers.
using LocalApiGet = std::function<Result<RawResponse, LcuError>(std::string_view path)>;

// `get` and the 2xx check, then the whole body as one JSON value (the same reading rules as
// LcuClient::get_json).
Result<nlohmann::json, LcuError> get_json_value(const LocalApiGet& get, std::string_view path);

Result<std::vector<model::InventoryItem>, InventoryUnavailable> fetch_inventory(const LocalApiGet& get);

// A GET whose 2xx body is told to `watcher` while it arrives: LcuClient::get.
using LocalApiWatchedGet = std::function<Result<RawResponse, LcuError>(std::string_view path, BodyWatcher& watcher)>;

// fetch_inventory with the bulk answer read while it arrives.
Result<std::vector<model::InventoryItem>, InventoryUnavailable> fetch_inventory(const LocalApiGet& get,
                                                                                const LocalApiWatchedGet& watched_get);

}  // namespace lcu::collection

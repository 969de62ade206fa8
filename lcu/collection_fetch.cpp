/*
 * Builds a Collection by reading the local API one request at a time and handing each answer to a
 * CollectionBuilder. Only the inventory is required: if it fails, the whole fetch fails. Any other
 * request that fails, or returns a status outside 2xx, is simply not given to the builder. The
 * builder's calls follow a fixed order, and the game data is closed with finish_game_data before
 * the catalogs are read.
 */
#include "lcu/collection_fetch.hpp"

#include <optional>
#include <string>
#include <utility>

#include "lcu/client.hpp"
#include "lcu/cosmetics.hpp"
#include "lcu/util/json_reader.hpp"
#include "lcu/valuation.hpp"

namespace lcu::collection {

namespace {

// Prefix joined with each asset file name, e.g. kAssets + "skins.json".
constexpr std::string_view kAssets = "/lol-game-data/assets/v1/";

// A text answer: the body of a 2xx answer, else nothing.
std::optional<std::string> get_text(const LocalApiGet& get, std::string_view path) {
  auto answer = get(path);
  // A transport failure and a non-2xx status both yield nullopt.
  if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
  return std::move(answer->body);
}

// Any error from get_json_value is dropped, so a failed read looks the same as an absent part.
std::optional<nlohmann::json> get_value(const LocalApiGet& get, std::string_view path) {
  auto value = get_json_value(get, path);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// The view borrows from `text`, so it stays valid only within the full expression that built it.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// The current summoner, read as strictly as LcuClient::get_json<Summoner> reads it.
std::optional<Summoner> get_summoner(const LocalApiGet& get) {
  auto answer = get("/lol-summoner/v1/current-summoner");
  if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
  auto summoner = json::read<Summoner>(answer->body);
  if (!summoner) return std::nullopt;
  return std::move(*summoner);
}

}  // namespace

Result<Collection, CollectionError> fetch_collection(const LcuClient& client) {
  // The lambda captures `client` by reference and is used only during this call.
  return fetch_collection([&client](std::string_view path) { return client.get(path); });
}

Result<Collection, CollectionError> fetch_collection(const LocalApiGet& client) {
  // The requests go strictly one after another; every failure except the inventory's only
  // empties its own part.
  auto items = fetch_inventory(client);
  // This is the only failure that aborts the fetch.
  if (!items) return fail(CollectionError{std::move(items.error())});

  CollectionBuilder builder;
  builder.on_inventory(std::move(*items));
  builder.on_skins_json(view(get_text(client, std::string(kAssets) + "skins.json")));

  // This path needs the summoner id, so a failed summoner read skips the champion inventory.
  if (builder.needs_champion_inventory()) {
    if (auto summoner = get_summoner(client)) {
      const std::string path = "/lol-champions/v1/inventories/" + std::to_string(summoner->summoner_id) + "/champions";
      if (auto champions = get_value(client, path)) builder.on_champion_inventory(*champions);
    }
  }
  builder.on_game_version(get_value(client, "/lol-patch/v1/game-version"));
  builder.on_region_locale(get_value(client, "/riotclient/region-locale"));
  builder.on_summoner_icons(view(get_text(client, std::string(kAssets) + "summoner-icons.json")));
  builder.on_champion_summary(view(get_text(client, std::string(kAssets) + "champion-summary.json")));
  // Each file that fails to read is skipped and the others still go to the builder.
  for (const auto& file : GAME_DATA_FILES) {
    if (auto value = get_value(client, std::string(kAssets) + std::string(file.file))) {
      builder.on_game_data_file(file.category, *value);
    }
  }
  builder.finish_game_data();
  for (const auto& row : CATALOG_TYPES) {
    if (auto answer = get_value(client, "/lol-catalog/v1/items/" + std::string(row.type))) {
      builder.on_catalog(row.category, *answer);
    }
  }
  // The builder assembles the final Collection from every part it received.
  return builder.finish();
}

}  // namespace lcu::collection

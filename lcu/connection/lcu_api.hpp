#pragma once
// The League client's local API as this program uses it: every path that the collection, the
// player identity, the watcher's probe and the snapshot upload request, in one place. All are
// plain GETs through LcuClient; each caller reads the answer as its own code says. The raw
// dump's list (lcu/dump/endpoints.cpp) is a table of its own: it names each answer's file and
// group, and asks for many paths nothing else reads.
#include <cstdint>
#include <string>
#include <string_view>

namespace lcu::api {

// A `Summoner` object; a non-2xx status while nobody is logged in.
inline constexpr std::string_view kCurrentSummoner = "/lol-summoner/v1/current-summoner";
// An object with the text members "region" and "locale".
inline constexpr std::string_view kRegionLocale = "/riotclient/region-locale";
// Followed by the encoded list of inventory types: an array of entries or an object of arrays.
inline constexpr std::string_view kInventoryByTypesPrefix = "/lol-inventory/v1/inventory?inventoryTypes=";
// Followed by one inventory type: the same shapes for that type.
inline constexpr std::string_view kInventoryOfTypePrefix = "/lol-inventory/v2/inventory/";
// Followed by a game-data file name (the cosmetic files among them).
inline constexpr std::string_view kGameDataAssetsPrefix = "/lol-game-data/assets/v1/";
// An object of skin records keyed by skin id.
inline constexpr std::string_view kSkins = "/lol-game-data/assets/v1/skins.json";
// Arrays of icon and champion records.
inline constexpr std::string_view kSummonerIcons = "/lol-game-data/assets/v1/summoner-icons.json";
inline constexpr std::string_view kChampionSummary = "/lol-game-data/assets/v1/champion-summary.json";
// Prefix + summoner id + suffix: an array of champions, each with a "skins" array.
inline constexpr std::string_view kChampionInventoryPrefix = "/lol-champions/v1/inventories/";
inline constexpr std::string_view kChampionInventorySuffix = "/champions";
// A JSON string.
inline constexpr std::string_view kGameVersion = "/lol-patch/v1/game-version";
// A JSON string: the signed inventory the website checks a snapshot against.
inline constexpr std::string_view kSignedInventory = "/lol-inventory/v1/signedInventory/simple";
// Followed by a catalog type: an array of catalog entries.
inline constexpr std::string_view kCatalogItemsPrefix = "/lol-catalog/v1/items/";

inline std::string champion_inventory_path(std::uint64_t summoner_id) {
  return std::string(kChampionInventoryPrefix) + std::to_string(summoner_id) + std::string(kChampionInventorySuffix);
}

inline std::string game_data_path(std::string_view file) {
  return std::string(kGameDataAssetsPrefix) + std::string(file);
}

inline std::string inventory_of_type_path(std::string_view inventory_type) {
  return std::string(kInventoryOfTypePrefix) + std::string(inventory_type);
}

inline std::string catalog_items_path(std::string_view catalog_type) {
  return std::string(kCatalogItemsPrefix) + std::string(catalog_type);
}

}  // namespace lcu::api

#pragma once
// The collection's skins: an entry for every owned (or rented, ...) skin item the skin table
// explains, or a placeholder for one it cannot, newest first; then every other skin and chroma
// of the table, by name. Also which owned skin ids the table cannot explain (the extras), which
// decides whether the champion inventory is asked for.
#include <cstdint>
#include <memory_resource>
#include <unordered_set>
#include <vector>

#include "lcu/collection/collection.hpp"
#include "lcu/collection/model.hpp"
#include "lcu/collection/skin_table.hpp"

namespace lcu::collection {

// An inventory skin id at or above this stands for the Classic look of the skin whose id is
// the inventory id minus this.
inline constexpr std::int64_t CLASSIC_SKIN_ID_BASE = 60000000;

// The champion a skin id belongs to (low 32 bits), for owned and catalog entries alike.
std::uint32_t champion_of_skin(std::int64_t skin_id);

// Skin ids gathered while the next request waits: from one arena instead of a heap allocation
// per id.
using SkinIdSet = std::pmr::unordered_set<std::int64_t>;

// Every skin's and chroma's id in the table.
void collect_skin_ids(const SkinTable& table, SkinIdSet& ids);

// The item id of every owned ChampionSkin item.
void collect_owned_skin_ids(const std::vector<model::InventoryItem>& items, SkinIdSet& ids);

// The owned ids the table (its tiers expanded) cannot explain: not listed, not a champion's base
// look, and for a Classic id, its base skin neither owned nor listed. `known_skin_ids` are the
// ids the table listed before its tiers were expanded.
std::unordered_set<std::int64_t> unexplained_skin_ids(const SkinTable& table, const SkinIdSet& known_skin_ids,
                                                      const SkinIdSet& owned_skin_ids);

// The skin list from the ChampionSkin items and the table as it finally stands. An entry is
// `extra` when its id is not in `known_skin_ids`. The purchase dates move from the items into
// their entries, and the chromas' names and colours from the table into theirs: nothing after
// this step reads the date of a skin item or a table chroma's name or colours.
std::vector<OwnedSkin> build_skin_list(std::vector<model::InventoryItem>& items, SkinTable& table,
                                       const SkinIdSet& owned_skin_ids, const SkinIdSet& known_skin_ids);

}  // namespace lcu::collection

#pragma once
// The champion inventory's part in the skin list: the skins it lists that explain owned skin
// ids the skin table cannot (the extras), merged into the table. It is asked for only when
// there are extras.
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "lcu/collection/game_data.hpp"
#include "lcu/collection/skin_table.hpp"
#include "lcu/json/read_types.hpp"

namespace lcu::collection {

// Whether a skin can explain an owned extra: its id, a chroma's or a tier's id is one.
bool explains_extra(const GameDataSkin& skin, const std::unordered_set<std::int64_t>& extra_skin_ids);

// The skins of the champion inventory's text that explain an extra, in answer order, each as
// convert_skin_value reads it from the parsed answer (a skin that does not read is left out, so
// is an element that is not an object or has no "skins" array). Nothing when the text does not
// read; a top-level value other than an array gives no skins.
std::optional<std::vector<GameDataSkin>> read_champion_inventory_skins(
    json::Text text, const std::unordered_set<std::int64_t>& extra_skin_ids);

// Merges such skins, in their order: a skin the table holds gains only the chromas that are
// extras and new to it, and its quest-skin tiers when it had none; any other skin is added.
// The tiers are expanded again afterwards.
void merge_champion_skins(SkinTable& table, std::vector<GameDataSkin> skins,
                          const std::unordered_set<std::int64_t>& extra_skin_ids);

}  // namespace lcu::collection

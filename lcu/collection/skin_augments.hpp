#pragma once
// Skin augments tied to the skins they change: an augment's game-data element names the skin in
// an asset path (".../Characters/<alias>/Skins/Skin<number>/..."), and a tied augment shows that
// skin's name and tile.
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/collection/collection.hpp"
#include "lcu/collection/game_data.hpp"
#include "lcu/collection/skin_table.hpp"

namespace lcu::collection {

// Ties the SkinAugment cosmetics to skins of `table` through the elements of `augment_data`
// (the skin augments' file; anything but an array ties nothing) and the champions' aliases.
// Of two elements with one item id the first counts; a cosmetic whose skin the table lacks
// stays as it was.
void tie_skin_augments(std::vector<Cosmetic>& cosmetics, const nlohmann::json& augment_data,
                       std::span<const GameDataChampion> champions, const SkinTable& table);

}  // namespace lcu::collection

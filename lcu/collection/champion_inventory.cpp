#include "lcu/collection/champion_inventory.hpp"

#include <string>
#include <utility>

#include "lcu/json/parallel_reader.hpp"

namespace lcu::collection {

namespace {

// Moves the chromas that explain an owned extra and are not listed yet to the end of `target`.
void append_missing_chromas(std::vector<GameDataChroma>& target, std::vector<GameDataChroma>& incoming,
                            const std::unordered_set<std::int64_t>& extras,
                            const std::unordered_set<std::int64_t>& existing) {
  for (auto& chroma : incoming) {
    if (extras.count(chroma.id) && !existing.count(chroma.id)) target.push_back(std::move(chroma));
  }
}

// One champion of the champion inventory: only its skins matter.
struct ChampionInventoryEntry {
  json::TolerantList<GameDataSkin> skins;
};

constexpr auto json_record(json::For<ChampionInventoryEntry>) {
  return json::record<ChampionInventoryEntry>("ChampionInventoryEntry",
                                              json::field("skins", &ChampionInventoryEntry::skins));
}

}  // namespace

bool explains_extra(const GameDataSkin& skin, const std::unordered_set<std::int64_t>& extra_skin_ids) {
  if (extra_skin_ids.count(skin.id)) return true;
  for (const auto& c : skin.chromas) {
    if (extra_skin_ids.count(c.id)) return true;
  }
  for (const auto id : collect_tier_ids(skin)) {
    if (extra_skin_ids.count(id)) return true;
  }
  return false;
}

std::optional<std::vector<GameDataSkin>> read_champion_inventory_skins(
    json::Text text, const std::unordered_set<std::int64_t>& extra_skin_ids) {
  // A skin explains an extra only through ids written in it (the ids' default, 0, is never an
  // extra), so of the whole answer only the few champions whose text holds an extra are read.
  auto champions = json::read_elements_holding<ChampionInventoryEntry, /*ObjectsOnly=*/true>(text, extra_skin_ids);
  if (!champions) return std::nullopt;
  std::vector<GameDataSkin> out;
  for (auto& champion : *champions) {
    for (auto& skin : champion.skins.items) {
      if (explains_extra(skin, extra_skin_ids)) out.push_back(std::move(skin));
    }
  }
  return out;
}

void merge_champion_skins(SkinTable& table, std::vector<GameDataSkin> skins,
                          const std::unordered_set<std::int64_t>& extra_skin_ids) {
  for (GameDataSkin& skin : skins) {
    if (!explains_extra(skin, extra_skin_ids)) continue;
    const std::string key = format_id(skin.id);
    if (const auto it = table.find(key); it != table.end()) {
      GameDataSkin& existing = it->second;
      std::unordered_set<std::int64_t> existing_ids;
      for (const auto& c : existing.chromas) existing_ids.insert(c.id);
      append_missing_chromas(existing.chromas, skin.chromas, extra_skin_ids, existing_ids);
      if (!existing.quest_skin_info) existing.quest_skin_info = std::move(skin.quest_skin_info);
    } else {
      insert_skin(table, key, std::move(skin));
    }
  }
  expand_quest_skin_tiers(table);
}

}  // namespace lcu::collection

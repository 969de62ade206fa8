#pragma once
// The build half of the collection fetch: the local API's answers in, a Collection out, with
// no I/O of its own, so the build can be tested and measured apart from the requests.
//
// Two types keep the one order that matters. A SkinListBuilder takes the answers that decide
// what is asked next (the inventory and skins.json) and, with the champion inventory's skins,
// builds the skin list, which no later answer changes; that makes the CollectionBuilder, which
// takes every other answer in any order.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/collection/collection.hpp"
#include "lcu/collection/game_data.hpp"
#include "lcu/collection/model.hpp"
#include "lcu/collection/skin_table.hpp"
#include "lcu/collection/valuation.hpp"
#include "lcu/json/read_types.hpp"

namespace lcu::collection {

// A champion also counts as owned through an owned Champion item of its id plus this.
inline constexpr std::int64_t CHAMPION_ALT_ID_OFFSET = 60000;

// One cosmetic game-data file (a row of GAME_DATA_FILES) as the collection takes it.
struct GameDataFileCosmetics {
  std::vector<Cosmetic> cosmetics;
  // The skin augments' file only: the file's value, whose elements the augment step reads whole.
  std::optional<nlohmann::json> skin_augments;
};

// One such file's answer: nothing exactly when the text does not parse as one JSON value.
std::optional<GameDataFileCosmetics> read_game_data_file(model::ItemCategory category, json::Text text);

// The built collection, and what of the inventory its JSON form leaves out: the Champion items
// (of every ownership, in inventory order), whose purchase dates the export lists.
struct BuiltCollection {
  Collection collection;
  std::vector<model::InventoryItem> champion_items;
};

namespace detail {
struct CollectionBuild;
}  // namespace detail

class CollectionBuilder;

class SkinListBuilder {
 public:
  // The inventory (never absent: without it the fetch fails before building) and skins.json's
  // table (nothing: the request or its reading failed, which counts as an empty table).
  SkinListBuilder(std::vector<model::InventoryItem> items, std::optional<SkinTable> table);
  SkinListBuilder(SkinListBuilder&&) noexcept;
  SkinListBuilder& operator=(SkinListBuilder&&) noexcept;
  ~SkinListBuilder();

  // The owned skin ids the skin table cannot explain. Fixed from construction on, so readers of
  // the champion inventory may consult them from other threads until build_skins.
  const std::unordered_set<std::int64_t>& extra_skin_ids() const;
  // The champion inventory is asked for only when some owned skin is unexplained.
  bool needs_champion_inventory() const { return !extra_skin_ids().empty(); }

  // Merges the champion inventory's skins that explain extras (read_champion_inventory_skins;
  // nothing when it was not asked for or failed) and builds the skin list.
  CollectionBuilder build_skins(std::optional<std::vector<GameDataSkin>> champion_skins) &&;

 private:
  std::unique_ptr<detail::CollectionBuild> build_;
};

// Each answer at most once, in any order; nothing for an answer means its request failed and
// leaves its part empty. The cosmetics, icons and summary are made as soon as the last
// game-data answer (icons, champion summary, the twelve files) is in, and from then on each
// catalog prices its entries as it comes, rather than all of them at the end.
class CollectionBuilder {
 public:
  CollectionBuilder(CollectionBuilder&&) noexcept;
  CollectionBuilder& operator=(CollectionBuilder&&) noexcept;
  ~CollectionBuilder();

  // The game version (a JSON string) and the region-locale object.
  void on_game_version(const std::optional<nlohmann::json>& version);
  void on_region_locale(const std::optional<nlohmann::json>& region_locale);
  // "summoner-icons.json" and "champion-summary.json", as parse_summoner_icons and
  // parse_champion_summary read them.
  void on_summoner_icons(std::optional<std::vector<GameDataIcon>> icons);
  void on_champion_summary(std::optional<std::vector<GameDataChampion>> champions);
  // One cosmetic game-data file, a row of GAME_DATA_FILES.
  void on_game_data_file(model::ItemCategory category, std::optional<GameDataFileCosmetics> file);
  // One catalog answer (a row of CATALOG_TYPES) read into prices; a later answer of the same
  // category replaces the earlier one.
  void on_catalog(model::ItemCategory category, std::optional<CategoryPrices> prices);

  // What has not come counts as failed. Prices, totals and champions; what the builder still
  // holds afterwards (the skin table, the inventory, the lookup sets) is only to be freed.
  BuiltCollection finish() &&;

 private:
  friend class SkinListBuilder;
  explicit CollectionBuilder(std::unique_ptr<detail::CollectionBuild> build);

  std::unique_ptr<detail::CollectionBuild> build_;
};

}  // namespace lcu::collection

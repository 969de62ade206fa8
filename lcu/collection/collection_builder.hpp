#pragma once
// The build half of the collection fetch: the local API's answers in, a Collection out, with
// no I/O of its own, so the build can be tested and measured apart from the requests.
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/collection/collection.hpp"
#include "lcu/collection/game_data.hpp"
#include "lcu/collection/model.hpp"
#include "lcu/collection/skin_table.hpp"
#include "lcu/collection/valuation.hpp"

namespace lcu::collection {

// An inventory skin id at or above this stands for the Classic look of the skin whose id is
// the inventory id minus this.
inline constexpr std::int64_t CLASSIC_SKIN_ID_BASE = 60000000;
// A champion also counts as owned through an owned Champion item of its id plus this.
inline constexpr std::int64_t CHAMPION_ALT_ID_OFFSET = 60000;

// The champion a skin id belongs to (low 32 bits), for owned and catalog entries alike.
std::uint32_t champion_of_skin(std::int64_t skin_id);

// Whether a skin can explain an owned extra: its id, a chroma's or a tier's id is one.
bool explains_extra(const GameDataSkin& skin, const std::unordered_set<std::int64_t>& extra_skin_ids);

// The skins of the champion inventory's text that explain an extra, in answer order, each as
// convert_skin_value reads it from the parsed answer (a skin that does not read is left out, so
// is an element that is not an object or has no "skins" array). Nothing when the text does not
// read; a top-level value other than an array gives no skins.
std::optional<std::vector<GameDataSkin>> read_champion_inventory_skins(
    json::Text text, const std::unordered_set<std::int64_t>& extra_skin_ids);

// Builds the collection from the answers, in the order the requests are made. Each `on_*`
// takes one answer; an absent answer (failed request) leaves its part empty. Call them in
// declaration order, then `finish`.
class CollectionBuilder {
 public:
  // 1. The inventory (never absent: without it the fetch fails before building).
  void on_inventory(std::vector<model::InventoryItem> items);
  // 2. "skins.json" as text; an unreadable text counts as an empty skin table.
  void on_skins_json(std::optional<json::Text> body);
  // The same with the text already read (nothing: it failed or did not come).
  void on_skin_table(std::optional<SkinTable> table);
  // 3./4. Only asked for when some owned skin is unexplained by the skin table.
  bool needs_champion_inventory() const { return !extra_skin_ids_.empty(); }
  // The decoded champion inventory; merges the skins that explain owned extras.
  void on_champion_inventory(const nlohmann::json& champions);
  // The same with its skins already read (read_champion_inventory_skins), in answer order.
  void on_champion_skins(std::vector<GameDataSkin> skins);
  // The skin list: no later answer changes it, so it may be built as soon as the champion
  // inventory is in (or was not wanted). Step 7 builds it when nobody did before.
  void build_skins();
  // 5. The game version (a JSON string) and 6. the region-locale object.
  void on_game_version(const std::optional<nlohmann::json>& version);
  void on_region_locale(const std::optional<nlohmann::json>& region_locale);
  // 7. "summoner-icons.json" as text; also builds the skin list unless that is done.
  void on_summoner_icons(std::optional<json::Text> body);
  void on_summoner_icon_list(std::optional<std::vector<GameDataIcon>> icons);
  // 8. "champion-summary.json" as text.
  void on_champion_summary(std::optional<json::Text> body);
  void on_champion_list(std::optional<std::vector<GameDataChampion>> champions);
  // 9-20. One cosmetic game-data file (a row of GAME_DATA_FILES), in table order.
  void on_game_data_file(model::ItemCategory category, const nlohmann::json& value);
  // The same with the file's cosmetics already extracted (the skin augments' file also hands
  // over its value, which the augment step reads).
  void on_cosmetics(model::ItemCategory category, std::vector<Cosmetic> cosmetics,
                    std::optional<nlohmann::json> skin_augment_value = std::nullopt);
  // After the last game-data file: cosmetics ownership, augments, summary, items, icons.
  void finish_game_data();
  // 21-27. One catalog answer (a row of CATALOG_TYPES).
  void on_catalog(model::ItemCategory category, const nlohmann::json& answer);
  // The same with the answer already read into prices.
  void on_catalog_prices(model::ItemCategory category, CategoryPrices prices);
  // Prices, totals and champions; the builder is spent afterwards.
  Collection finish();

  // The owned skin ids the skin table cannot explain. Fixed once on_skins_json returns, so
  // readers of later answers may consult it from other threads while the builder goes on.
  const std::unordered_set<std::int64_t>& extra_skin_ids() const { return extra_skin_ids_; }

 private:
  void finish_cosmetics();
  void tie_skin_augments();
  void build_summary();
  void build_items_and_icons();

  Collection out_;
  std::vector<model::InventoryItem> items_;
  SkinTable table_;
  // The skin table's and the owned ids are gathered while the next request waits: from one
  // arena instead of a heap allocation per id.
  std::pmr::monotonic_buffer_resource id_memory_;
  std::pmr::unordered_set<std::int64_t> known_skin_ids_{&id_memory_};
  std::pmr::unordered_set<std::int64_t> owned_skin_ids_{&id_memory_};
  std::unordered_set<std::int64_t> extra_skin_ids_;
  std::unordered_map<std::int64_t, std::string> icon_titles_;
  std::vector<GameDataChampion> champion_list_;
  std::optional<nlohmann::json> skin_augment_data_;
  PriceTable prices_;
  bool skins_built_ = false;
  bool game_data_finished_ = false;
  CategoryFlags priced_{};  // the catalog types whose entries are priced
};

}  // namespace lcu::collection

#pragma once
// What the collection is worth: the store catalog's prices, estimates for skins the catalog
// does not price, the special skins valued apart, and the totals over everything owned.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/collection/collection.hpp"
#include "lcu/collection/model.hpp"
#include "lcu/collection/pricing.hpp"
#include "lcu/json/read_types.hpp"
#include "lcu/util/body_watcher.hpp"

namespace lcu::collection {

struct CatalogType {
  model::ItemCategory category;
  std::string_view type;  // under "/lol-catalog/v1/items/"
};

// The catalog types asked for, in request order.
inline constexpr std::array<CatalogType, 7> CATALOG_TYPES = {{
    {model::ItemCategory::ChampionSkin, "CHAMPION_SKIN"},
    {model::ItemCategory::SummonerIcon, "SUMMONER_ICON"},
    {model::ItemCategory::Emote, "EMOTE"},
    {model::ItemCategory::WardSkin, "WARD_SKIN"},
    {model::ItemCategory::TftCompanion, "COMPANION"},
    {model::ItemCategory::TftMapSkin, "TFT_MAP_SKIN"},
    {model::ItemCategory::TftDamageSkin, "TFT_DAMAGE_SKIN"},
}};

// Skin ids above this are Classic variants: never estimated.
inline constexpr std::uint32_t kLargestEstimatedSkinId = 59999999;

// The prices of one catalog type by item id. Thousands of ids are each looked up once or twice
// per fetch: a sorted array, rather than a node per id.
class CategoryPrices {
 public:
  using Entry = std::pair<std::int64_t, pricing::Price>;

  CategoryPrices() = default;
  // The prices of (id, price) pairs in answer order: of an id given more than once the last
  // price counts.
  explicit CategoryPrices(std::vector<Entry> entries);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The id's price, or null.
  const pricing::Price* find(std::int64_t id) const;
  // The id's price; throws std::out_of_range when there is none.
  const pricing::Price& at(std::int64_t id) const;
  // The id's price, a new one made when there is none.
  pricing::Price& operator[](std::int64_t id);

  friend bool operator==(const CategoryPrices&, const CategoryPrices&) = default;

 private:
  std::vector<Entry> entries_;  // by id, one per id
};

// The catalog prices of one fetch: one map per catalog type that answered.
struct PriceTable {
  std::array<std::optional<CategoryPrices>, model::kItemCategoryCount> by_category;

  // Stores (or replaces) the prices of a category.
  void store(model::ItemCategory category, CategoryPrices prices);
};

// The catalog's currency word: lower-cased (ASCII), then the first matching rule.
pricing::Currency catalog_currency(std::string_view text);

// The prices of one catalog answer. A non-array answer gives an empty map; malformed entries
// and price candidates are passed over one by one. A cost that does not fit 32 bits is
// dropped rather than wrapped.
CategoryPrices read_catalog_answer(const nlohmann::json& answer);

// read_catalog_answer of an answer's text, without building a tree of it: the same prices, or
// nothing exactly when the text does not parse as one JSON value.
std::optional<CategoryPrices> read_catalog_text(json::Text text);

// read_catalog_text for an answer that is still arriving: watcher() goes to the request, and
// finish() takes the whole text and answers as read_catalog_text does. finish() may run on
// another thread than the request, once the request has returned.
class CatalogReadWhileArriving {
 public:
  CatalogReadWhileArriving();
  ~CatalogReadWhileArriving();
  CatalogReadWhileArriving(const CatalogReadWhileArriving&) = delete;
  CatalogReadWhileArriving& operator=(const CatalogReadWhileArriving&) = delete;

  BodyWatcher& watcher();
  // The request failed: nothing is read.
  void give_up();
  std::optional<CategoryPrices> finish(json::Text text);

 private:
  struct Reading;
  std::unique_ptr<Reading> reading_;
};

// The catalog price of an item, or none when the category did not answer or lacks the id.
std::optional<pricing::Price> lookup_price(const PriceTable& table, model::ItemCategory category, std::int64_t item_id);

// The rarity estimate of a skin without a catalog price (normalised rarity, exact match); a
// chroma is 290 RP whatever its rarity.
std::optional<pricing::Price> estimate_skin_price(std::string_view rarity, bool is_chroma);

// Prestige (by name, any letter case), Mythic, Exalted or Transcendent (by rarity), or none.
std::optional<pricing::SpecialKind> classify_special_skin(std::string_view rarity, std::string_view name);

// The price of one skin entry: the catalog's, else (unless it is a Classic variant, a special
// skin or an extra) the rarity estimate.
std::optional<pricing::Price> price_skin(const OwnedSkin& skin, const PriceTable& table);

// Prices every skin, icon and cosmetic of the collection, owned or not.
void price_collection(Collection& collection, const PriceTable& table);

// Which catalog types a pricing covers, by category.
using CategoryFlags = std::array<bool, model::kItemCategoryCount>;

// price_collection for the entries of the flagged categories alone (the skins are of the
// ChampionSkin category, the icons of SummonerIcon): no entry's price depends on another
// category's catalog, so the categories may be priced one at a time.
void price_collection(Collection& collection, const PriceTable& table, const CategoryFlags& categories);

// The totals over the owned, counted entries. Sums saturate at the largest 32-bit value.
pricing::TrovantaValue compute_value(const Collection& collection);

}  // namespace lcu::collection

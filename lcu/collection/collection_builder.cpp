#include "lcu/collection/collection_builder.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <iterator>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <utility>

#include "lcu/collection/category_summary.hpp"
#include "lcu/collection/champion_inventory.hpp"
#include "lcu/collection/collection_order.hpp"
#include "lcu/collection/cosmetics.hpp"
#include "lcu/collection/skin_augments.hpp"
#include "lcu/collection/skin_list.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/util/indirect_sort.hpp"

namespace lcu::collection {

namespace detail {

// Everything one build holds, handed from the skin list's builder to the collection's.
struct CollectionBuild {
  Collection out;
  std::vector<model::InventoryItem> items;
  SkinTable table;
  // The skin table's and the owned ids are gathered while the next request waits: from one
  // arena instead of a heap allocation per id.
  std::pmr::monotonic_buffer_resource id_memory;
  SkinIdSet known_skin_ids{&id_memory};
  SkinIdSet owned_skin_ids{&id_memory};
  std::unordered_set<std::int64_t> extra_skin_ids;
  // By id, the last title of each (a later icon of an id replaces the earlier title).
  std::vector<GameDataIcon> icon_titles;
  std::vector<GameDataChampion> champion_list;
  std::optional<nlohmann::json> skin_augment_data;
  PriceTable prices;
  // The game-data answers still to come: the icons, the champion summary, then the rows of
  // GAME_DATA_FILES.
  std::bitset<2 + GAME_DATA_FILES.size()> awaited;
  CategoryFlags priced{};  // the catalog types whose entries are priced
};

}  // namespace detail

namespace {

using detail::CollectionBuild;
using model::InventoryItem;
using model::ItemCategory;
using model::OwnershipType;

constexpr std::size_t kIconsAnswer = 0;
constexpr std::size_t kChampionSummaryAnswer = 1;
constexpr std::size_t kFirstGameDataFileAnswer = 2;

bool is_game_data_category(ItemCategory c) {
  return std::any_of(GAME_DATA_FILES.begin(), GAME_DATA_FILES.end(),
                     [c](const GameDataFile& f) { return f.category == c; });
}

struct CosmeticKey {
  ItemCategory category;
  std::int64_t id;
  bool operator==(const CosmeticKey&) const = default;
  bool operator<(const CosmeticKey& other) const {
    return category != other.category ? category < other.category : id < other.id;
  }
};
struct CosmeticKeyHash {
  std::size_t operator()(const CosmeticKey& k) const noexcept {
    return std::hash<std::int64_t>{}(k.id) * 31u + static_cast<std::size_t>(k.category);
  }
};

// The position of the first cosmetic of each key. The files' cosmetics are looked up once per
// owned item: a sorted array of them, and a map only for the few the inventory adds.
class CosmeticIndex {
 public:
  explicit CosmeticIndex(const std::vector<Cosmetic>& cosmetics) {
    sorted_.reserve(cosmetics.size());
    for (std::size_t i = 0; i < cosmetics.size(); ++i)
      sorted_.push_back({{cosmetics[i].category, cosmetics[i].item_id}, i});
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    sorted_.erase(
        std::unique(sorted_.begin(), sorted_.end(), [](const Entry& a, const Entry& b) { return a.first == b.first; }),
        sorted_.end());
  }

  // The position of the key's cosmetic; a key seen for the first time is entered at `next`.
  std::pair<std::size_t, bool> find_or_add(const CosmeticKey& key, std::size_t next) {
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                     [](const Entry& e, const CosmeticKey& k) { return e.first < k; });
    if (it != sorted_.end() && it->first == key) return {it->second, false};
    const auto [added, inserted] = added_.try_emplace(key, next);
    return {added->second, inserted};
  }

 private:
  using Entry = std::pair<CosmeticKey, std::size_t>;
  std::vector<Entry> sorted_;
  std::unordered_map<CosmeticKey, std::size_t, CosmeticKeyHash> added_;
};

// Marks the cosmetics the inventory owns (an F2P ward skin or emote of League counts), adds the
// owned ones the files lack, names the unnamed by their id and puts them in the collection's
// order: by category, owned first, newest first, then by name.
void own_and_order_cosmetics(std::vector<Cosmetic>& cosmetics, const std::vector<InventoryItem>& items) {
  CosmeticIndex index(cosmetics);

  for (const auto& item : items) {
    const bool f2p_lol_cosmetic = item.ownership_type == OwnershipType::F2p && item.game == model::Game::Lol &&
                                  (item.category == ItemCategory::WardSkin || item.category == ItemCategory::Emote);
    if (item.ownership_type != OwnershipType::Owned && !f2p_lol_cosmetic) continue;
    if (!is_game_data_category(item.category)) continue;
    const auto [position, inserted] = index.find_or_add({item.category, item.item_id}, cosmetics.size());
    if (inserted) {
      Cosmetic c;
      c.category = item.category;
      c.item_id = item.item_id;
      c.purchase_date = item.purchase_date;
      c.owned = true;
      cosmetics.push_back(std::move(c));
    } else {
      Cosmetic& c = cosmetics[position];
      c.owned = true;
      c.purchase_date = item.purchase_date;
    }
  }
  for (auto& c : cosmetics) {
    if (c.name.empty()) c.name = "#" + format_id(c.item_id);
  }
  struct Key {
    ItemCategory category;
    bool owned;
    DateKey date;
    TextOrderKey name;
  };
  indirect_stable_sort_by_key(
      cosmetics,
      [](const Cosmetic& c) {
        return Key{c.category, c.owned, DateKey(c.purchase_date), TextOrderKey(c.name)};
      },
      [](const Key& a, const Key& b) {
        if (a.category != b.category) return a.category < b.category;
        if (a.owned != b.owned) return a.owned;
        if (const int d = a.date.compare(b.date); d != 0) return d < 0;
        return text_less(a.name, b.name);
      });
}

// The inventory's counts per category, with the skins, chromas and cosmetics counted as the
// collection lists them owned.
std::vector<model::CategoryCount> summary_rows(const std::vector<InventoryItem>& items, const Collection& collection) {
  auto rows = build_category_summary(items);
  std::erase_if(rows, [](const model::CategoryCount& r) { return r.category == ItemCategory::ChampionSkinChroma; });
  std::uint32_t skins = 0, chromas = 0;
  for (const auto& s : collection.skins) {
    if (!s.owned || s.extra) continue;
    ++(s.is_chroma ? chromas : skins);
  }
  const auto skin_row = std::find_if(
      rows.begin(), rows.end(), [](const model::CategoryCount& r) { return r.category == ItemCategory::ChampionSkin; });
  if (skin_row != rows.end()) skin_row->owned = skins;
  rows.push_back({ItemCategory::ChampionSkinChroma, model::Game::Lol, chromas, 0});

  std::array<std::uint32_t, model::kItemCategoryCount> owned_cosmetics{};
  for (const auto& c : collection.cosmetics) {
    if (c.owned) ++owned_cosmetics[static_cast<std::size_t>(c.category)];
  }
  for (auto& r : rows) {
    if (is_game_data_category(r.category)) r.owned = owned_cosmetics[static_cast<std::size_t>(r.category)];
  }
  std::stable_sort(rows.begin(), rows.end(), [](const model::CategoryCount& a, const model::CategoryCount& b) {
    return a.category < b.category;
  });
  return rows;
}

// The kept items (every owned item but champions and their skins, newest first) and the icons:
// the owned ones in the kept items' order, then every other icon of the titles, highest id
// first. The kept items leave `items`, as do the titles from `titles`: each goes to the first
// icon that shows it, and a repeated owned icon copies it from there.
void keep_items_and_list_icons(std::vector<InventoryItem>& items, std::vector<GameDataIcon>& titles, Collection& out) {
  const auto low32 = [](std::int64_t v) { return static_cast<std::uint32_t>(v); };
  const auto is_kept = [](const InventoryItem& item) {
    return item.ownership_type == OwnershipType::Owned && item.category >= ItemCategory::ChampionSkinChroma;
  };
  std::vector<InventoryItem> kept;
  kept.reserve(static_cast<std::size_t>(std::count_if(items.begin(), items.end(), is_kept)));
  for (auto& item : items) {
    if (is_kept(item)) kept.push_back(std::move(item));
  }
  indirect_stable_sort_by_key(
      kept,
      [](const InventoryItem& item) {
        return DatedKey{DateKey(item.purchase_date), item.item_id};
      },
      newest_then_id);

  const auto is_icon = [](const InventoryItem& item) { return item.category == ItemCategory::SummonerIcon; };
  const auto owned_icons = static_cast<std::size_t>(std::count_if(kept.begin(), kept.end(), is_icon));
  std::unordered_set<std::uint32_t> owned_icon_ids;
  owned_icon_ids.reserve(owned_icons);
  for (const auto& item : kept) {
    if (is_icon(item)) owned_icon_ids.insert(low32(item.item_id));
  }
  // Each title of an icon not owned is taken once here; the owned ones' titles are taken below.
  std::vector<OwnedIcon> others;
  others.reserve(titles.size());
  for (auto& [id, title] : titles) {
    if (id < 0 || owned_icon_ids.count(low32(id))) continue;
    others.push_back(
        {low32(id), title.empty() ? "Icon " + format_id(id) : std::move(title), std::nullopt, false, std::nullopt});
  }
  std::sort(others.begin(), others.end(), [](const OwnedIcon& a, const OwnedIcon& b) { return a.icon_id > b.icon_id; });

  out.icons.reserve(out.icons.size() + owned_icons + others.size());
  // Where each title went: the icon that took it.
  constexpr std::size_t kNotTaken = static_cast<std::size_t>(-1);
  std::vector<std::size_t> taken_by(titles.size(), kNotTaken);
  const auto title_of = [&](std::int64_t id) -> std::string {
    const auto t = std::lower_bound(titles.begin(), titles.end(), id,
                                    [](const GameDataIcon& icon, std::int64_t v) { return icon.id < v; });
    if (t == titles.end() || t->id != id) return "Icon " + format_id(id);
    std::size_t& taker = taken_by[static_cast<std::size_t>(t - titles.begin())];
    if (taker != kNotTaken) return out.icons[taker].title;
    if (t->title.empty()) return "Icon " + format_id(id);
    taker = out.icons.size();
    return std::move(t->title);
  };
  for (const auto& item : kept) {
    if (is_icon(item))
      out.icons.push_back({low32(item.item_id), title_of(item.item_id), item.purchase_date, true, std::nullopt});
  }
  std::move(others.begin(), others.end(), std::back_inserter(out.icons));
  out.items = std::move(kept);
}

// Everything made from the game data: cosmetics' ownership and order, skin augments, summary
// rows, the kept items and the icons.
void finish_game_data(CollectionBuild& b) {
  own_and_order_cosmetics(b.out.cosmetics, b.items);
  if (b.skin_augment_data) tie_skin_augments(b.out.cosmetics, *b.skin_augment_data, b.champion_list, b.table);
  b.out.summary = summary_rows(b.items, b.out);
  keep_items_and_list_icons(b.items, b.icon_titles, b.out);
}

// One game-data answer is in; after the last one, what depends on them all is made.
void game_data_answered(CollectionBuild& b, std::size_t answer) {
  if (!b.awaited.test(answer)) return;
  b.awaited.reset(answer);
  if (b.awaited.none()) finish_game_data(b);
}

// The listed champions by name, each owned through its id or its alternative id; the number of
// owned ones replaces the inventory's count in the Champion row when there are champions.
void list_champions(const std::vector<GameDataChampion>& champion_list,
                    const std::vector<InventoryItem>& champion_items, Collection& out) {
  std::unordered_set<std::int64_t> owned_champion_ids;
  for (const auto& item : champion_items) {
    if (item.ownership_type == OwnershipType::Owned) owned_champion_ids.insert(item.item_id);
  }
  std::uint32_t owned_champions = 0;
  for (const auto& c : champion_list) {
    if (c.id < 1 || c.id > 59999) continue;
    if (c.alias.size() >= 5 && c.alias.compare(0, 5, "Jade_") == 0) continue;
    const bool owned = owned_champion_ids.count(c.id) || owned_champion_ids.count(c.id + CHAMPION_ALT_ID_OFFSET);
    owned_champions += owned ? 1 : 0;
    out.champions.push_back({static_cast<std::uint32_t>(c.id), c.name, owned});
  }
  std::stable_sort(out.champions.begin(), out.champions.end(),
                   [](const Champion& a, const Champion& b) { return a.name < b.name; });
  if (!out.champions.empty()) {
    const auto row = std::find_if(out.summary.begin(), out.summary.end(),
                                  [](const model::CategoryCount& r) { return r.category == ItemCategory::Champion; });
    if (row != out.summary.end()) row->owned = owned_champions;
  }
}

}  // namespace

std::optional<GameDataFileCosmetics> read_game_data_file(ItemCategory category, json::Text text) {
  if (category == ItemCategory::SkinAugment) {
    // The augment step reads whole elements of this (small) file as values.
    auto value = json::parse_value(text);
    if (!value) return std::nullopt;
    GameDataFileCosmetics file{extract_cosmetics(category, *value), std::nullopt};
    file.skin_augments = std::move(*value);
    return file;
  }
  auto cosmetics = read_cosmetics_text(category, text);
  if (!cosmetics) return std::nullopt;
  return GameDataFileCosmetics{std::move(*cosmetics), std::nullopt};
}

SkinListBuilder::SkinListBuilder(std::vector<InventoryItem> items, std::optional<SkinTable> table)
    : build_(std::make_unique<CollectionBuild>()) {
  CollectionBuild& b = *build_;
  b.items = std::move(items);
  if (table) b.table = std::move(*table);
  collect_skin_ids(b.table, b.known_skin_ids);
  expand_quest_skin_tiers(b.table);
  collect_owned_skin_ids(b.items, b.owned_skin_ids);
  b.extra_skin_ids = unexplained_skin_ids(b.table, b.known_skin_ids, b.owned_skin_ids);
  b.awaited.set();
}

SkinListBuilder::SkinListBuilder(SkinListBuilder&&) noexcept = default;
SkinListBuilder& SkinListBuilder::operator=(SkinListBuilder&&) noexcept = default;
SkinListBuilder::~SkinListBuilder() = default;

const std::unordered_set<std::int64_t>& SkinListBuilder::extra_skin_ids() const { return build_->extra_skin_ids; }

CollectionBuilder SkinListBuilder::build_skins(std::optional<std::vector<GameDataSkin>> champion_skins) && {
  CollectionBuild& b = *build_;
  if (champion_skins) merge_champion_skins(b.table, std::move(*champion_skins), b.extra_skin_ids);
  b.out.skins = build_skin_list(b.items, b.table, b.owned_skin_ids, b.known_skin_ids);
  return CollectionBuilder(std::move(build_));
}

CollectionBuilder::CollectionBuilder(std::unique_ptr<CollectionBuild> build) : build_(std::move(build)) {}
CollectionBuilder::CollectionBuilder(CollectionBuilder&&) noexcept = default;
CollectionBuilder& CollectionBuilder::operator=(CollectionBuilder&&) noexcept = default;
CollectionBuilder::~CollectionBuilder() = default;

void CollectionBuilder::on_game_version(const std::optional<nlohmann::json>& version) {
  if (version && version->is_string()) build_->out.game_version = version->get<std::string>();
}

void CollectionBuilder::on_region_locale(const std::optional<nlohmann::json>& region_locale) {
  if (!region_locale || !region_locale->is_object()) return;
  const auto locale = region_locale->find("locale");
  if (locale != region_locale->end() && locale->is_string()) build_->out.client_locale = locale->get<std::string>();
}

void CollectionBuilder::on_summoner_icons(std::optional<std::vector<GameDataIcon>> icons) {
  CollectionBuild& b = *build_;
  if (icons) {
    // Looked up by id: in id order, the last title of each id kept (a later icon of an id
    // replaces the earlier title).
    auto& titles = b.icon_titles;
    titles = std::move(*icons);
    const auto by_id = [](const GameDataIcon& a, const GameDataIcon& c) { return a.id < c.id; };
    if (!std::is_sorted(titles.begin(), titles.end(), by_id)) std::stable_sort(titles.begin(), titles.end(), by_id);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < titles.size(); ++i) {
      if (i + 1 < titles.size() && titles[i + 1].id == titles[i].id) continue;
      if (kept != i) titles[kept] = std::move(titles[i]);
      ++kept;
    }
    titles.resize(kept);
  }
  game_data_answered(b, kIconsAnswer);
}

void CollectionBuilder::on_champion_summary(std::optional<std::vector<GameDataChampion>> champions) {
  CollectionBuild& b = *build_;
  if (champions) b.champion_list = std::move(*champions);
  game_data_answered(b, kChampionSummaryAnswer);
}

void CollectionBuilder::on_game_data_file(ItemCategory category, std::optional<GameDataFileCosmetics> file) {
  CollectionBuild& b = *build_;
  if (file) {
    auto& cosmetics = b.out.cosmetics;
    if (cosmetics.empty()) {
      cosmetics = std::move(file->cosmetics);
    } else {
      // insert grows the storage geometrically, where reserving the exact size would move all
      // cosmetics so far for every file.
      cosmetics.insert(cosmetics.end(), std::make_move_iterator(file->cosmetics.begin()),
                       std::make_move_iterator(file->cosmetics.end()));
    }
    if (category == ItemCategory::SkinAugment) b.skin_augment_data = std::move(file->skin_augments);
  }
  const auto row = std::find_if(GAME_DATA_FILES.begin(), GAME_DATA_FILES.end(),
                                [category](const GameDataFile& f) { return f.category == category; });
  if (row != GAME_DATA_FILES.end()) {
    game_data_answered(b, kFirstGameDataFileAnswer + static_cast<std::size_t>(row - GAME_DATA_FILES.begin()));
  }
}

void CollectionBuilder::on_catalog(ItemCategory category, std::optional<CategoryPrices> prices) {
  if (!prices) return;
  CollectionBuild& b = *build_;
  b.prices.store(category, std::move(*prices));
  if (b.awaited.any()) return;
  // Every entry is in place once the game data is: price the category's entries now, while
  // the later catalogs still arrive, rather than all of them at the end.
  CategoryFlags only{};
  only[static_cast<std::size_t>(category)] = true;
  price_collection(b.out, b.prices, only);
  b.priced[static_cast<std::size_t>(category)] = true;
}

BuiltCollection CollectionBuilder::finish() && {
  CollectionBuild& b = *build_;
  if (b.awaited.any()) {
    b.awaited.reset();
    finish_game_data(b);
  }
  CategoryFlags unpriced;
  for (std::size_t i = 0; i < unpriced.size(); ++i) unpriced[i] = !b.priced[i];
  price_collection(b.out, b.prices, unpriced);
  b.out.value = compute_value(b.out);

  // Only champion items are left whole in the inventory by now.
  std::vector<InventoryItem> champion_items;
  for (auto& item : b.items) {
    if (item.category == ItemCategory::Champion) champion_items.push_back(std::move(item));
  }
  list_champions(b.champion_list, champion_items, b.out);
  return {std::move(b.out), std::move(champion_items)};
}

}  // namespace lcu::collection

#include "lcu/collection/skin_list.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "lcu/collection/collection_order.hpp"
#include "lcu/collection/cosmetics.hpp"
#include "lcu/collection/valuation.hpp"
#include "lcu/util/indirect_sort.hpp"

namespace lcu::collection {

namespace {

using model::InventoryItem;
using model::ItemCategory;
using model::OwnershipType;

std::uint32_t skin_low32(std::int64_t v) { return static_cast<std::uint32_t>(v); }

std::optional<std::string> skin_asset(const std::optional<std::string>& path) {
  return path ? rewrite_asset_url(*path) : std::nullopt;
}

// The three images of a table skin, as the collection shows them.
struct SkinImages {
  std::optional<std::string> tile;
  std::optional<std::string> splash;
  std::optional<std::string> load_screen;
};

SkinImages images_of(const GameDataSkin& skin) {
  return {skin_asset(skin.tile_path),
          skin_asset(skin.uncentered_splash_path ? skin.uncentered_splash_path : skin.splash_path),
          skin_asset(skin.load_screen_path)};
}

// Each table skin's images, rewritten once however many entries (the skin, its chromas, its
// Classic look) show them.
class SkinImageCache {
 public:
  explicit SkinImageCache(std::size_t skins) { images_.reserve(skins); }
  const SkinImages& operator()(const GameDataSkin& skin) {
    auto [it, inserted] = images_.try_emplace(&skin);
    if (inserted) it->second = images_of(skin);
    return it->second;
  }

 private:
  std::unordered_map<const GameDataSkin*, SkinImages> images_;
};

void set_skin_images(OwnedSkin& out, const SkinImages& images) {
  out.tile_url = images.tile;
  out.splash_url = images.splash;
  out.load_screen_url = images.load_screen;
}

// A chroma's entry shows its parent's images, with its own tile when it has one.
void set_chroma_images(OwnedSkin& out, const SkinImages& parent, const GameDataChroma& chroma) {
  out.tile_url = chroma.chroma_path ? rewrite_asset_url(*chroma.chroma_path) : parent.tile;
  out.splash_url = parent.splash;
  out.load_screen_url = parent.load_screen;
}

// Table entries by id, found by binary search: a few thousand entries are looked up once or
// twice each, which a node-based map pays for with an allocation per entry. Entries are added
// in table order; of an id added more than once the last one counts.
template <class Value>
class IdIndex {
 public:
  explicit IdIndex(std::size_t expected) { entries_.reserve(expected); }
  void add(std::int64_t id, Value value) { entries_.emplace_back(id, value); }
  // After the last add.
  void seal() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
  }
  const Value* find(std::int64_t id) const {
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), id,
                                        [](std::int64_t v, const Entry& e) { return v < e.first; });
    if (after == entries_.begin() || std::prev(after)->first != id) return nullptr;
    return &std::prev(after)->second;
  }

 private:
  using Entry = std::pair<std::int64_t, Value>;
  std::vector<Entry> entries_;
};

// The table's skins and chromas by id.
struct SkinIndex {
  explicit SkinIndex(const SkinTable& table) : skin_by_id(table.size()), chroma_by_id(table.size() * 4) {
    for (const auto& [key, skin] : table) {
      skin_by_id.add(skin.id, &skin);
      for (const auto& chroma : skin.chromas) chroma_by_id.add(chroma.id, std::make_pair(&chroma, &skin));
    }
    skin_by_id.seal();
    chroma_by_id.seal();
  }

  IdIndex<const GameDataSkin*> skin_by_id;
  IdIndex<std::pair<const GameDataChroma*, const GameDataSkin*>> chroma_by_id;
};

// What an owned skin id shows: the table's skin, its chroma, the Classic look of a skin, or a
// placeholder, the first that applies. Fills the entry's name, rarity and looks; false when the
// id gets no entry.
bool describe_owned_skin(std::int64_t id, const SkinIndex& index, const SkinIdSet& owned_skin_ids,
                         SkinImageCache& images, OwnedSkin& entry) {
  if (const auto* const s = index.skin_by_id.find(id)) {
    const GameDataSkin& skin = **s;
    if (skin.is_base) return false;
    entry.name = skin.name;
    entry.rarity = normalize_rarity(skin.rarity);
    entry.is_legacy = skin.is_legacy;
    set_skin_images(entry, images(skin));
    return true;
  }
  if (const auto* const c = index.chroma_by_id.find(id)) {
    const GameDataChroma& chroma = *c->first;
    const GameDataSkin& parent = *c->second;
    entry.name = chroma.name.empty() ? parent.name + " (Chroma)" : chroma.name;
    entry.rarity = normalize_rarity(parent.rarity);
    entry.is_legacy = parent.is_legacy;
    entry.is_chroma = true;
    entry.parent_skin_id = skin_low32(parent.id);
    entry.chroma_colors = chroma.colors;
    set_chroma_images(entry, images(parent), chroma);
    return true;
  }
  if (id >= CLASSIC_SKIN_ID_BASE) {
    const std::int64_t base = id - CLASSIC_SKIN_ID_BASE;
    if (index.chroma_by_id.find(base) && owned_skin_ids.count(base)) return false;
    if (const auto* const s = index.skin_by_id.find(base)) {
      const GameDataSkin& skin = **s;
      if (owned_skin_ids.count(skin.id) || skin.is_base) return false;
      entry.name = skin.name + " (Classic)";
      entry.rarity = normalize_rarity(skin.rarity);
      entry.is_legacy = skin.is_legacy;
      set_skin_images(entry, images(skin));
      return true;
    }
  }
  // Nothing explains the id: show a placeholder, unless it is a champion's base look.
  if (id % 1000 == 0) return false;
  entry.name = "Skin " + format_id(id);
  entry.rarity = "noRarity";
  return true;
}

// The entries of the ChampionSkin items, whatever their ownership: newest first, then by id.
std::vector<OwnedSkin> owned_entries(std::vector<InventoryItem>& items, const SkinIndex& index,
                                     const SkinIdSet& owned_skin_ids, SkinImageCache& images) {
  std::vector<OwnedSkin> owned;
  owned.reserve(static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [](const InventoryItem& item) {
    return item.category == ItemCategory::ChampionSkin;
  })));
  for (auto& item : items) {
    if (item.category != ItemCategory::ChampionSkin) continue;
    OwnedSkin entry;
    if (!describe_owned_skin(item.item_id, index, owned_skin_ids, images, entry)) continue;
    entry.skin_id = skin_low32(item.item_id);
    entry.champion_id = champion_of_skin(item.item_id);
    entry.special = classify_special_skin(entry.rarity, entry.name);
    // Nothing after this step reads the date of a skin item: the kept items and the cosmetics
    // are of other categories.
    entry.purchase_date = std::move(item.purchase_date);
    entry.ownership_type = item.ownership_type;
    entry.owned = item.ownership_type == OwnershipType::Owned;
    owned.push_back(std::move(entry));
  }
  indirect_stable_sort_by_key(
      owned,
      [](const OwnedSkin& s) {
        return DatedKey{DateKey(s.purchase_date), s.skin_id};
      },
      newest_then_id);
  return owned;
}

// The table's skins and chromas that no owned entry shows, by name bytes.
class CatalogSkins {
 public:
  CatalogSkins(const std::vector<OwnedSkin>& owned, std::size_t table_size, SkinImageCache& images) : images_(images) {
    excluded_.reserve(owned.size());
    for (const auto& e : owned) excluded_.push_back(e.skin_id);
    std::sort(excluded_.begin(), excluded_.end());
    entries_.reserve(table_size * 4);
  }

  void add(std::int64_t id, std::string name, const GameDataSkin& skin, const GameDataChroma* chroma) {
    if (std::binary_search(excluded_.begin(), excluded_.end(), skin_low32(id))) return;
    OwnedSkin e;
    e.skin_id = skin_low32(id);
    e.champion_id = champion_of_skin(id);
    e.name = std::move(name);
    e.rarity = normalize_rarity(skin.rarity);
    e.special = classify_special_skin(e.rarity, e.name);
    e.is_legacy = skin.is_legacy;
    if (chroma) {
      e.is_chroma = true;
      e.parent_skin_id = skin_low32(skin.id);
      e.chroma_colors = chroma->colors;
      set_chroma_images(e, images_(skin), *chroma);
    } else {
      set_skin_images(e, images_(skin));
    }
    e.ownership_type = OwnershipType::Unknown;
    entries_.push_back(std::move(e));
  }

  std::vector<OwnedSkin> sorted() && {
    indirect_stable_sort_by_key(
        entries_, [](const OwnedSkin& s) { return TextOrderKey(s.name); }, text_less);
    return std::move(entries_);
  }

 private:
  SkinImageCache& images_;
  std::vector<std::uint32_t> excluded_;
  std::vector<OwnedSkin> entries_;
};

std::vector<OwnedSkin> catalog_entries(const SkinTable& table, const std::vector<OwnedSkin>& owned,
                                       SkinImageCache& images) {
  CatalogSkins catalog(owned, table.size(), images);
  for (const auto& [key, skin] : table) {
    if (skin.is_base) continue;
    catalog.add(skin.id, skin.name, skin, nullptr);
    for (const auto& chroma : skin.chromas) {
      catalog.add(chroma.id, chroma.name.empty() ? skin.name + " (Chroma)" : chroma.name, skin, &chroma);
    }
  }
  return std::move(catalog).sorted();
}

}  // namespace

std::uint32_t champion_of_skin(std::int64_t skin_id) {
  // Signed division truncates toward zero, as the client's ids are meant.
  return skin_low32(skin_id < CLASSIC_SKIN_ID_BASE ? skin_id / 1000 : (skin_id - CLASSIC_SKIN_ID_BASE) / 1000);
}

void collect_skin_ids(const SkinTable& table, SkinIdSet& ids) {
  ids.clear();
  ids.reserve(table.size() * 4);
  for (const auto& [key, skin] : table) {
    ids.insert(skin.id);
    for (const auto& chroma : skin.chromas) ids.insert(chroma.id);
  }
}

void collect_owned_skin_ids(const std::vector<InventoryItem>& items, SkinIdSet& ids) {
  const auto is_owned_skin = [](const InventoryItem& item) {
    return item.category == ItemCategory::ChampionSkin && item.ownership_type == OwnershipType::Owned;
  };
  ids.reserve(static_cast<std::size_t>(std::count_if(items.begin(), items.end(), is_owned_skin)));
  for (const auto& item : items) {
    if (is_owned_skin(item)) ids.insert(item.item_id);
  }
}

std::unordered_set<std::int64_t> unexplained_skin_ids(const SkinTable& table, const SkinIdSet& known_skin_ids,
                                                      const SkinIdSet& owned_skin_ids) {
  // The expanded table lists what the table listed and what the tiers added: every entry the
  // expansion can have added stands under the key of a tier.
  std::unordered_set<std::int64_t> tier_entry_ids;
  for (const auto& [key, parent] : table) {
    if (!parent.quest_skin_info) continue;
    for (const GameDataSkin& tier : parent.quest_skin_info->tiers) {
      const auto entry = table.find(std::string_view(format_id(tier.id)));
      if (entry == table.end()) continue;
      tier_entry_ids.insert(entry->second.id);
      for (const auto& chroma : entry->second.chromas) tier_entry_ids.insert(chroma.id);
    }
  }
  const auto listed = [&](std::int64_t id) { return known_skin_ids.count(id) != 0 || tier_entry_ids.count(id) != 0; };

  std::unordered_set<std::int64_t> extras;
  for (const std::int64_t id : owned_skin_ids) {
    if (listed(id) || id % 1000 == 0) continue;
    if (id >= CLASSIC_SKIN_ID_BASE) {
      const std::int64_t base = id - CLASSIC_SKIN_ID_BASE;
      if (owned_skin_ids.count(base) || listed(base)) continue;
    }
    extras.insert(id);
  }
  return extras;
}

std::vector<OwnedSkin> build_skin_list(std::vector<InventoryItem>& items, const SkinTable& table,
                                       const SkinIdSet& owned_skin_ids, const SkinIdSet& known_skin_ids) {
  const SkinIndex index(table);
  SkinImageCache images(table.size());
  std::vector<OwnedSkin> skins = owned_entries(items, index, owned_skin_ids, images);
  std::vector<OwnedSkin> catalog = catalog_entries(table, skins, images);
  skins.reserve(skins.size() + catalog.size());
  std::move(catalog.begin(), catalog.end(), std::back_inserter(skins));
  for (auto& e : skins) e.extra = !known_skin_ids.count(static_cast<std::int64_t>(e.skin_id));
  return skins;
}

}  // namespace lcu::collection

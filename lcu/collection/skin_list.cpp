#include "lcu/collection/skin_list.hpp"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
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

// Where an entry's looks come from: a table skin (none for a placeholder), and the chroma when
// the entry shows one. The texts are given once every entry is known (SkinLooks), so that the
// last entry to show a text takes it instead of a copy.
struct LookSource {
  const GameDataSkin* skin = nullptr;
  GameDataChroma* chroma = nullptr;
  bool chroma_name = false;  // the entry bears the chroma's own name
};

// The name an entry will bear, for what is decided by it before SkinLooks gives it.
std::string_view name_of(const OwnedSkin& entry, const LookSource& source) {
  return source.chroma_name ? std::string_view(source.chroma->name) : std::string_view(entry.name);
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
  explicit SkinIndex(SkinTable& table) : skin_by_id(table.size()), chroma_by_id(table.size() * 4) {
    for (auto& [key, skin] : table) {
      skin_by_id.add(skin.id, &skin);
      for (auto& chroma : skin.chromas) chroma_by_id.add(chroma.id, std::make_pair(&chroma, &skin));
    }
    skin_by_id.seal();
    chroma_by_id.seal();
  }

  IdIndex<const GameDataSkin*> skin_by_id;
  IdIndex<std::pair<GameDataChroma*, const GameDataSkin*>> chroma_by_id;
};

// What an owned skin id shows: the table's skin, its chroma, the Classic look of a skin, or a
// placeholder, the first that applies. Fills the entry's name, rarity and kind and tells where
// its looks come from; false when the id gets no entry.
bool describe_owned_skin(std::int64_t id, const SkinIndex& index, const SkinIdSet& owned_skin_ids, OwnedSkin& entry,
                         LookSource& source) {
  if (const auto* const s = index.skin_by_id.find(id)) {
    const GameDataSkin& skin = **s;
    if (skin.is_base) return false;
    entry.name = skin.name;
    entry.rarity = normalize_rarity(skin.rarity);
    entry.is_legacy = skin.is_legacy;
    source.skin = &skin;
    return true;
  }
  if (const auto* const c = index.chroma_by_id.find(id)) {
    GameDataChroma& chroma = *c->first;
    const GameDataSkin& parent = *c->second;
    if (chroma.name.empty()) {
      entry.name = parent.name + " (Chroma)";
    } else {
      source.chroma_name = true;
    }
    entry.rarity = normalize_rarity(parent.rarity);
    entry.is_legacy = parent.is_legacy;
    entry.is_chroma = true;
    entry.parent_skin_id = skin_low32(parent.id);
    source.skin = &parent;
    source.chroma = &chroma;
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
      source.skin = &skin;
      return true;
    }
  }
  // Nothing explains the id: show a placeholder, unless it is a champion's base look.
  if (id % 1000 == 0) return false;
  entry.name = "Skin " + format_id(id);
  entry.rarity = "noRarity";
  return true;
}

// Entries with where their looks come from, in the order they were made.
struct Entries {
  std::vector<OwnedSkin> entries;
  std::vector<LookSource> sources;

  void reserve(std::size_t n) {
    entries.reserve(n);
    sources.reserve(n);
  }
  void add(OwnedSkin entry, const LookSource& source) {
    entries.push_back(std::move(entry));
    sources.push_back(source);
  }
};

// The entries of the ChampionSkin items, whatever their ownership, in inventory order.
Entries owned_entries(std::vector<InventoryItem>& items, const SkinIndex& index, const SkinIdSet& owned_skin_ids) {
  Entries owned;
  owned.reserve(static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [](const InventoryItem& item) {
    return item.category == ItemCategory::ChampionSkin;
  })));
  for (auto& item : items) {
    if (item.category != ItemCategory::ChampionSkin) continue;
    OwnedSkin entry;
    LookSource source;
    if (!describe_owned_skin(item.item_id, index, owned_skin_ids, entry, source)) continue;
    entry.skin_id = skin_low32(item.item_id);
    entry.champion_id = champion_of_skin(item.item_id);
    entry.special = classify_special_skin(entry.rarity, name_of(entry, source));
    // Nothing after this step reads the date of a skin item: the kept items and the cosmetics
    // are of other categories.
    entry.purchase_date = std::move(item.purchase_date);
    entry.ownership_type = item.ownership_type;
    entry.owned = item.ownership_type == OwnershipType::Owned;
    owned.add(std::move(entry), source);
  }
  return owned;
}

// The table's skins and chromas that no owned entry shows, in table order.
class CatalogSkins {
 public:
  CatalogSkins(const std::vector<OwnedSkin>& owned, std::size_t table_size) {
    excluded_.reserve(owned.size());
    for (const auto& e : owned) excluded_.push_back(e.skin_id);
    std::sort(excluded_.begin(), excluded_.end());
    entries_.reserve(table_size * 4);
  }

  // A skin's entry (no chroma) or one of its chromas'.
  void add(std::int64_t id, const GameDataSkin& skin, GameDataChroma* chroma) {
    if (std::binary_search(excluded_.begin(), excluded_.end(), skin_low32(id))) return;
    OwnedSkin e;
    LookSource source{&skin, chroma, false};
    e.skin_id = skin_low32(id);
    e.champion_id = champion_of_skin(id);
    if (!chroma) {
      e.name = skin.name;
    } else if (chroma->name.empty()) {
      e.name = skin.name + " (Chroma)";
    } else {
      source.chroma_name = true;
    }
    e.rarity = normalize_rarity(skin.rarity);
    e.special = classify_special_skin(e.rarity, name_of(e, source));
    e.is_legacy = skin.is_legacy;
    if (chroma) {
      e.is_chroma = true;
      e.parent_skin_id = skin_low32(skin.id);
    }
    e.ownership_type = OwnershipType::Unknown;
    entries_.add(std::move(e), source);
  }

  Entries take() && { return std::move(entries_); }

 private:
  std::vector<std::uint32_t> excluded_;
  Entries entries_;
};

Entries catalog_entries(SkinTable& table, const std::vector<OwnedSkin>& owned) {
  CatalogSkins catalog(owned, table.size());
  for (auto& [key, skin] : table) {
    if (skin.is_base) continue;
    catalog.add(skin.id, skin, nullptr);
    for (auto& chroma : skin.chromas) catalog.add(chroma.id, skin, &chroma);
  }
  return std::move(catalog).take();
}

// The looks (images, chroma names and colours) of every entry. A skin's images are rewritten
// once however many entries show them (the skin, its chromas, its Classic look), and each text
// is copied for all but the last entry that shows it, which takes it: most texts are shown once.
class SkinLooks {
 public:
  explicit SkinLooks(std::initializer_list<const std::vector<LookSource>*> lists) {
    for (const auto* list : lists) {
      for (const LookSource& s : *list) {
        if (s.skin) skins_.push_back(SkinSlot{s.skin});
        if (s.chroma) chromas_.push_back(ChromaSlot{s.chroma});
      }
    }
    distinct(skins_);
    distinct(chromas_);
    for (const auto* list : lists) {
      for (const LookSource& s : *list) {
        if (!s.skin) continue;
        SkinSlot& skin = slot(skins_, s.skin);
        ++skin.shown;
        if (!s.chroma || !s.chroma->chroma_path) ++skin.tile_shown;
        if (s.chroma) ++slot(chromas_, s.chroma).shown;
      }
    }
  }

  void give(OwnedSkin& entry, const LookSource& source) {
    if (!source.skin) return;
    SkinSlot& skin = slot(skins_, source.skin);
    if (!skin.made) {
      skin.made = true;
      if (skin.tile_shown) skin.tile = skin_asset(source.skin->tile_path);
      skin.splash = skin_asset(source.skin->uncentered_splash_path ? source.skin->uncentered_splash_path
                                                                   : source.skin->splash_path);
      skin.load_screen = skin_asset(source.skin->load_screen_path);
    }
    if (source.chroma && source.chroma->chroma_path) {
      entry.tile_url = rewrite_asset_url(*source.chroma->chroma_path);
    } else {
      entry.tile_url = take(skin.tile, --skin.tile_shown == 0);
    }
    const bool last_of_skin = --skin.shown == 0;
    entry.splash_url = take(skin.splash, last_of_skin);
    entry.load_screen_url = take(skin.load_screen, last_of_skin);
    if (source.chroma) {
      ChromaSlot& chroma = slot(chromas_, source.chroma);
      const bool last_of_chroma = --chroma.shown == 0;
      if (source.chroma_name) entry.name = take(source.chroma->name, last_of_chroma);
      entry.chroma_colors = take(source.chroma->colors, last_of_chroma);
    }
  }

 private:
  struct SkinSlot {
    explicit SkinSlot(const GameDataSkin* skin) : key(skin) {}
    const GameDataSkin* key;
    std::uint32_t shown = 0;       // entries still to be given the images
    std::uint32_t tile_shown = 0;  // of those, the ones that show the skin's tile
    bool made = false;
    std::optional<std::string> tile, splash, load_screen;
  };
  struct ChromaSlot {
    explicit ChromaSlot(GameDataChroma* chroma) : key(chroma) {}
    GameDataChroma* key;
    std::uint32_t shown = 0;
  };

  template <class T>
  static T take(T& text, bool last) {
    return last ? std::move(text) : text;
  }

  template <class Slot>
  static void distinct(std::vector<Slot>& slots) {
    std::sort(slots.begin(), slots.end(),
              [](const Slot& a, const Slot& b) { return std::less<const void*>{}(a.key, b.key); });
    slots.erase(std::unique(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.key == b.key; }),
                slots.end());
  }

  template <class Slot, class Key>
  static Slot& slot(std::vector<Slot>& slots, const Key* key) {
    return *std::lower_bound(slots.begin(), slots.end(), static_cast<const void*>(key),
                             [](const Slot& s, const void* k) { return std::less<const void*>{}(s.key, k); });
  }

  std::vector<SkinSlot> skins_;
  std::vector<ChromaSlot> chromas_;
};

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

std::vector<OwnedSkin> build_skin_list(std::vector<InventoryItem>& items, SkinTable& table,
                                       const SkinIdSet& owned_skin_ids, const SkinIdSet& known_skin_ids) {
  const SkinIndex index(table);
  Entries owned = owned_entries(items, index, owned_skin_ids);
  Entries catalog = catalog_entries(table, owned.entries);
  SkinLooks looks({&owned.sources, &catalog.sources});
  for (std::size_t i = 0; i < owned.entries.size(); ++i) looks.give(owned.entries[i], owned.sources[i]);
  for (std::size_t i = 0; i < catalog.entries.size(); ++i) looks.give(catalog.entries[i], catalog.sources[i]);

  // Owned entries newest first, then by id; the catalog's by name bytes after them.
  std::vector<OwnedSkin> skins = std::move(owned.entries);
  indirect_stable_sort_by_key(
      skins,
      [](const OwnedSkin& s) {
        return DatedKey{DateKey(s.purchase_date), s.skin_id};
      },
      newest_then_id);
  indirect_stable_sort_by_key(
      catalog.entries, [](const OwnedSkin& s) { return TextOrderKey(s.name); }, text_less);
  skins.reserve(skins.size() + catalog.entries.size());
  std::move(catalog.entries.begin(), catalog.entries.end(), std::back_inserter(skins));
  for (auto& e : skins) e.extra = !known_skin_ids.count(static_cast<std::int64_t>(e.skin_id));
  return skins;
}

}  // namespace lcu::collection

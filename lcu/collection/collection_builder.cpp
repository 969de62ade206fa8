// The build half of the collection fetch: answers in, Collection out, no I/O.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <utility>

#include "lcu/collection/category_summary.hpp"
#include "lcu/collection/collection_builder.hpp"
#include "lcu/collection/cosmetics.hpp"
#include "lcu/collection/text_case.hpp"
#include "lcu/json/parallel_reader.hpp"
#include "lcu/json/text.hpp"
#include "lcu/util/indirect_sort.hpp"
#include "lcu/util/text_order_key.hpp"

namespace lcu::collection {

namespace {

using model::InventoryItem;
using model::ItemCategory;
using model::OwnershipType;

std::uint32_t low32(std::int64_t v) { return static_cast<std::uint32_t>(v); }

// A date's place in the order: newest first by the date text's bytes; entries without a date
// after all dated ones.
class DateKey {
 public:
  explicit DateKey(const std::optional<std::string>& date) : dated_(date.has_value()), text_(date ? *date : kNoDate) {}

  // Returns <0, 0, >0 like a comparison of a before b.
  int compare(const DateKey& other) const {
    if (dated_ && other.dated_) return -text_.compare(other.text_);
    return dated_ == other.dated_ ? 0 : (dated_ ? -1 : 1);
  }

 private:
  static inline const std::string kNoDate;
  bool dated_;
  TextOrderKey text_;
};

bool text_less(const TextOrderKey& a, const TextOrderKey& b) { return a.compare(b) < 0; }

// The sort key of skins and kept items: newest first, then by id.
struct DatedKey {
  DateKey date;
  std::int64_t id;
};

bool newest_then_id(const DatedKey& a, const DatedKey& b) {
  const int d = a.date.compare(b.date);
  return d != 0 ? d < 0 : a.id < b.id;
}

bool is_game_data_category(ItemCategory c) {
  return std::any_of(GAME_DATA_FILES.begin(), GAME_DATA_FILES.end(),
                     [c](const GameDataFile& f) { return f.category == c; });
}

void collect_ids(const SkinTable& table, std::pmr::unordered_set<std::int64_t>& ids) {
  ids.clear();
  ids.reserve(table.size() * 4);
  for (const auto& [key, skin] : table) {
    ids.insert(skin.id);
    for (const auto& chroma : skin.chromas) ids.insert(chroma.id);
  }
}

std::optional<std::string> asset(const std::optional<std::string>& path) {
  return path ? rewrite_asset_url(*path) : std::nullopt;
}

// The three images of a table skin, as the collection shows them.
struct SkinImages {
  std::optional<std::string> tile;
  std::optional<std::string> splash;
  std::optional<std::string> load_screen;
};

SkinImages images_of(const GameDataSkin& skin) {
  return {asset(skin.tile_path), asset(skin.uncentered_splash_path ? skin.uncentered_splash_path : skin.splash_path),
          asset(skin.load_screen_path)};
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

// A signed 64-bit JSON integer.
std::optional<std::int64_t> json_i64(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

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

struct CosmeticKey {
  ItemCategory category;
  std::int64_t id;
  bool operator==(const CosmeticKey&) const = default;
};
struct CosmeticKeyHash {
  std::size_t operator()(const CosmeticKey& k) const noexcept {
    return std::hash<std::int64_t>{}(k.id) * 31u + static_cast<std::size_t>(k.category);
  }
};

}  // namespace

std::uint32_t champion_of_skin(std::int64_t skin_id) {
  // Signed division truncates toward zero, as the client's ids are meant.
  return low32(skin_id < CLASSIC_SKIN_ID_BASE ? skin_id / 1000 : (skin_id - CLASSIC_SKIN_ID_BASE) / 1000);
}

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

void CollectionBuilder::on_inventory(std::vector<InventoryItem> items) { items_ = std::move(items); }

void CollectionBuilder::on_skins_json(std::optional<json::Text> body) {
  std::optional<SkinTable> table;
  if (body) {
    if (auto read = parse_skins_json(*body)) table = std::move(*read);
  }
  on_skin_table(std::move(table));
}

void CollectionBuilder::on_skin_table(std::optional<SkinTable> table) {
  if (table) table_ = std::move(*table);
  collect_ids(table_, known_skin_ids_);
  expand_quest_skin_tiers(table_);
  // The expanded table lists what the table listed and what the tiers added: every entry the
  // expansion can have added stands under the key of a tier.
  std::unordered_set<std::int64_t> tier_entry_ids;
  for (const auto& [key, parent] : table_) {
    if (!parent.quest_skin_info) continue;
    for (const GameDataSkin& tier : parent.quest_skin_info->tiers) {
      const auto entry = table_.find(std::string_view(format_id(tier.id)));
      if (entry == table_.end()) continue;
      tier_entry_ids.insert(entry->second.id);
      for (const auto& chroma : entry->second.chromas) tier_entry_ids.insert(chroma.id);
    }
  }
  const auto listed = [&](std::int64_t id) { return known_skin_ids_.count(id) != 0 || tier_entry_ids.count(id) != 0; };

  std::size_t owned_skins = 0;
  for (const auto& item : items_) {
    owned_skins += item.category == ItemCategory::ChampionSkin && item.ownership_type == OwnershipType::Owned;
  }
  owned_skin_ids_.reserve(owned_skins);
  for (const auto& item : items_) {
    if (item.category == ItemCategory::ChampionSkin && item.ownership_type == OwnershipType::Owned) {
      owned_skin_ids_.insert(item.item_id);
    }
  }
  // An owned id is an extra when the table cannot explain it: not listed, not a base skin
  // id, and for a Classic id, its base skin neither owned nor listed.
  for (const std::int64_t id : owned_skin_ids_) {
    if (listed(id) || id % 1000 == 0) continue;
    if (id >= CLASSIC_SKIN_ID_BASE) {
      const std::int64_t base = id - CLASSIC_SKIN_ID_BASE;
      if (owned_skin_ids_.count(base) || listed(base)) continue;
    }
    extra_skin_ids_.insert(id);
  }
}

void CollectionBuilder::on_champion_inventory(const nlohmann::json& champions) {
  if (!champions.is_array()) return;
  std::vector<GameDataSkin> skins;
  for (const auto& champion : champions) {
    if (!champion.is_object()) continue;
    const auto list = champion.find("skins");
    if (list == champion.end() || !list->is_array()) continue;
    for (const auto& value : *list) {
      auto converted = convert_skin_value(value);
      if (converted && explains_extra(*converted, extra_skin_ids_)) skins.push_back(std::move(*converted));
    }
  }
  on_champion_skins(std::move(skins));
}

void CollectionBuilder::on_champion_skins(std::vector<GameDataSkin> skins) {
  for (GameDataSkin& skin : skins) {
    if (!explains_extra(skin, extra_skin_ids_)) continue;
    const std::string key = format_id(skin.id);
    if (const auto it = table_.find(key); it != table_.end()) {
      GameDataSkin& existing = it->second;
      std::unordered_set<std::int64_t> existing_ids;
      for (const auto& c : existing.chromas) existing_ids.insert(c.id);
      append_missing_chromas(existing.chromas, skin.chromas, extra_skin_ids_, existing_ids);
      if (!existing.quest_skin_info) existing.quest_skin_info = std::move(skin.quest_skin_info);
    } else {
      insert_skin(table_, key, std::move(skin));
    }
  }
  expand_quest_skin_tiers(table_);
}

void CollectionBuilder::on_game_version(const std::optional<nlohmann::json>& version) {
  if (version && version->is_string()) out_.game_version = version->get<std::string>();
}

void CollectionBuilder::on_region_locale(const std::optional<nlohmann::json>& region_locale) {
  if (!region_locale || !region_locale->is_object()) return;
  const auto locale = region_locale->find("locale");
  if (locale != region_locale->end() && locale->is_string()) out_.client_locale = locale->get<std::string>();
}

void CollectionBuilder::on_summoner_icons(std::optional<json::Text> body) {
  std::optional<std::vector<GameDataIcon>> icons;
  if (body) {
    if (auto parsed = parse_summoner_icons(*body)) icons = std::move(*parsed);
  }
  on_summoner_icon_list(std::move(icons));
}

void CollectionBuilder::on_summoner_icon_list(std::optional<std::vector<GameDataIcon>> icons) {
  if (icons) {
    icon_titles_.reserve(icons->size());
    for (auto& icon : *icons) icon_titles_.insert_or_assign(icon.id, std::move(icon.title));
  }
  build_skins();
}

void CollectionBuilder::on_champion_summary(std::optional<json::Text> body) {
  if (!body) return;
  if (auto champions = parse_champion_summary(*body)) on_champion_list(std::move(*champions));
}

void CollectionBuilder::on_champion_list(std::optional<std::vector<GameDataChampion>> champions) {
  if (champions) champion_list_ = std::move(*champions);
}

void CollectionBuilder::build_skins() {
  if (skins_built_) return;
  skins_built_ = true;

  IdIndex<const GameDataSkin*> skin_by_id(table_.size());
  IdIndex<std::pair<const GameDataChroma*, const GameDataSkin*>> chroma_by_id(table_.size() * 4);
  for (const auto& [key, skin] : table_) {
    skin_by_id.add(skin.id, &skin);
    for (const auto& chroma : skin.chromas) chroma_by_id.add(chroma.id, std::make_pair(&chroma, &skin));
  }
  skin_by_id.seal();
  chroma_by_id.seal();

  SkinImageCache images(table_.size());
  std::vector<OwnedSkin> owned;
  owned.reserve(static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [](const InventoryItem& item) {
    return item.category == ItemCategory::ChampionSkin;
  })));
  for (auto& item : items_) {
    if (item.category != ItemCategory::ChampionSkin) continue;
    const std::int64_t id = item.item_id;
    OwnedSkin entry;
    bool made = false;
    if (const auto* const s = skin_by_id.find(id)) {
      const GameDataSkin& skin = **s;
      if (skin.is_base) continue;
      entry.name = skin.name;
      entry.rarity = normalize_rarity(skin.rarity);
      entry.is_legacy = skin.is_legacy;
      set_skin_images(entry, images(skin));
      made = true;
    } else if (const auto* const c = chroma_by_id.find(id)) {
      const GameDataChroma& chroma = *c->first;
      const GameDataSkin& parent = *c->second;
      entry.name = chroma.name.empty() ? parent.name + " (Chroma)" : chroma.name;
      entry.rarity = normalize_rarity(parent.rarity);
      entry.is_legacy = parent.is_legacy;
      entry.is_chroma = true;
      entry.parent_skin_id = low32(parent.id);
      entry.chroma_colors = chroma.colors;
      set_chroma_images(entry, images(parent), chroma);
      made = true;
    } else if (id >= CLASSIC_SKIN_ID_BASE) {
      const std::int64_t base = id - CLASSIC_SKIN_ID_BASE;
      if (chroma_by_id.find(base) && owned_skin_ids_.count(base)) continue;
      if (const auto* const s = skin_by_id.find(base)) {
        const GameDataSkin& skin = **s;
        if (owned_skin_ids_.count(skin.id) || skin.is_base) continue;
        entry.name = skin.name + " (Classic)";
        entry.rarity = normalize_rarity(skin.rarity);
        entry.is_legacy = skin.is_legacy;
        set_skin_images(entry, images(skin));
        made = true;
      }
    }
    if (!made) {
      // Nothing explains the id: show a placeholder, unless it is a champion's base look.
      if (id % 1000 == 0) continue;
      entry.name = "Skin " + format_id(id);
      entry.rarity = "noRarity";
    }
    entry.skin_id = low32(id);
    entry.champion_id = champion_of_skin(id);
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

  std::vector<std::uint32_t> excluded;
  excluded.reserve(owned.size());
  for (const auto& e : owned) excluded.push_back(e.skin_id);
  std::sort(excluded.begin(), excluded.end());

  std::vector<OwnedSkin> catalog;
  catalog.reserve(table_.size() * 4);
  auto add_catalog_skin = [&](std::int64_t id, std::string name, const GameDataSkin& skin,
                              const GameDataChroma* chroma) {
    if (std::binary_search(excluded.begin(), excluded.end(), low32(id))) return;
    OwnedSkin e;
    e.skin_id = low32(id);
    e.champion_id = champion_of_skin(id);
    e.name = std::move(name);
    e.rarity = normalize_rarity(skin.rarity);
    e.special = classify_special_skin(e.rarity, e.name);
    e.is_legacy = skin.is_legacy;
    if (chroma) {
      e.is_chroma = true;
      e.parent_skin_id = low32(skin.id);
      e.chroma_colors = chroma->colors;
      set_chroma_images(e, images(skin), *chroma);
    } else {
      set_skin_images(e, images(skin));
    }
    e.ownership_type = OwnershipType::Unknown;
    catalog.push_back(std::move(e));
  };
  for (const auto& [key, skin] : table_) {
    if (skin.is_base) continue;
    add_catalog_skin(skin.id, skin.name, skin, nullptr);
    for (const auto& chroma : skin.chromas) {
      add_catalog_skin(chroma.id, chroma.name.empty() ? skin.name + " (Chroma)" : chroma.name, skin, &chroma);
    }
  }
  indirect_stable_sort_by_key(
      catalog, [](const OwnedSkin& s) { return TextOrderKey(s.name); }, text_less);

  out_.skins = std::move(owned);
  out_.skins.reserve(out_.skins.size() + catalog.size());
  std::move(catalog.begin(), catalog.end(), std::back_inserter(out_.skins));
  for (auto& e : out_.skins) e.extra = !known_skin_ids_.count(static_cast<std::int64_t>(e.skin_id));
}

void CollectionBuilder::on_game_data_file(ItemCategory category, const nlohmann::json& value) {
  on_cosmetics(category, extract_cosmetics(category, value),
               category == ItemCategory::SkinAugment ? std::optional<nlohmann::json>(value) : std::nullopt);
}

void CollectionBuilder::on_cosmetics(ItemCategory category, std::vector<Cosmetic> extracted,
                                     std::optional<nlohmann::json> skin_augment_value) {
  if (out_.cosmetics.empty()) {
    out_.cosmetics = std::move(extracted);
  } else {
    // insert grows the storage geometrically, where reserving the exact size would move all
    // cosmetics so far for every file.
    out_.cosmetics.insert(out_.cosmetics.end(), std::make_move_iterator(extracted.begin()),
                          std::make_move_iterator(extracted.end()));
  }
  if (category == ItemCategory::SkinAugment) skin_augment_data_ = std::move(skin_augment_value);
}

void CollectionBuilder::finish_game_data() {
  build_skins();  // in case the icons step was skipped by the caller
  finish_cosmetics();
  tie_skin_augments();
  build_summary();
  build_items_and_icons();
  game_data_finished_ = true;
}

void CollectionBuilder::finish_cosmetics() {
  auto& cosmetics = out_.cosmetics;
  std::unordered_map<CosmeticKey, std::size_t, CosmeticKeyHash> index;
  index.reserve(cosmetics.size() + items_.size());
  for (std::size_t i = 0; i < cosmetics.size(); ++i)
    index.try_emplace({cosmetics[i].category, cosmetics[i].item_id}, i);

  for (const auto& item : items_) {
    const bool f2p_lol_cosmetic = item.ownership_type == OwnershipType::F2p && item.game == model::Game::Lol &&
                                  (item.category == ItemCategory::WardSkin || item.category == ItemCategory::Emote);
    if (item.ownership_type != OwnershipType::Owned && !f2p_lol_cosmetic) continue;
    if (!is_game_data_category(item.category)) continue;
    const auto [it, inserted] = index.try_emplace({item.category, item.item_id}, cosmetics.size());
    if (inserted) {
      Cosmetic c;
      c.category = item.category;
      c.item_id = item.item_id;
      c.purchase_date = item.purchase_date;
      c.owned = true;
      cosmetics.push_back(std::move(c));
    } else {
      Cosmetic& c = cosmetics[it->second];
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

void CollectionBuilder::tie_skin_augments() {
  if (!skin_augment_data_ || !skin_augment_data_->is_array()) return;
  std::unordered_map<std::string, std::int64_t> champion_alias_ids;
  for (const auto& c : champion_list_) champion_alias_ids.insert_or_assign(lower_full(c.alias), c.id);

  std::unordered_map<std::int64_t, std::int64_t> augment_skin_ids;
  constexpr std::string_view kCharacters = "characters/";
  constexpr std::string_view kSkins = "skins/skin";
  for (const auto& element : *skin_augment_data_) {
    if (!element.is_object()) continue;
    const auto id_member = element.find("itemId");
    if (id_member == element.end()) continue;
    const auto item_id = json_i64(*id_member);
    if (!item_id || augment_skin_ids.count(*item_id)) continue;
    const std::string text = lower_full(json::compact_text(element));
    for (std::size_t at = text.find(kCharacters); at != std::string::npos; at = text.find(kCharacters, at + 1)) {
      const std::size_t alias_start = at + kCharacters.size();
      const std::size_t slash = text.find('/', alias_start);
      if (slash == std::string::npos) continue;
      const std::string_view rest = std::string_view(text).substr(slash + 1);
      if (rest.substr(0, kSkins.size()) != kSkins) continue;
      const std::string_view after = rest.substr(kSkins.size());
      std::size_t digits = 0;
      while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9') ++digits;
      const auto champion = champion_alias_ids.find(text.substr(alias_start, slash - alias_start));
      if (champion == champion_alias_ids.end() || digits == 0) continue;
      std::int64_t number = 0;
      const auto parsed = std::from_chars(after.data(), after.data() + digits, number);
      if (parsed.ec != std::errc{}) continue;
      const auto skin_id = compose_skin_id(champion->second, number);
      if (!skin_id) continue;
      augment_skin_ids.emplace(*item_id, *skin_id);
      break;
    }
  }
  for (auto& c : out_.cosmetics) {
    if (c.category != ItemCategory::SkinAugment) continue;
    const auto tie = augment_skin_ids.find(c.item_id);
    if (tie == augment_skin_ids.end()) continue;
    const GameDataSkin* skin = find_skin(table_, tie->second);
    if (!skin) continue;
    c.skin_id = low32(skin->id);
    c.name = skin->name;
    c.image_url = asset(skin->tile_path);
  }
}

void CollectionBuilder::build_summary() {
  auto rows = build_category_summary(items_);
  std::erase_if(rows, [](const model::CategoryCount& r) { return r.category == ItemCategory::ChampionSkinChroma; });
  std::uint32_t skins = 0, chromas = 0;
  for (const auto& s : out_.skins) {
    if (!s.owned || s.extra) continue;
    ++(s.is_chroma ? chromas : skins);
  }
  const auto skin_row = std::find_if(
      rows.begin(), rows.end(), [](const model::CategoryCount& r) { return r.category == ItemCategory::ChampionSkin; });
  if (skin_row != rows.end()) skin_row->owned = skins;
  rows.push_back({ItemCategory::ChampionSkinChroma, model::Game::Lol, chromas, 0});

  std::array<std::uint32_t, model::kItemCategoryCount> owned_cosmetics{};
  for (const auto& c : out_.cosmetics) {
    if (c.owned) ++owned_cosmetics[static_cast<std::size_t>(c.category)];
  }
  for (auto& r : rows) {
    if (is_game_data_category(r.category)) r.owned = owned_cosmetics[static_cast<std::size_t>(r.category)];
  }
  std::stable_sort(rows.begin(), rows.end(), [](const model::CategoryCount& a, const model::CategoryCount& b) {
    return a.category < b.category;
  });
  out_.summary = std::move(rows);
}

void CollectionBuilder::build_items_and_icons() {
  // The kept items leave items_: only champion items are read after this step.
  const auto is_kept = [](const InventoryItem& item) {
    return item.ownership_type == OwnershipType::Owned && item.category >= ItemCategory::ChampionSkinChroma;
  };
  std::vector<InventoryItem> kept;
  kept.reserve(static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), is_kept)));
  for (auto& item : items_) {
    if (is_kept(item)) kept.push_back(std::move(item));
  }
  indirect_stable_sort_by_key(
      kept,
      [](const InventoryItem& item) {
        return DatedKey{DateKey(item.purchase_date), item.item_id};
      },
      newest_then_id);

  auto title_of = [&](std::int64_t id) {
    const auto t = icon_titles_.find(id);
    return t != icon_titles_.end() && !t->second.empty() ? t->second : "Icon " + format_id(id);
  };
  const auto is_icon = [](const InventoryItem& item) { return item.category == ItemCategory::SummonerIcon; };
  const auto owned_icons = static_cast<std::size_t>(std::count_if(kept.begin(), kept.end(), is_icon));
  std::unordered_set<std::uint32_t> owned_icon_ids;
  owned_icon_ids.reserve(owned_icons);
  for (const auto& item : kept) {
    if (is_icon(item)) owned_icon_ids.insert(low32(item.item_id));
  }
  // Each title of an icon not owned is taken once here; the owned ones' titles are read below.
  std::vector<OwnedIcon> others;
  others.reserve(icon_titles_.size());
  for (auto& [id, title] : icon_titles_) {
    if (id < 0 || owned_icon_ids.count(low32(id))) continue;
    others.push_back(
        {low32(id), title.empty() ? "Icon " + format_id(id) : std::move(title), std::nullopt, false, std::nullopt});
  }
  std::sort(others.begin(), others.end(), [](const OwnedIcon& a, const OwnedIcon& b) { return a.icon_id > b.icon_id; });

  out_.icons.reserve(out_.icons.size() + owned_icons + others.size());
  for (const auto& item : kept) {
    if (is_icon(item))
      out_.icons.push_back({low32(item.item_id), title_of(item.item_id), item.purchase_date, true, std::nullopt});
  }
  std::move(others.begin(), others.end(), std::back_inserter(out_.icons));
  out_.items = std::move(kept);
}

void CollectionBuilder::on_catalog(ItemCategory category, const nlohmann::json& answer) {
  on_catalog_prices(category, read_catalog_answer(answer));
}

void CollectionBuilder::on_catalog_prices(ItemCategory category, CategoryPrices prices) {
  prices_.store(category, std::move(prices));
  if (!game_data_finished_) return;
  // Every entry is in place once the game data is: price the category's entries now, while
  // the later catalogs still arrive, rather than all of them at the end.
  CategoryFlags only{};
  only[static_cast<std::size_t>(category)] = true;
  price_collection(out_, prices_, only);
  priced_[static_cast<std::size_t>(category)] = true;
}

Collection CollectionBuilder::finish() {
  CategoryFlags unpriced;
  for (std::size_t i = 0; i < unpriced.size(); ++i) unpriced[i] = !priced_[i];
  price_collection(out_, prices_, unpriced);
  out_.value = compute_value(out_);

  std::unordered_set<std::int64_t> owned_champion_ids;
  for (const auto& item : items_) {
    if (item.category == ItemCategory::Champion && item.ownership_type == OwnershipType::Owned)
      owned_champion_ids.insert(item.item_id);
  }
  std::uint32_t owned_champions = 0;
  for (const auto& c : champion_list_) {
    if (c.id < 1 || c.id > 59999) continue;
    if (c.alias.size() >= 5 && c.alias.compare(0, 5, "Jade_") == 0) continue;
    const bool owned = owned_champion_ids.count(c.id) || owned_champion_ids.count(c.id + CHAMPION_ALT_ID_OFFSET);
    owned_champions += owned ? 1 : 0;
    out_.champions.push_back({low32(c.id), c.name, owned});
  }
  std::stable_sort(out_.champions.begin(), out_.champions.end(),
                   [](const Champion& a, const Champion& b) { return a.name < b.name; });
  if (!out_.champions.empty()) {
    const auto row = std::find_if(out_.summary.begin(), out_.summary.end(),
                                  [](const model::CategoryCount& r) { return r.category == ItemCategory::Champion; });
    if (row != out_.summary.end()) row->owned = owned_champions;
  }
  return std::move(out_);
}

}  // namespace lcu::collection

/*
 * Turns store catalog answers into per-category price maps and applies those prices to a
 * collection. Each catalog entry is read leniently; its usable prices become candidates, and the
 * candidate of the lowest currency ordinal becomes the entry's price. CategoryPrices sorts these
 * prices by id and keeps the last one given for each id. A PriceTable holds one optional map per
 * category. price_collection looks each entry up there, with skins falling back to rarity
 * estimates, and compute_value sums the owned entries' RP prices with saturating 32-bit adds,
 * keeping special skins in rows of their own.
 */
#include "lcu/collection/valuation.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "lcu/collection/text_case.hpp"
#include "lcu/json/parallel_reader.hpp"
#include "lcu/json/reader.hpp"

namespace lcu::collection {

namespace {

using pricing::Currency;
using pricing::Price;
using pricing::PriceSource;
using pricing::SpecialKind;

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

void saturating_add(std::uint32_t& total, std::uint32_t amount) {
  // The check avoids forming a sum that would wrap. For total 4000000000 and amount 4000000000,
  // the headroom is 294967295, so the amount exceeds it and the total becomes 4294967295.
  total = amount > kU32Max - total ? kU32Max : total + amount;
}

// A JSON integer of at least 0 that fits 32 bits. Larger costs are refused: cutting them to
// their low 32 bits would turn an absurd price into a plausible one.
std::optional<std::uint32_t> cost_amount(const json::LooseScalar& v) {
  const auto i = v.integer();  // an integer beyond 64 signed bits is beyond 32 bits as well
  // A fraction such as 5.5 or a text such as "5" gives no integer, so it is refused just like a
  // negative cost.
  if (!i || *i < 0 || *i > static_cast<std::int64_t>(kU32Max)) return std::nullopt;
  return static_cast<std::uint32_t>(*i);
}

struct Candidate {
  Currency currency;
  std::uint32_t amount;
};

void add_candidate(std::vector<Candidate>& out, Currency currency, std::optional<std::uint32_t> amount) {
  // A zero cost, an unknown currency or an unreadable amount adds no candidate, so such a price
  // can never win the currency choice over a real one.
  if (!amount || *amount == 0 || currency == Currency::Other) return;
  out.push_back({currency, *amount});
}

// The TFT categories listed here are priced but left out of the totals; every other category
// counts.
bool counts_as_cosmetic_value(model::ItemCategory c) {
  using model::ItemCategory;
  switch (c) {
    case ItemCategory::TftCompanion:
    case ItemCategory::TftMapSkin:
    case ItemCategory::TftDamageSkin:
    case ItemCategory::TftZoomSkin:
    case ItemCategory::TftPlaybook:
      return false;
    default:
      return true;
  }
}

void count_priced(pricing::TrovantaValue& v, const std::optional<Price>& price) {
  // Only RP prices add to the sums. A price in any essence, or no price at all, counts the item as
  // unpriced.
  if (!price || price->currency != Currency::Rp) {
    saturating_add(v.unpriced_items, 1);
    return;
  }
  saturating_add(v.priced_items, 1);
  saturating_add(v.rp_total, price->amount);
  // Each of the three sources named here adds to one sub-total alongside rp_total.
  switch (price->source) {
    case PriceSource::Shop:
      saturating_add(v.rp_shop, price->amount);
      break;
    case PriceSource::Catalog:
      saturating_add(v.rp_catalog, price->amount);
      break;
    case PriceSource::Estimate:
      saturating_add(v.rp_estimated, price->amount);
      break;
  }
}

}  // namespace

CategoryPrices::CategoryPrices(std::vector<Entry> entries) : entries_(std::move(entries)) {
  const auto by_id = [](const Entry& a, const Entry& b) { return a.first < b.first; };
  // Input that is already sorted skips the sort. The stable sort keeps equal ids in answer order,
  // which the pass below needs in order to keep the last one.
  if (!std::is_sorted(entries_.begin(), entries_.end(), by_id))
    std::stable_sort(entries_.begin(), entries_.end(), by_id);
  // The last of each id's run is the one given last.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // An entry is kept only when the next entry has another id. For ids 1, 1, 2 with prices 100,
    // 200, 300, the kept entries are (1, 200) and (2, 300).
    if (i + 1 < entries_.size() && entries_[i + 1].first == entries_[i].first) continue;
    entries_[kept++] = entries_[i];
  }
  entries_.resize(kept);
}

const Price* CategoryPrices::find(std::int64_t id) const {
  // The binary search relies on the constructor leaving the entries sorted by id, with one entry
  // per id.
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                   [](const Entry& e, std::int64_t v) { return e.first < v; });
  return it != entries_.end() && it->first == id ? &it->second : nullptr;
}

const Price& CategoryPrices::at(std::int64_t id) const {
  const Price* price = find(id);
  if (price == nullptr) throw std::out_of_range("no price for item " + std::to_string(id));
  return *price;
}

Price& CategoryPrices::operator[](std::int64_t id) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const Entry& e, std::int64_t v) { return e.first < v; });
  // Inserting at the lower bound keeps the vector sorted and free of duplicates; each insert
  // shifts every later entry.
  if (it == entries_.end() || it->first != id) it = entries_.insert(it, Entry{id, Price{}});
  return it->second;
}

void PriceTable::store(model::ItemCategory category, CategoryPrices prices) {
  by_category[static_cast<std::size_t>(category)] = std::move(prices);
}

Currency catalog_currency(std::string_view text) {
  // Exact words and short codes are tried before the substring rules. Among the substrings, mythic
  // is tried before blue and blue before orange, so "xblue" maps to BlueEssence.
  const std::string t = lower_ascii(text);
  if (t == "lol_mythic_essence") return Currency::MythicEssence;
  if (t == "lol_orange_essence") return Currency::OrangeEssence;
  if (t == "lol_blue_essence") return Currency::BlueEssence;
  if (t == "rp") return Currency::Rp;
  if (t == "ip" || t == "be") return Currency::BlueEssence;
  if (t == "me") return Currency::MythicEssence;
  if (t == "oe") return Currency::OrangeEssence;
  if (t.find("mythic") != std::string::npos) return Currency::MythicEssence;
  if (t.find("blue") != std::string::npos) return Currency::BlueEssence;
  if (t.find("orange") != std::string::npos) return Currency::OrangeEssence;
  return Currency::Other;
}

namespace {

// One price of a catalog entry. A price whose currency is not a text (or that does not read
// at all) gives no candidate, so it may as well be left out.
struct CatalogPrice {
  std::optional<std::string> currency;
  json::LooseScalar cost;  // any kind: cost_amount decides
};

constexpr auto json_record(json::For<CatalogPrice>) {
  using json::field;
  return json::record<CatalogPrice>("CatalogPrice", field("currency", &CatalogPrice::currency),
                                    field("cost", &CatalogPrice::cost));
}

// The members of a catalog entry that decide its price. An entry whose "itemId" is not a signed
// 64-bit integer gives no price, so it may as well not read; the other members are taken as
// sent as far as a rule looks at them (a boolean, an integer; anything else is treated like a
// missing member).
struct CatalogEntry {
  std::optional<std::int64_t> item_id;
  json::LooseScalar active;
  json::TolerantList<CatalogPrice, /*ObjectsOnly=*/true> prices;
  json::LooseScalar rp;
  json::LooseScalar ip;
};

constexpr auto json_record(json::For<CatalogEntry>) {
  using json::field;
  return json::record<CatalogEntry>("CatalogEntry", field("item_id", &CatalogEntry::item_id),
                                    field("active", &CatalogEntry::active), field("prices", &CatalogEntry::prices),
                                    field("rp", &CatalogEntry::rp), field("ip", &CatalogEntry::ip))
      .camel_case();
}

using CatalogEntries = json::TolerantList<CatalogEntry, /*ObjectsOnly=*/true>;

void add_entry(std::vector<CategoryPrices::Entry>& out, std::vector<Candidate>& candidates, const CatalogEntry& entry) {
  if (!entry.item_id) return;
  // Only a JSON false makes the source Catalog. True, null, a missing member or a text such as
  // "false" all give Shop.
  const PriceSource source = entry.active.boolean() == false ? PriceSource::Catalog : PriceSource::Shop;
  // One candidate buffer serves every entry of the answer, so it is emptied here before each
  // entry.
  candidates.clear();
  for (const auto& p : entry.prices.items) {
    if (p.currency) add_candidate(candidates, catalog_currency(*p.currency), cost_amount(p.cost));
  }
  // The flat "rp" and "ip" members come after the price list, so when a currency appears in both,
  // the listed price is found first and wins.
  add_candidate(candidates, Currency::Rp, cost_amount(entry.rp));
  add_candidate(candidates, Currency::BlueEssence, cost_amount(entry.ip));
  if (candidates.empty()) return;  // an earlier price for the id stays

  // The first candidate of the lowest currency ordinal (a stable minimum).
  const auto best = std::min_element(candidates.begin(), candidates.end(),
                                     [](const Candidate& a, const Candidate& b) { return a.currency < b.currency; });
  // Amount plays no part in the choice. As the tests show, RP 520 beats IP 450 and ME 9 beats OE
  // 7, so Rp ranks below BlueEssence and MythicEssence below OrangeEssence.
  out.emplace_back(*entry.item_id, Price{best->amount, best->currency, source});
}

CategoryPrices prices_of(const CatalogEntries& entries) {
  std::vector<CategoryPrices::Entry> out;
  // Each catalog entry yields at most one pair, so this bounds the output.
  out.reserve(entries.items.size());
  std::vector<Candidate> candidates;
  for (const auto& entry : entries.items) add_entry(out, candidates, entry);
  return CategoryPrices(std::move(out));
}

}  // namespace

CategoryPrices read_catalog_answer(const nlohmann::json& answer) {
  auto entries = json::read_value<CatalogEntries>(answer);
  // An answer that does not read as a list gives an empty map rather than nothing, so the category
  // still counts as having answered.
  return entries ? prices_of(*entries) : CategoryPrices{};
}

namespace {

struct KeepEntry {
  // Hands each decoded entry on unchanged; both list readers take this as their per-entry step.
  CatalogEntry operator()(CatalogEntry&& entry) const { return std::move(entry); }
};

// Only a text that does not parse fails here: odd entries and prices are left out one by one.
std::optional<CategoryPrices> prices_of_read(Result<std::vector<CatalogEntry>, json::JsonError> entries) {
  // Only a failure of the whole text gives nothing. An empty list, or one whose entries all drop
  // out, still gives a map.
  if (!entries) return std::nullopt;
  return prices_of(CatalogEntries{std::move(*entries)});
}

}  // namespace

std::optional<CategoryPrices> read_catalog_text(json::Text text) {
  return prices_of_read(json::read_in_parallel<CatalogEntry, /*ObjectsOnly=*/true>(text, KeepEntry{}));
}

struct CatalogReadWhileArriving::Reading {
  // Kept behind the class's unique_ptr, so the list reader's type stays out of the header.
  json::ListReadWhileArriving<CatalogEntry, /*ObjectsOnly=*/true, KeepEntry> entries{KeepEntry{}};
};

CatalogReadWhileArriving::CatalogReadWhileArriving() : reading_(std::make_unique<Reading>()) {}
CatalogReadWhileArriving::~CatalogReadWhileArriving() = default;

// The request feeds received bytes to this watcher, so reading can start before the whole body has
// arrived.
BodyWatcher& CatalogReadWhileArriving::watcher() { return reading_->entries.watcher(); }

void CatalogReadWhileArriving::give_up() { reading_->entries.give_up(); }

std::optional<CategoryPrices> CatalogReadWhileArriving::finish(json::Text text) {
  return prices_of_read(reading_->entries.finish(text));
}

std::optional<Price> lookup_price(const PriceTable& table, model::ItemCategory category, std::int64_t item_id) {
  const auto& prices = table.by_category[static_cast<std::size_t>(category)];
  // A category that never answered has no stored map and gives no price, as does an id that the
  // map lacks.
  if (!prices) return std::nullopt;
  const Price* price = prices->find(item_id);
  if (price == nullptr) return std::nullopt;
  return *price;
}

std::optional<Price> estimate_skin_price(std::string_view rarity, bool is_chroma) {
  std::uint32_t amount = 0;
  // A chroma is tested first, so its rarity never changes the estimate.
  if (is_chroma)
    amount = 290;
  else if (rarity == "rare")
    amount = 975;
  else if (rarity == "epic")
    amount = 1350;
  else if (rarity == "legendary")
    amount = 1820;
  else if (rarity == "ultimate")
    amount = 3250;
  else if (rarity == "noRarity")
    amount = 975;
  else
    return std::nullopt;
  // Every estimate is in RP and marked Estimate, so compute_value adds it to rp_estimated.
  return Price{amount, Currency::Rp, PriceSource::Estimate};
}

std::optional<SpecialKind> classify_special_skin(std::string_view rarity, std::string_view name) {
  // The name is checked before the rarity, so "PRESTIGE Ahri" of rarity mythic is Prestige.
  // Rarities are compared exactly and are case-sensitive.
  if (contains_lower_ascii(name, "prestige")) return SpecialKind::Prestige;
  if (rarity == "mythic") return SpecialKind::Mythic;
  if (rarity == "exalted") return SpecialKind::Exalted;
  if (rarity == "transcendent") return SpecialKind::Transcendent;
  return std::nullopt;
}

std::optional<Price> price_skin(const OwnedSkin& skin, const PriceTable& table) {
  if (auto p = lookup_price(table, model::ItemCategory::ChampionSkin, skin.skin_id)) return p;
  // A catalog price wins even for extras, special skins and Classic ids. Without one, those get no
  // price rather than an estimate; id 59999999 itself is still estimated.
  if (skin.skin_id > kLargestEstimatedSkinId || skin.special || skin.extra) return std::nullopt;
  return estimate_skin_price(skin.rarity, skin.is_chroma);
}

void price_collection(Collection& collection, const PriceTable& table) {
  CategoryFlags all;
  // With every flag set, each category of the collection is priced.
  all.fill(true);
  price_collection(collection, table, all);
}

void price_collection(Collection& collection, const PriceTable& table, const CategoryFlags& categories) {
  const auto flagged = [&categories](model::ItemCategory c) { return categories[static_cast<std::size_t>(c)]; };
  if (flagged(model::ItemCategory::ChampionSkin)) {
    // Each skin's price is overwritten, owned or not, and becomes none when neither the catalog
    // nor an estimate applies.
    for (auto& skin : collection.skins) skin.price = price_skin(skin, table);
  }
  if (flagged(model::ItemCategory::SummonerIcon)) {
    for (auto& icon : collection.icons)
      icon.price = lookup_price(table, model::ItemCategory::SummonerIcon, icon.icon_id);
  }
  for (auto& c : collection.cosmetics) {
    // Each cosmetic is looked up under its own category, so one loop covers several catalog types.
    if (flagged(c.category)) c.price = lookup_price(table, c.category, c.item_id);
  }
}

pricing::TrovantaValue compute_value(const Collection& collection) {
  pricing::TrovantaValue v;
  for (const auto& skin : collection.skins) {
    // Unowned skins and extras are skipped entirely, special or not.
    if (!skin.owned || skin.extra) continue;
    if (!skin.special) {
      count_priced(v, skin.price);
      continue;
    }
    // Special skins never reach the RP sums. Each adds 1 to its kind's row, and only a
    // MythicEssence price adds to that row's essence, so a Prestige skin's RP 500 is ignored.
    auto row = std::find_if(v.special.begin(), v.special.end(),
                            [&](const pricing::SpecialValue& r) { return r.kind == *skin.special; });
    // A kind's row is made with count 0 and essence 0 the first time it is seen, then incremented
    // like the others.
    if (row == v.special.end()) row = v.special.insert(v.special.end(), {*skin.special, 0, 0});
    saturating_add(row->count, 1);
    if (skin.price && skin.price->currency == Currency::MythicEssence)
      saturating_add(row->mythic_essence, skin.price->amount);
  }
  for (const auto& icon : collection.icons) {
    if (icon.owned) count_priced(v, icon.price);
  }
  for (const auto& c : collection.cosmetics) {
    // TFT categories are skipped here even when owned and priced, so they count as neither priced
    // nor unpriced.
    if (c.owned && counts_as_cosmetic_value(c.category)) count_priced(v, c.price);
  }
  // Rows are created in the order skins are seen. Sorting by kind makes the result independent of
  // skin order: Prestige, Mythic, then Transcendent in the tests.
  std::stable_sort(v.special.begin(), v.special.end(),
                   [](const pricing::SpecialValue& a, const pricing::SpecialValue& b) { return a.kind < b.kind; });
  return v;
}

}  // namespace lcu::collection

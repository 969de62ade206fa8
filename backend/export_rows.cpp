/*
 * Flattens a collection into export rows: each owned champion, skin or chroma, icon and game
 * cosmetic becomes one row. Champion purchase dates are looked up in the separate champion
 * inventory list, and prices are copied when present. The rows are then stably sorted by category,
 * name bytes and id.
 */
#include "backend/export_rows.hpp"

#include <algorithm>
#include <utility>

#include "lcu/collection/collection_builder.hpp"

namespace lt::backend {

namespace {

using lcu::model::InventoryItem;
using lcu::model::ItemCategory;
using lcu::model::OwnershipType;

// Without a price, price, currency and source all stay empty together.
void set_price(ExportRow& row, const std::optional<lcu::pricing::Price>& price) {
  if (!price) return;
  row.price = price->amount;
  row.currency = price->currency;
  row.price_source = price->source;
}

// The purchase date of the item that makes a champion owned: the first owned Champion item of
// its id or its alternative id.
std::optional<std::string> champion_purchase_date(std::span<const InventoryItem> champion_items, std::int64_t id) {
  for (const InventoryItem& item : champion_items) {
    if (item.category != ItemCategory::Champion || item.ownership_type != OwnershipType::Owned) continue;
    // A champion matches on its id or its id plus the offset; the first owned match wins, and
    // later ones are ignored.
    if (item.item_id == id || item.item_id == id + lcu::collection::CHAMPION_ALT_ID_OFFSET) return item.purchase_date;
  }
  // With no owned match, the row has no purchase date.
  return std::nullopt;
}

}  // namespace

std::vector<ExportRow> build_export_rows(const lcu::collection::Collection& collection,
                                         std::span<const InventoryItem> champion_items) {
  std::vector<ExportRow> rows;
  // An upper bound only; unowned entries are skipped below.
  rows.reserve(collection.champions.size() + collection.skins.size() + collection.icons.size() +
               collection.cosmetics.size());
  for (const auto& champion : collection.champions) {
    if (!champion.owned) continue;
    ExportRow row;
    row.category = ItemCategory::Champion;
    row.item_id = champion.champion_id;
    row.name = champion.name;
    row.purchase_date = champion_purchase_date(champion_items, champion.champion_id);
    rows.push_back(std::move(row));
  }
  for (const auto& skin : collection.skins) {
    if (!skin.owned) continue;
    ExportRow row;
    row.category = skin.is_chroma ? ItemCategory::ChampionSkinChroma : ItemCategory::ChampionSkin;
    row.item_id = skin.skin_id;
    row.name = skin.name;
    // A linear search per skin; a skin whose champion is not in the list gets no champion cell.
    const auto champion = std::find_if(collection.champions.begin(), collection.champions.end(),
                                       [&](const auto& c) { return c.champion_id == skin.champion_id; });
    if (champion != collection.champions.end()) row.champion = champion->name;
    // An empty skin rarity becomes absent; cosmetics copy theirs unchanged.
    if (!skin.rarity.empty()) row.rarity = skin.rarity;
    row.legacy = skin.is_legacy;
    row.purchase_date = skin.purchase_date;
    set_price(row, skin.price);
    rows.push_back(std::move(row));
  }
  for (const auto& icon : collection.icons) {
    if (!icon.owned) continue;
    ExportRow row;
    row.category = ItemCategory::SummonerIcon;
    row.item_id = icon.icon_id;
    row.name = icon.title;
    row.purchase_date = icon.purchase_date;
    set_price(row, icon.price);
    rows.push_back(std::move(row));
  }
  for (const auto& cosmetic : collection.cosmetics) {
    // The export covers League of Legends items only.
    if (!cosmetic.owned || lcu::model::game_of(cosmetic.category) != lcu::model::Game::Lol) continue;
    ExportRow row;
    row.category = cosmetic.category;
    row.item_id = cosmetic.item_id;
    row.name = cosmetic.name;
    row.rarity = cosmetic.rarity;
    row.purchase_date = cosmetic.purchase_date;
    set_price(row, cosmetic.price);
    rows.push_back(std::move(row));
  }
  // Rows are ordered by category enum value, then by the name's raw bytes, then by id. So "Zed"
  // sorts before "amumu", and two rows named "X" with ids 5 and 3 come out as 3 then 5.
  std::stable_sort(rows.begin(), rows.end(), [](const ExportRow& a, const ExportRow& b) {
    if (a.category != b.category) return a.category < b.category;
    if (const int order = a.name.compare(b.name); order != 0) return order < 0;  // byte order
    return a.item_id < b.item_id;
  });
  return rows;
}

}  // namespace lt::backend

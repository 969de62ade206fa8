#pragma once
// The export's rows: the player's owned League of Legends items, flattened from the collection
// into one list sorted by category order, then name bytes, then id. Both file forms are made
// from these rows.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lcu/collection/collection.hpp"
#include "lcu/collection/model.hpp"
#include "lcu/collection/pricing.hpp"
#include "lcu/json/record.hpp"

namespace lt::backend {

// One line of the export; the member order is the CSV column order and the JSON key order.
struct ExportRow {
  lcu::model::ItemCategory category = lcu::model::ItemCategory::Other;
  std::int64_t item_id = 0;
  std::string name;
  std::optional<std::string> champion;
  std::optional<std::string> rarity;
  bool legacy = false;
  std::optional<std::string> purchase_date;
  std::optional<std::uint32_t> price;
  std::optional<lcu::pricing::Currency> currency;
  std::optional<lcu::pricing::PriceSource> price_source;

  friend bool operator==(const ExportRow&, const ExportRow&) = default;
};

// The JSON file's form of a row: members in declared order, null for an absent value.
constexpr auto json_record(lcu::json::For<ExportRow>) {
  using lcu::json::field;
  using R = ExportRow;
  return lcu::json::record<ExportRow>("ExportRow", field("category", &R::category), field("item_id", &R::item_id),
                                      field("name", &R::name), field("champion", &R::champion),
                                      field("rarity", &R::rarity), field("legacy", &R::legacy),
                                      field("purchase_date", &R::purchase_date), field("price", &R::price),
                                      field("currency", &R::currency), field("price_source", &R::price_source))
      .camel_case();
}

// The rows of every owned champion, skin and chroma, summoner icon and other League of Legends
// cosmetic (TFT items are left out), sorted stably by category order, then name bytes, then id.
// A champion's purchase date comes from `champion_items`, the inventory's Champion items as the
// collection fetch hands them beside the collection: the first owned one whose id is the
// champion's id or that id + 60000 (the items that make the champion owned); absent when that
// item has no date or there is none.
std::vector<ExportRow> build_export_rows(const lcu::collection::Collection& collection,
                                         std::span<const lcu::model::InventoryItem> champion_items);

}  // namespace lt::backend

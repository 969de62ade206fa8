// Writing records through their tables (the generic writer: quoted wire names and enumeration
// codes worked out at compile time) against the same bytes written member by member by hand, the
// way each type used to be written. 20,000 inventory items is a large account's whole inventory.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lcu/collection/model.hpp"
#include "lcu/json/writer.hpp"
#include "lcu/json/record_writer.hpp"

namespace {

using lcu::model::InventoryItem;

std::vector<InventoryItem> inventory(std::size_t count) {
  std::vector<InventoryItem> items(count);
  const auto categories = lcu::model::all_item_categories();
  for (std::size_t i = 0; i < count; ++i) {
    InventoryItem& item = items[i];
    item.category = categories[i % categories.size()];
    item.game = lcu::model::game_of(item.category);
    item.inventory_type = std::string(lcu::json::wire_code(item.category));
    item.item_id = static_cast<std::int64_t>(1000 + i * 7);
    item.ownership_type = i % 5 == 0 ? lcu::model::OwnershipType::F2p : lcu::model::OwnershipType::Owned;
    if (i % 3 != 0) item.purchase_date = "2021-08-1" + std::to_string(i % 10) + "T10:20:30Z";
  }
  return items;
}

// The hand-written form: the same members, names and codes, looked up at run time.
void write_by_hand(lcu::json::JsonWriter& out, const std::vector<InventoryItem>& items) {
  out.begin_array();
  for (const InventoryItem& item : items) {
    out.begin_object()
        .member("category", lcu::json::wire_code(item.category))
        .member("game", lcu::json::wire_code(item.game))
        .member("inventoryType", item.inventory_type)
        .member("itemId", item.item_id)
        .member("ownershipType", lcu::json::wire_code(item.ownership_type))
        .member("purchaseDate", item.purchase_date)
        .end_object();
  }
  out.end_array();
}

void BM_InventoryThroughTable(benchmark::State& state) {
  const auto items = inventory(static_cast<std::size_t>(state.range(0)));
  {
    lcu::json::JsonWriter table;
    lcu::json::write_value(table, items);
    lcu::json::JsonWriter hand;
    write_by_hand(hand, items);
    if (table.text() != hand.text()) state.SkipWithError("the two writers disagree: the comparison is void");
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    lcu::json::JsonWriter out;
    lcu::json::write_value(out, items);
    bytes = out.text().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items.size()));
}
BENCHMARK(BM_InventoryThroughTable)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_InventoryByHand(benchmark::State& state) {
  const auto items = inventory(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    lcu::json::JsonWriter out;
    write_by_hand(out, items);
    bytes = out.text().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items.size()));
}
BENCHMARK(BM_InventoryByHand)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

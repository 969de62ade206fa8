// Localized names and the export: time per language download and map build, and per export
// rendering of a large collection.
//
//   names_export_bench [--benchmark_repetitions=5]
//
// BM_LocalizedNamesOverLoopback is one whole first call for German (15 requests over loopback
// TLS to the fake mirror serving the genuine documents, then the maps); BM_BuildNames is the map
// building alone from documents already in memory; the export cases flatten, sort and render a
// collection of the size of an account that owns everything.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "backend/export_csv.hpp"
#include "backend/export_json.hpp"
#include "backend/export_rows.hpp"
#include "backend/names.hpp"
#include "lcu/collection/cosmetics.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/util/file_write.hpp"
#include "testsupport/fake_mirror.hpp"

namespace {

using namespace lt::backend;
namespace fs = std::filesystem;

// Reads a capture from LT_TESTDATA_DIR/game-data as raw bytes and dereferences the parse result
// without a check, so every capture named below must exist and parse.
nlohmann::json load(const std::string& name) {
  std::ifstream in(fs::path(LT_TESTDATA_DIR) / "game-data" / name, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  return *lcu::json::parse_value(text);
}

// The fake mirror is started and filled once, outside the timed loop; everything inside the loop,
// including building the client, is timed.
void BM_LocalizedNamesOverLoopback(benchmark::State& state) {
  testsupport::FakeMirror mirror;
  testsupport::serve_game_data(mirror);
  std::size_t entries = 0;
  for (auto _ : state) {
    // A new client on every iteration starts with an empty cache, so each iteration makes all 15
    // requests and builds the maps instead of answering from the cache of the one before.
    auto client = *make_names_client(mirror.origin(), testsupport::FakeMirror::root_pem());
    auto names = lt::webview::run_blocking(localized_names(*client, Language::De));
    // A failed download marks the benchmark as skipped with the call's own error text.
    if (!names) state.SkipWithError(names.error().c_str());
    entries = names->skins.size() + names->icons.size() + names->champions.size() + names->cosmetics.size();
  }
  // The counter holds the sum of the four map sizes from the last iteration, a check that the
  // timed call really produced names.
  state.counters["names"] = static_cast<double>(entries);
}
BENCHMARK(BM_LocalizedNamesOverLoopback)->Unit(benchmark::kMillisecond);

// The documents are read once outside the loop; the timing covers only the map building, not file
// reading or JSON parsing.
void BM_BuildNames(benchmark::State& state) {
  NamesDocuments documents;
  documents.skins = load("skins.pt_BR.2023.json");
  documents.icons = load("summoner-icons.json");
  documents.champions = load("champion-summary.pt_BR.2023.json");
  documents.cosmetic_docs.emplace_back(lcu::model::ItemCategory::Emote, load("summoner-emotes.pt_BR.2023.json"));
  documents.cosmetic_docs.emplace_back(lcu::model::ItemCategory::WardSkin, load("ward-skins.pt_BR.2023.json"));
  for (auto _ : state) {
    // build_localized_names takes its documents by value and keeps them, so each iteration needs a
    // fresh copy; the copy is made with the timer paused.
    state.PauseTiming();
    NamesDocuments copy = documents;
    state.ResumeTiming();
    auto names = build_localized_names(Language::De, std::move(copy));
    // Keeps the built maps alive to the optimizer, so the call is not dropped as having no effect.
    benchmark::DoNotOptimize(names);
  }
}
BENCHMARK(BM_BuildNames)->Unit(benchmark::kMillisecond);

// About what the maxed account holds: every champion, skin, chroma, icon and cosmetic.
lcu::collection::Collection large_collection() {
  // 170 champions, 7000 skins, 5000 icons and 3000 cosmetics, all owned.
  lcu::collection::Collection c;
  for (std::uint32_t id = 1; id <= 170; ++id) c.champions.push_back({id, "Champion " + std::to_string(id), true});
  for (std::uint32_t i = 0; i < 7000; ++i) {
    lcu::collection::OwnedSkin s;
    s.skin_id = 1000 + i;
    s.champion_id = 1 + i % 170;
    // 7919 is prime and does not divide 7000, so i * 7919 % 7000 runs through every value 0..6999
    // once in a scrambled order (i = 1 gives 919), giving the sort real work; each name also holds
    // a quote and a semicolon, characters a CSV writer has to treat specially.
    s.name = "Skin \"" + std::to_string(i * 7919 % 7000) + "\"; line";
    // Every third skin (i = 0, 3, 6, ...) has an empty rarity, and every odd i is a chroma.
    s.rarity = i % 3 ? "epic" : "";
    s.is_chroma = i % 2;
    s.owned = true;
    s.purchase_date = "2020-01-01T00:00:00Z";
    s.price = lcu::pricing::Price{1350, lcu::pricing::Currency::Rp, lcu::pricing::PriceSource::Catalog};
    c.skins.push_back(std::move(s));
  }
  for (std::uint32_t i = 0; i < 5000; ++i)
    c.icons.push_back({i, "Icon " + std::to_string(i), "2021-01-01T00:00:00Z", true, {}});
  for (std::int64_t i = 0; i < 3000; ++i) {
    lcu::collection::Cosmetic m;
    // Cycles through 16 consecutive category values starting at 5; for example, i = 17 gives 5 + 1
    // = 6.
    m.category = static_cast<lcu::model::ItemCategory>(5 + i % 16);
    m.item_id = i;
    // The leading "=" is a character that spreadsheet programs read as the start of a formula.
    m.name = "=Cosmetic " + std::to_string(i);
    m.owned = true;
    c.cosmetics.push_back(std::move(m));
  }
  return c;
}

void BM_ExportCsv(benchmark::State& state) {
  const auto collection = large_collection();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The rows are rebuilt on every iteration, so the time covers flattening and sorting as well
    // as rendering.
    const auto rows = build_export_rows(collection, {});
    const std::string csv = render_csv(rows);
    bytes = csv.size();
    benchmark::DoNotOptimize(csv.data());
  }
  // The size of the last rendering, so runs can be compared by output size.
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

void BM_ExportJson(benchmark::State& state) {
  const auto collection = large_collection();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The fixed stamp and version texts keep the rendered size the same from run to run.
    ExportDocument document{"2024-05-01T12:34:56Z", "0.5.2", "14.9", collection.value,
                            build_export_rows(collection, {})};
    const std::string json = render_json(document);
    bytes = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportJson)->Unit(benchmark::kMillisecond);

void BM_WriteFile(benchmark::State& state) {
  // state.range(0) is the argument given at registration, so the content is that many 'x' bytes.
  const std::string content(static_cast<std::size_t>(state.range(0)), 'x');
  const fs::path target = fs::temp_directory_path() / "lt-names-export-bench.csv";
  for (auto _ : state) {
    // The same temporary file is overwritten on every iteration and removed once after the loop.
    if (!lcu::write_file(target, content)) state.SkipWithError("write failed");
  }
  fs::remove(target);
}
// 2 << 20 is 2,097,152 bytes, that is 2 MiB.
BENCHMARK(BM_WriteFile)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

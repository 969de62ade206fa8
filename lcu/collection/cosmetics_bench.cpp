// Reading the genuine cosmetic game-data files into cosmetics: time per file, to set against
// skins.json's reading per byte (skins_json_bench).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lcu/collection/cosmetics.hpp"
#include "testsupport/whole_file.hpp"

namespace {

// A genuine file in a buffer with the reader's spare bytes behind it, as the fetch fills one.
std::string read_file(const std::string& name) {
  auto bytes = testsupport::read_whole_file(std::string(LT_TESTDATA_DIR) + "/game-data/" + name);
  if (!bytes) {
    std::fprintf(stderr, "cannot read %s\n", name.c_str());
    std::abort();
  }
  std::string text;
  text.reserve(bytes->size() + lcu::json::kReadPadding);
  text.append(*bytes);
  return text;
}

struct BenchFile {
  lcu::model::ItemCategory category;
  const char* name;
};

constexpr BenchFile kFiles[] = {
    {lcu::model::ItemCategory::TftCompanion, "companions.json"},
    {lcu::model::ItemCategory::Emote, "summoner-emotes.pt_BR.2023.json"},
    {lcu::model::ItemCategory::WardSkin, "ward-skins.pt_BR.2023.json"},
    {lcu::model::ItemCategory::TftDamageSkin, "tftdamageskins.json"},
};

void BM_ReadCosmetics(benchmark::State& state) {
  const BenchFile& file = kFiles[state.range(0)];
  const std::string text = read_file(file.name);
  std::size_t count = 0;
  for (auto _ : state) {
    auto cosmetics = lcu::collection::read_cosmetics_text(file.category, lcu::json::Text(text));
    if (!cosmetics) {
      state.SkipWithError("the file did not read");
      return;
    }
    count = cosmetics->size();
    benchmark::DoNotOptimize(cosmetics);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["cosmetics"] = static_cast<double>(count);
  state.SetLabel(file.name);
}
BENCHMARK(BM_ReadCosmetics)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Reading the client's 5.4 MB skins.json into small records: the text route must stay close to
// nlohmann's bare SAX speed (the no-op handler is the floor).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "lcu/json/reader.hpp"

namespace {

struct BenchChroma {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> chroma_path;
  std::vector<std::string> colors;
};
// Maps JSON member names to members. Members the record does not name are read over, and on the
// fast route each one reaches the engine as a single read_over call, not as events.
constexpr auto json_record(lcu::json::For<BenchChroma>) {
  using lcu::json::field;
  return lcu::json::record<BenchChroma>("BenchChroma", field("id", &BenchChroma::id), field("name", &BenchChroma::name),
                                        field("chromaPath", &BenchChroma::chroma_path),
                                        field("colors", &BenchChroma::colors))
      .positional();
}

// Declared ahead because the types nest both ways: BenchSkin holds an optional BenchQuest, and
// BenchQuest holds a vector of BenchSkin, so a quest's tiers read as full skin records again.
struct BenchSkin;
struct BenchQuest {
  std::vector<BenchSkin> tiers;
};
struct BenchSkin {
  std::int64_t id = 0;
  std::string name;
  bool is_base = false;
  bool is_legacy = false;
  std::string rarity;
  std::optional<std::string> tile_path;
  std::optional<std::string> splash_path;
  std::optional<std::string> uncentered_splash_path;
  std::optional<std::string> load_screen_path;
  std::vector<BenchChroma> chromas;
  std::optional<BenchQuest> quest_skin_info;
};
constexpr auto json_record(lcu::json::For<BenchQuest>) {
  return lcu::json::record<BenchQuest>("BenchQuest", lcu::json::field("tiers", &BenchQuest::tiers)).positional();
}
constexpr auto json_record(lcu::json::For<BenchSkin>) {
  using lcu::json::field;
  return lcu::json::record<BenchSkin>("BenchSkin", field("id", &BenchSkin::id), field("name", &BenchSkin::name),
                                      field("isBase", &BenchSkin::is_base), field("isLegacy", &BenchSkin::is_legacy),
                                      field("rarity", &BenchSkin::rarity), field("tilePath", &BenchSkin::tile_path),
                                      field("splashPath", &BenchSkin::splash_path),
                                      field("uncenteredSplashPath", &BenchSkin::uncentered_splash_path),
                                      field("loadScreenPath", &BenchSkin::load_screen_path),
                                      field("chromas", &BenchSkin::chromas),
                                      field("questSkinInfo", &BenchSkin::quest_skin_info))
      .positional();
}

// The file is read once, at the first call, and shared by every benchmark. If the file is missing,
// the text is empty, so it does not read and BM_ReadSkinEntries skips with an error.
const std::string& skins_text() {
  static const std::string text = [] {
    std::ifstream in(LT_TESTDATA_DIR "/game-data/skins.pt_BR.2023.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return text;
}

// Accepts every event and keeps nothing, so a run costs only nlohmann's tokenizing. Returning
// false from parse_error stops sax_parse at the first syntax error.
struct NoOpSax {
  using json = nlohmann::json;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t) { return true; }
  bool number_unsigned(json::number_unsigned_t) { return true; }
  bool number_float(json::number_float_t, const json::string_t&) { return true; }
  bool string(json::string_t&) { return true; }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(json::string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

void BM_NoOpSax(benchmark::State& state) {
  const std::string& text = skins_text();
  for (auto _ : state) {
    NoOpSax sax;
    benchmark::DoNotOptimize(nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &sax));
  }
  // The byte count makes the report a throughput, comparable across the benchmarks that set it.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NoOpSax)->Unit(benchmark::kMillisecond);

// Hands each member of the top-level object to the callback as its key and a BenchSkin. A zero
// count counts as a failure too, so a text that reads but yields no skins is not timed as success.
void BM_ReadSkinEntries(benchmark::State& state) {
  const std::string& text = skins_text();
  for (auto _ : state) {
    std::size_t count = 0;
    auto result = lcu::json::read_object_entries<BenchSkin>(text, [&](std::string&& key, BenchSkin&& skin) {
      benchmark::DoNotOptimize(key);
      benchmark::DoNotOptimize(skin);
      ++count;
    });
    if (!result || count == 0) state.SkipWithError("skins.json did not read");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSkinEntries)->Unit(benchmark::kMillisecond);

// Builds the whole nlohmann tree through read<nlohmann::json>, which tries simdjson first and
// falls back to the reference reading.
void BM_ParseTree(benchmark::State& state) {
  const std::string& text = skins_text();
  for (auto _ : state) benchmark::DoNotOptimize(lcu::json::parse_value(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond);

// The tree is parsed once, outside the timed loop, so only the step from each already-parsed value
// to BenchSkin is measured. The dereference assumes the parse succeeded.
void BM_ValueRouteSkins(benchmark::State& state) {
  const auto tree = lcu::json::parse_value(skins_text());
  for (auto _ : state) {
    for (const auto& [key, value] : tree->items()) benchmark::DoNotOptimize(lcu::json::read_value<BenchSkin>(value));
  }
}
BENCHMARK(BM_ValueRouteSkins)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

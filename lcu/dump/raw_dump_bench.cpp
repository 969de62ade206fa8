// A whole raw dump of the typical account over loopback TLS against the fake League client,
// plain and anonymized, full and quick. Besides the time of one dump it reports what four
// requests at once could reach at best: the sum of the endpoints' own request times divided by
// four ("endpoints_div4_ms"), and the dump's time over that figure ("ratio"). The dump's time
// splits into the requests (until the last endpoint result came in, "requests_ms") and the
// processing and writing of the files after it.
//
// Run: build/<dir>/lcu/raw_dump_bench   (the fixtures are found next to the build tree)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "lcu/dump/raw_dump.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/temp_dir.hpp"

namespace {

std::filesystem::path typical_account() {
  // <build>/lcu/raw_dump_bench -> <build>/fixtures/typical
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "fixtures" / "typical";
}

void BM_RawDumpTypical(benchmark::State& state) {
  const bool anonymize = state.range(0) != 0;
  const bool quick = state.range(1) != 0;
  testsupport::FakeLeagueClientOptions options;
  options.fixtures = typical_account();
  testsupport::FakeLeagueClient server(options);
  const lcu::LcuClient client = testsupport::client_for_fake(server);
  lcu::TempDir home("lt-dump-bench");
  double endpoints_ms = 0;
  double wall_ms = 0;
  double requests_ms = 0;
  int run = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    auto last_result = started;
    auto dump = lcu::dump::raw_dump(
        client, lcu::dump::DumpOptions{home / std::to_string(run++), anonymize, quick, "0.5.2"},
        [&last_result](std::uint32_t, std::uint32_t) { last_result = std::chrono::steady_clock::now(); });
    wall_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    requests_ms += std::chrono::duration<double, std::milli>(last_result - started).count();
    if (!dump) {
      state.SkipWithError(lcu::fmt_lcu_error(dump.error()).c_str());
      return;
    }
    for (const auto& entry : dump->manifest.entries) endpoints_ms += static_cast<double>(entry.elapsed_ms);
    state.PauseTiming();
    std::filesystem::remove_all(dump->dir);
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["dump_ms"] = wall_ms / runs;
  state.counters["requests_ms"] = requests_ms / runs;
  state.counters["endpoints_div4_ms"] = endpoints_ms / runs / 4;
  state.counters["ratio"] = wall_ms / (endpoints_ms / 4);
}
BENCHMARK(BM_RawDumpTypical)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"anonymize", "quick"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

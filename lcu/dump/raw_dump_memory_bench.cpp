// The memory of a whole raw dump against a League client whose endpoints answer very large
// bodies. The fake League client runs as a program of its own (tools/fake_league_client), so
// what this process holds is the dump's alone: its peak resident memory (VmHWM, reset just
// before the dump) is reported as "peak_rss_mib", and the resident memory before the dump as
// "before_rss_mib". Arguments: how many endpoints answer a large body, and its size in MB
// (every other endpoint answers a small 404). Each answer is a JSON array of small objects,
// the kind of document the client's game data and catalogs are.
//
// Build: cmake --build build/test --target raw_dump_memory_bench fake-league-client
// Run:   build/test/lcu/raw_dump_memory_bench
//        (one dump per figure; it needs free memory of several times the answers in flight and
//        disk room for endpoints x MB)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "lcu/dump/endpoints.hpp"
#include "lcu/dump/raw_dump.hpp"
#include "testsupport/child_process.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kFakeProgram = fs::path(LT_BINARY_DIR) / "tools" / "fake_league_client" / "fake-league-client";
constexpr const char* kPassword = "memory-bench-token";

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS").
double status_mib(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return 0;
}

void reset_peak_rss() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
}

// A JSON array of small objects of about `bytes` bytes.
void write_large_answer(const fs::path& file, std::size_t bytes) {
  std::ofstream out(file, std::ios::binary);
  out << '[';
  std::size_t written = 1;
  for (std::uint64_t i = 0; written + 2 < bytes; ++i) {
    const std::string element = std::string(i == 0 ? "" : ",") + R"({"id":)" + std::to_string(i) + R"(,"name":"item-)" +
                                std::to_string(i) + R"(","owned":true,"tags":["a","b"],"price":{"rp":1350,"be":6300}})";
    out << element;
    written += element.size();
  }
  out << ']';
}

// The fake League client as a child process serving `fixtures`, its root written to
// `ca_file`; stopped on destruction.
class FakeProcess {
 public:
  FakeProcess(const fs::path& fixtures, const fs::path& ca_file)
      : child_(kFakeProgram, {"--fixtures", fixtures.string(), "--password", kPassword, "--write-ca", ca_file.string(),
                              "--no-lockfile"}) {
    const std::string line = child_.read_line();
    if (line.empty()) throw std::runtime_error("the fake League client did not start");
    port_ = static_cast<std::uint16_t>(std::stoul(line));
  }
  std::uint16_t port() const { return port_; }

 private:
  testsupport::ChildProcess child_;
  std::uint16_t port_ = 0;
};

void BM_RawDumpLargeAnswers(benchmark::State& state) {
  const auto large = static_cast<std::size_t>(state.range(0));
  const auto megabytes = static_cast<std::size_t>(state.range(1));
  lcu::TempDir home("lt-dump-memory");

  // The large endpoints: the first rows of the table that need no summoner, leaving the two
  // identity reads small.
  nlohmann::json index = nlohmann::json::object();
  index["/lol-summoner/v1/current-summoner"] = "summoner.json";
  index["/lol-login/v1/session"] = "session.json";
  home.write_file("fixtures/summoner.json", R"({"puuid":"p-1","summonerId":2847561,"accountId":2003847561})");
  home.write_file("fixtures/session.json", R"({"puuid":"p-1","summonerId":2847561,"accountId":2003847561})");
  write_large_answer(home / "fixtures" / "large.json", megabytes * 1000 * 1000);
  std::size_t chosen = 0;
  for (const auto& row : lcu::dump::build_dump_endpoints(false)) {
    if (chosen == large) break;
    if (row.path.find('{') != std::string::npos || index.contains(row.path)) continue;
    index[row.path] = "large.json";
    ++chosen;
  }
  home.write_file("fixtures/index.json", index.dump());

  FakeProcess fake(home / "fixtures", home / "ca.pem");
  lcu::LcuCredentials credentials;
  credentials.port = fake.port();
  credentials.password = kPassword;
  lcu::LcuClientOptions options = testsupport::test_client_options();
  std::ifstream ca(home / "ca.pem");
  options.root_pem.assign(std::istreambuf_iterator<char>(ca), {});
  auto client = lcu::build_lcu_client(credentials, options);
  if (!client) {
    state.SkipWithError(lcu::fmt_lcu_error(client.error()).c_str());
    return;
  }

  int run = 0;
  for (auto _ : state) {
    state.counters["before_rss_mib"] = status_mib("VmRSS");
    reset_peak_rss();
    auto dump = lcu::dump::raw_dump(
        *client, lcu::dump::DumpOptions{home / std::to_string(run++), false, false, "0.5.2"}, nullptr);
    state.counters["peak_rss_mib"] = status_mib("VmHWM");
    if (!dump) {
      state.SkipWithError(lcu::fmt_lcu_error(dump.error()).c_str());
      return;
    }
    std::uint64_t bytes = 0;
    for (const auto& entry : dump->manifest.entries) bytes += entry.bytes;
    state.counters["answers_mib"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.PauseTiming();
    fs::remove_all(dump->dir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RawDumpLargeAnswers)
    ->ArgsProduct({{10, 20}, {100}})
    ->ArgNames({"endpoints", "mb"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

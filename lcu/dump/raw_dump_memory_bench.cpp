// The memory of whole raw dumps against a League client whose endpoints answer very large
// bodies. The fake League client runs as a program of its own (tools/fake_league_client), so
// what this process holds is the dumps' alone: its peak resident memory (VmHWM, reset just
// before the dumps) is reported as "peak_rss_mib", and the resident memory before them as
// "before_rss_mib"; "dump_s" is the wall time of the run. Every answer is a JSON array of small
// objects, the kind of document the client's game data and catalogs are; every endpoint not
// named answers a small 404.
//
// - BM_RawDumpLargeAnswers/endpoints:N/mb:M: one dump, the first N rows of the table answer M
//   MB each (larger than the largest body read as JSON, so written as text).
// - BM_RawDumpOneJsonBody/tiny:T: one dump, one row answers a valid body just under the largest
//   body read as JSON (64 MiB), so it is read and written in the dump file form; its elements are
//   records of a few members (T 0) or objects of one small member (T 1).
// - BM_RawDumpsAtOnce/held:0: three dumps at once, one row of each answers that 64 MiB body
//   of tiny objects broken in its last byte (read as far as it goes, then written as text).
// - BM_RawDumpsAtOnce/held:1: three dumps at once; the row whose entry is written first answers
//   after 15 s, and the six rows after it (in id order) answer 250 MB each meanwhile.
//
// Build: cmake --build build/test --target raw_dump_memory_bench fake-league-client
// Run:   build/test/lcu/raw_dump_memory_bench [--benchmark_filter=...]
//        (one run per figure; it needs free memory of several times the answers in flight and
//        disk room for all the answers written)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
constexpr std::size_t kJsonLimit = std::size_t{64} * 1024 * 1024;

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

// The elements of a large answer: a record of a few members, or a tiny object of one member.
enum class Element { Record, Tiny };

// A JSON array of `element`s of at most `bytes` bytes (and no more than 120 bytes less); with
// `broken`, its closing bracket is a brace.
void write_large_answer(const fs::path& file, std::size_t bytes, Element element = Element::Record,
                        bool broken = false) {
  std::ofstream out(file, std::ios::binary);
  out << '[';
  std::size_t written = 1;
  for (std::uint64_t i = 0;; ++i) {
    const std::string separator = i == 0 ? "" : ",";
    const std::string text = element == Element::Tiny
                                 ? separator + R"({"i":)" + std::to_string(i % 10) + "}"
                                 : separator + R"({"id":)" + std::to_string(i) + R"(,"name":"item-)" +
                                       std::to_string(i) +
                                       R"(","owned":true,"tags":["a","b"],"price":{"rp":1350,"be":6300}})";
    if (written + text.size() + 1 > bytes) break;
    out << text;
    written += text.size();
  }
  out << (broken ? '}' : ']');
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

// A fake League client's fixtures: the two identity reads small, the rest as the scenario says.
class BenchClient {
 public:
  BenchClient() {
    index_["/lol-summoner/v1/current-summoner"] = "summoner.json";
    index_["/lol-login/v1/session"] = "session.json";
    home_.write_file("fixtures/summoner.json", R"({"puuid":"p-1","summonerId":2847561,"accountId":2003847561})");
    home_.write_file("fixtures/session.json", R"({"puuid":"p-1","summonerId":2847561,"accountId":2003847561})");
  }

  fs::path fixture(const std::string& name) const { return home_ / "fixtures" / name; }
  bool taken(const std::string& path) const { return index_.contains(path); }
  void serve(const std::string& path, nlohmann::json answer) { index_[path] = std::move(answer); }

  // Starts the fake with the fixtures served so far; false (and the benchmark skipped) when no
  // client can be made.
  bool start(benchmark::State& state) {
    home_.write_file("fixtures/index.json", index_.dump());
    fake_.emplace(home_ / "fixtures", home_ / "ca.pem");
    lcu::LcuCredentials credentials;
    credentials.port = fake_->port();
    credentials.password = kPassword;
    lcu::LcuClientOptions options = testsupport::test_client_options();
    std::ifstream ca(home_ / "ca.pem");
    options.root_pem.assign(std::istreambuf_iterator<char>(ca), {});
    auto client = lcu::build_lcu_client(credentials, options);
    if (!client) {
      state.SkipWithError(lcu::fmt_lcu_error(client.error()).c_str());
      return false;
    }
    client_.emplace(std::move(*client));
    return true;
  }

  // `dumps` dumps at once, each on a thread of its own; the figures go to `state`.
  void run(benchmark::State& state, int dumps) {
    std::vector<std::string> errors(static_cast<std::size_t>(dumps));
    std::uint64_t bytes = 0;
    state.counters["before_rss_mib"] = status_mib("VmRSS");
    reset_peak_rss();
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    std::vector<fs::path> dirs(static_cast<std::size_t>(dumps));
    std::mutex mutex;
    for (int i = 0; i < dumps; ++i) {
      threads.emplace_back([&, i] {
        auto dump = lcu::dump::raw_dump(
            *client_, lcu::dump::DumpOptions{home_ / ("dump-" + std::to_string(i)), false, false, "0.5.2"}, nullptr);
        std::lock_guard lock(mutex);
        if (!dump) {
          errors[static_cast<std::size_t>(i)] = lcu::fmt_lcu_error(dump.error());
          return;
        }
        dirs[static_cast<std::size_t>(i)] = dump->dir;
        for (const auto& entry : dump->manifest.entries) bytes += entry.bytes;
      });
    }
    for (auto& thread : threads) thread.join();
    state.counters["dump_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["peak_rss_mib"] = status_mib("VmHWM");
    state.counters["answers_mib"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.PauseTiming();
    for (const auto& dir : dirs) {
      if (!dir.empty()) fs::remove_all(dir);
    }
    state.ResumeTiming();
    for (const auto& error : errors) {
      if (!error.empty()) state.SkipWithError(error.c_str());
    }
  }

 private:
  lcu::TempDir home_{"lt-dump-memory"};
  nlohmann::json index_ = nlohmann::json::object();
  std::optional<FakeProcess> fake_;
  std::optional<lcu::LcuClient> client_;
};

// The rows of the table that need no summoner and are not identity reads, in table order.
std::vector<lcu::dump::DumpEndpoint> plain_rows(const BenchClient& fixtures) {
  std::vector<lcu::dump::DumpEndpoint> rows;
  for (auto& row : lcu::dump::build_dump_endpoints(false)) {
    if (row.path.find('{') == std::string::npos && !fixtures.taken(row.path)) rows.push_back(std::move(row));
  }
  return rows;
}

void BM_RawDumpLargeAnswers(benchmark::State& state) {
  const auto large = static_cast<std::size_t>(state.range(0));
  const auto megabytes = static_cast<std::size_t>(state.range(1));
  BenchClient fixtures;
  write_large_answer(fixtures.fixture("large.json"), megabytes * 1000 * 1000);
  const auto rows = plain_rows(fixtures);
  for (std::size_t i = 0; i < large && i < rows.size(); ++i) fixtures.serve(rows[i].path, "large.json");
  if (!fixtures.start(state)) return;
  for (auto _ : state) fixtures.run(state, 1);
}
BENCHMARK(BM_RawDumpLargeAnswers)
    ->ArgsProduct({{10, 20}, {100}})
    ->ArgNames({"endpoints", "mb"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RawDumpOneJsonBody(benchmark::State& state) {
  BenchClient fixtures;
  write_large_answer(fixtures.fixture("large.json"), kJsonLimit, static_cast<Element>(state.range(0)));
  fixtures.serve(plain_rows(fixtures).front().path, "large.json");
  if (!fixtures.start(state)) return;
  for (auto _ : state) fixtures.run(state, 1);
}
BENCHMARK(BM_RawDumpOneJsonBody)->Arg(0)->Arg(1)->ArgName("tiny")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawDumpsAtOnce(benchmark::State& state) {
  const bool held = state.range(0) != 0;
  BenchClient fixtures;
  auto rows = plain_rows(fixtures);
  if (held) {
    write_large_answer(fixtures.fixture("large.json"), 250 * 1000 * 1000);
    fixtures.fixture("small.json");
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    fixtures.serve(rows[0].path, nlohmann::json{{"status", 404}, {"delayMs", 15000}});
    for (std::size_t i = 1; i <= 6; ++i) fixtures.serve(rows[i].path, "large.json");
  } else {
    write_large_answer(fixtures.fixture("large.json"), kJsonLimit, Element::Tiny, true);
    fixtures.serve(rows.front().path, "large.json");
  }
  if (!fixtures.start(state)) return;
  for (auto _ : state) fixtures.run(state, 3);
}
BENCHMARK(BM_RawDumpsAtOnce)->Arg(0)->Arg(1)->ArgName("held")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

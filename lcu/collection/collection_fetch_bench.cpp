// The collection fetch of the maxed account (owns everything; the typical one for scale) over loopback TLS against the
// fake League client: the whole fetch, the same requests with nothing done with the answers, and the parse + build +
// valuation alone over recorded answers; and the fetch against the transfer in alternating pairs, for their ratio. Peak
// memory of one fetch is reported as counters, and so is the time to free the collection, which is not timed.
//
// Run: build/<dir>/lcu/collection_fetch_bench   (the fixtures are found next to the build tree)
//
// Peak memory is the C++ heap: every operator new/delete of the process is counted, so the peak
// of one fetch is exact and independent of how the allocator keeps freed pages.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <new>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lcu/collection/champion_inventory.hpp"
#include "lcu/collection/collection_builder.hpp"
#include "lcu/collection/collection_fetch.hpp"
#include "lcu/collection/inventory.hpp"
#include "lcu/collection/inventory_fetch.hpp"
#include "lcu/collection/valuation.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/util/reader_pool.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/test_pki.hpp"

namespace {
// Counting is switched on only around the one run that measures memory, so the timed runs do
// not pay for the shared counters.
std::atomic<bool> g_counting{false};
std::atomic<std::int64_t> g_heap_now{0};
std::atomic<std::int64_t> g_heap_peak{0};
std::atomic<std::int64_t> g_allocations{0};
}  // namespace

// The replaced operator new allocates with malloc, so free is the matching release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (!g_counting.load(std::memory_order_relaxed)) return p;
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto now = g_heap_now.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                   static_cast<std::int64_t>(malloc_usable_size(p));
  auto peak = g_heap_peak.load();
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  if (g_counting.load(std::memory_order_relaxed))
    g_heap_now.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace lcu;
using namespace lcu::collection;

std::filesystem::path fixture(const char* account) {
  // <build>/lcu/collection_fetch_bench -> <build>/fixtures/<account>
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "fixtures" / account;
}

struct Setup {
  std::unique_ptr<testsupport::FakeLeagueClient> server;
  std::unique_ptr<LcuClient> client;
  std::vector<std::string> targets;                          // what one fetch asks for, in order
  std::map<std::string, RawResponse, std::less<>> recorded;  // their answers

  explicit Setup(const char* account) {
    testsupport::FakeLeagueClientOptions options;
    options.fixtures = fixture(account);
    server = std::make_unique<testsupport::FakeLeagueClient>(options);
    LcuCredentials credentials;
    credentials.port = server->port();
    credentials.password = server->password();
    LcuClientOptions client_options;
    client_options.root_pem = testsupport::TestPki::shared().root.cert_pem();
    client = std::make_unique<LcuClient>(*build_lcu_client(credentials, client_options));
    if (!fetch_collection(*client)) throw std::runtime_error("the maxed account did not fetch");
    targets = server->request_targets();
    for (const auto& t : targets) recorded.emplace(t, *client->get(t));
  }
};

Setup& setup() {
  static Setup s("maxed");
  return s;
}

// Peak heap that one run of `f` adds on top of what the process already holds; the number of
// its allocations is left in g_allocations.
template <class F>
double peak_added_mib(F&& f) {
  // Memory freed during the run that was taken before it would count as negative: only the
  // run's own allocations are tracked, from zero.
  g_heap_now.store(0);
  g_heap_peak.store(0);
  g_allocations.store(0);
  g_counting.store(true);
  f();
  g_counting.store(false);
  const std::int64_t before = 0;
  return static_cast<double>(g_heap_peak.load() - before) / (1024.0 * 1024.0);
}

// CPU time of every thread of the process, in milliseconds.
double process_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// Returns once every reader thread has finished what it was given before.
void wait_for_idle_readers() {
  auto& pool = ReaderPool::shared();
  const auto all_started = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(pool.threads()));
  // One job per thread, each waiting until all have started: only idle threads start them.
  for (std::size_t i = 0; i < pool.threads(); ++i) pool.post(Job([all_started] { all_started->arrive_and_wait(); }));
  all_started->wait();
}

// Destroys a fetched collection with the clock stopped and answers how long that took (ms).
// The program frees it on a reader thread after answering (free_on_reader_thread), so nobody
// waits for it; freeing it here, in the timed loop, would add milliseconds no caller sees. The
// same goes for the builder's tables, which the fetch left to the reader threads to free: the
// next run starts with idle readers, as a player's fetch does.
double free_untimed(benchmark::State& state, Result<BuiltCollection, CollectionError> collection) {
  state.PauseTiming();
  const auto start = std::chrono::steady_clock::now();
  { const auto spent = std::move(collection); }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  wait_for_idle_readers();
  state.ResumeTiming();
  return took.count();
}

std::size_t total_bytes() {
  std::size_t n = 0;
  for (const auto& [t, r] : setup().recorded) n += r.body.size();
  return n;
}

void BM_FullFetch(benchmark::State& state) {
  auto& s = setup();
  const double cpu0 = process_cpu_ms();
  double free_ms = 0;
  for (auto _ : state) {
    auto c = fetch_collection(*s.client);
    benchmark::DoNotOptimize(c);
    free_ms += free_untimed(state, std::move(c));
  }
  state.counters["cpu_ms_all_threads"] = (process_cpu_ms() - cpu0) / static_cast<double>(state.iterations());
  state.counters["free_ms"] = free_ms / static_cast<double>(state.iterations());
  state.counters["peak_added_MiB"] = peak_added_mib([&] { benchmark::DoNotOptimize(fetch_collection(*s.client)); });
  state.counters["allocations"] = static_cast<double>(g_allocations.load());
  state.counters["requests"] = static_cast<double>(s.targets.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes()));
}

// The typical account, for scale: what most players wait for.
void BM_FullFetchTypical(benchmark::State& state) {
  static Setup s("typical");
  for (auto _ : state) {
    auto c = fetch_collection(*s.client);
    benchmark::DoNotOptimize(c);
  }
}

// The same documents with the same client, nothing done with them: the transfer alone.
void BM_TransferOnly(benchmark::State& state) {
  auto& s = setup();
  const double cpu0 = process_cpu_ms();
  for (auto _ : state) {
    for (const auto& t : s.targets) {
      auto r = s.client->get(t);
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["cpu_ms_all_threads"] = (process_cpu_ms() - cpu0) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes()));
}

// A body in a fresh buffer, as the client fills one: with room behind it for the reader.
std::string fresh_copy(std::string_view body) {
  std::string copy;
  copy.reserve(body.size() + json::kReadPadding);
  copy.append(body);
  return copy;
}

std::string fresh_body(const Setup& s, std::string_view path) {
  const auto it = s.recorded.find(path);
  if (it == s.recorded.end()) throw std::runtime_error("no recorded answer for " + std::string(path));
  return fresh_copy(it->second.body);
}

// The reads the next request waits for, whatever runs at the same time: the inventory's items
// (the bulk answer decides whether per-type requests follow) and the skin table (it decides
// whether the summoner and the champion inventory are asked for). In milliseconds, from recorded
// answers, each read after its answer is all in. (The fetch reads both while they arrive, so
// only what is left after the last byte counts there.)
double request_order_reads_ms(const Setup& s) {
  std::string inventory = fresh_body(s, inventory_bulk_path());
  std::string skins = fresh_body(s, "/lol-game-data/assets/v1/skins.json");
  const auto start = std::chrono::steady_clock::now();
  auto items = model::normalize_inventory_text(inventory);
  if (!items || items->empty()) throw std::runtime_error("the recorded inventory gives no items");
  auto table = parse_skins_json(json::Text(skins));
  auto builder = std::make_unique<SkinListBuilder>(std::move(*items),
                                                   table ? std::optional<SkinTable>(std::move(*table)) : std::nullopt);
  benchmark::DoNotOptimize(builder->needs_champion_inventory());
  // Freed here, after the clock: on a reader thread it would run into the next pair.
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The fetch and the bare transfer in pairs, in alternating order, so that a machine whose speed
// drifts over the seconds of a run (frequency, other load) slows both alike. The counters give
// the medians of each and the median of the pairs' ratios, which is the figure to quote.
//
// Both must start from the same state, or the ratio measures the state. A fetch right after a
// transfer starts with reader threads that idled through it, while a transfer right after a
// fetch starts with its threads busy; on the virtual machines we measure on, that alone put
// 4-8 ms on the fetch (and 50 ms of idleness before a transfer puts about as much on it). So
// the argument says how each timed step begins:
//   0:   right after an untimed run of its own kind, as one of many fetches (or transfers) in a
//        row: both warm;
//   n>0: after n ms in which no thread of the process works, as a player's fetch after the
//        client sat idle: both cold.
// The pair's time includes the untimed runs and the idle wait; only the counters are the figures.
//
// floor_ratio is what this fetch would reach if every other answer were read for free while
// the requests go on and the two answers the request order waits for were read only once they
// are all in: the pair's transfer plus those reads (request_order_reads_ms, measured in each
// pair). Reading those two while they arrive is what takes the fetch below it.
void BM_FetchAgainstTransfer(benchmark::State& state) {
  auto& s = setup();
  const std::chrono::milliseconds idle(state.range(0));
  std::vector<double> fetch_ms, transfer_ms, ratios, order_reads_ms, floor_ratios;
  auto ms_since = [](std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  auto fetch = [&] {
    const auto start = std::chrono::steady_clock::now();
    auto c = fetch_collection(*s.client);
    benchmark::DoNotOptimize(c);
    const double ms = ms_since(start);
    free_untimed(state, std::move(c));
    return ms;
  };
  auto transfer = [&] {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& t : s.targets) benchmark::DoNotOptimize(s.client->get(t));
    return ms_since(start);
  };
  auto timed = [&](auto& step) {
    if (idle.count() > 0) {
      std::this_thread::sleep_for(idle);
    } else {
      step();
    }
    return step();
  };
  bool fetch_first = false;
  for (auto _ : state) {
    fetch_first = !fetch_first;
    double f = 0, t = 0;
    if (fetch_first) {
      f = timed(fetch);
      t = timed(transfer);
    } else {
      t = timed(transfer);
      f = timed(fetch);
    }
    state.PauseTiming();
    const double reads = request_order_reads_ms(s);
    state.ResumeTiming();
    fetch_ms.push_back(f);
    transfer_ms.push_back(t);
    ratios.push_back(f / t);
    order_reads_ms.push_back(reads);
    floor_ratios.push_back((t + reads) / t);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  auto minimum = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
  state.counters["fetch_ms"] = median(fetch_ms);
  state.counters["fetch_min_ms"] = minimum(fetch_ms);
  state.counters["transfer_ms"] = median(transfer_ms);
  state.counters["transfer_min_ms"] = minimum(transfer_ms);
  state.counters["ratio"] = median(ratios);
  state.counters["order_reads_ms"] = median(order_reads_ms);
  state.counters["floor_ratio"] = median(floor_ratios);
}

// Reads the recorded answer of `path` with `read`, the clock running for the reading only (the
// fresh copy and the freeing are not timed); adds the answer's size to `bytes` and answers how
// many records the reading gave.
template <class Read>
std::size_t read_timed(benchmark::State& state, std::string_view path, std::size_t& bytes, Read read) {
  state.PauseTiming();
  std::string body = fresh_body(setup(), path);
  bytes += body.size();
  state.ResumeTiming();
  auto result = read(json::Text(body));
  const std::size_t records = result ? result->size() : 0;
  state.PauseTiming();
  { const auto spent = std::move(result); }
  state.ResumeTiming();
  return records;
}

// The bulk inventory alone, read after it is all in: the first answer the request order waits for.
void BM_ReadInventory(benchmark::State& state) {
  std::size_t items = 0, bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    items = read_timed(state, inventory_bulk_path(), bytes,
                       [](json::Text text) { return model::normalize_inventory_text(text); });
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The seven catalogs, one after another, each read after it is all in: the fetch's last answers,
// whose reading the result waits for.
void BM_ReadCatalogs(benchmark::State& state) {
  std::size_t prices = 0, bytes = 0;
  for (auto _ : state) {
    prices = 0;
    bytes = 0;
    for (const auto& row : CATALOG_TYPES) {
      prices += read_timed(state, "/lol-catalog/v1/items/" + std::string(row.type), bytes,
                           [](json::Text text) { return read_catalog_text(text); });
    }
  }
  state.counters["prices"] = static_cast<double>(prices);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The champion inventory alone, read for the skins that explain the owned ids skins.json leaves
// unexplained: CPU the reader threads spend while the later requests go on.
void BM_ReadChampionInventory(benchmark::State& state) {
  auto& s = setup();
  auto items = model::normalize_inventory_text(fresh_body(s, inventory_bulk_path()));
  if (!items) throw std::runtime_error("the recorded inventory does not read");
  auto table = parse_skins_json(json::Text(fresh_body(s, "/lol-game-data/assets/v1/skins.json")));
  if (!table) throw std::runtime_error("the recorded skins.json does not read");
  const SkinListBuilder builder(std::move(*items), std::move(*table));
  std::string path;
  for (const auto& t : s.targets) {
    if (t.starts_with("/lol-champions/v1/inventories/")) path = t;
  }
  if (path.empty()) throw std::runtime_error("the fetch did not ask for the champion inventory");
  std::size_t skins = 0, bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    skins = read_timed(state, path, bytes, [&builder](json::Text text) {
      return read_champion_inventory_skins(text, builder.extra_skin_ids());
    });
  }
  state.counters["extras"] = static_cast<double>(builder.extra_skin_ids().size());
  state.counters["kept_skins"] = static_cast<double>(skins);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// Parse + build + valuation over the recorded answers: no network at all.
void BM_ParseBuildValue(benchmark::State& state) {
  auto& s = setup();
  const LocalApiGet replay = [&s](std::string_view path) -> Result<RawResponse, LcuError> {
    const auto it = s.recorded.find(path);
    if (it == s.recorded.end()) return RawResponse{404, "", {}};
    return RawResponse{it->second.status, fresh_copy(it->second.body), it->second.elapsed};
  };
  const double cpu0 = process_cpu_ms();
  double free_ms = 0;
  for (auto _ : state) {
    auto c = fetch_collection(replay);
    benchmark::DoNotOptimize(c);
    free_ms += free_untimed(state, std::move(c));
  }
  state.counters["cpu_ms_all_threads"] = (process_cpu_ms() - cpu0) / static_cast<double>(state.iterations());
  state.counters["free_ms"] = free_ms / static_cast<double>(state.iterations());
  state.counters["peak_added_MiB"] = peak_added_mib([&] { benchmark::DoNotOptimize(fetch_collection(replay)); });
  state.counters["allocations"] = static_cast<double>(g_allocations.load());
}

// The command's last step: the collection as compact JSON.
void BM_WriteJson(benchmark::State& state) {
  auto& s = setup();
  const Collection c = fetch_collection(*s.client)->collection;
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out;
    write_collection(c, out);
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["json_MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
  state.counters["skins"] = static_cast<double>(c.skins.size());
  state.counters["icons"] = static_cast<double>(c.icons.size());
  state.counters["cosmetics"] = static_cast<double>(c.cosmetics.size());
}

BENCHMARK(BM_FullFetch)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_FullFetchTypical)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_TransferOnly)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_FetchAgainstTransfer)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(6);
BENCHMARK(BM_ReadInventory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCatalogs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChampionInventory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBuildValue)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_WriteJson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

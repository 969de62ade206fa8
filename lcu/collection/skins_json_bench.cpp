// Reading skins.json straight into the skin table: time and peak heap per read.
//
//   skins_json_bench [--benchmark_repetitions=5]
//
// "pt_BR" is the genuine 3.75 MB document; "merged" joins the members of both genuine documents
// into one 5.4 MB object (repeated ids included), the size of a current client's file.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "lcu/collection/skin_table.hpp"

namespace {

// Counting costs time, so it is on only for one extra read after the timed ones.
std::atomic<bool> g_counting{false};
std::atomic<std::int64_t> g_heap_now{0};
std::atomic<std::int64_t> g_heap_peak{0};

void note_alloc(void* p) {
  if (p == nullptr || !g_counting.load(std::memory_order_relaxed)) return;
  const auto now = g_heap_now.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                   static_cast<std::int64_t>(malloc_usable_size(p));
  auto peak = g_heap_peak.load();
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
}

void note_free(void* p) {
  // Frees of blocks allocated before counting began make the level dip below its start;
  // the peak is measured relative to the start, so that only ever under-counts them.
  if (p != nullptr && g_counting.load(std::memory_order_relaxed))
    g_heap_now.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
}

std::string read_file(const std::string& name) {
  std::ifstream in(std::string(LT_TESTDATA_DIR) + "/game-data/" + name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", name.c_str());
    std::abort();
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The members of a top-level object, without its braces.
std::string inner_members(const std::string& object) {
  const auto open = object.find('{');
  const auto close = object.rfind('}');
  return object.substr(open + 1, close - open - 1);
}

const std::string& document(int which) {
  static const std::string pt_br = read_file("skins.pt_BR.2023.json");
  static const std::string merged =
      "{" + inner_members(pt_br) + "," + inner_members(read_file("skins.zh_CN.2020-11.json")) + "}";
  return which == 0 ? pt_br : merged;
}

void BM_ParseSkinsJson(benchmark::State& state) {
  const std::string& text = document(static_cast<int>(state.range(0)));
  std::size_t skins = 0;
  for (auto _ : state) {
    auto table = lcu::collection::parse_skins_json(text);
    if (!table) {
      state.SkipWithError(table.error().message.c_str());
      return;
    }
    skins = table->size();
    benchmark::DoNotOptimize(table);
  }

  // Peak heap of one read, the finished table included.
  g_heap_now.store(0);
  g_heap_peak.store(0);
  g_counting.store(true);
  {
    auto table = lcu::collection::parse_skins_json(text);
    benchmark::DoNotOptimize(table);
  }
  g_counting.store(false);
  const std::int64_t peak = g_heap_peak.load();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["doc_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["skins"] = static_cast<double>(skins);
  state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.SetLabel(state.range(0) == 0 ? "pt_BR" : "merged");
}
BENCHMARK(BM_ParseSkinsJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Counting replacements of the global allocation functions. GCC sees malloc/free pairs
// through the replaced operators and would warn about a mismatch that is none.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  note_alloc(p);
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  note_free(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

BENCHMARK_MAIN();

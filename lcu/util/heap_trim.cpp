#include "lcu/util/heap_trim.hpp"

#include <malloc.h>

#include <cstdlib>
#include <mutex>

namespace lcu {

namespace {

constexpr int kMappedBlock = 16 << 20;
constexpr int kTrimAbove = 32 << 20;
// A free of at least 64 KiB is what has glibc look at the top of the block's arena; this one is
// taken from the calling thread's arena (it is far below the mapped size).
constexpr std::size_t kTrimmingFree = std::size_t{96} << 10;

// The trim threshold is one for the whole process: one lowering at a time.
std::mutex& threshold_mutex() {
  static std::mutex* const m = new std::mutex;
  return *m;
}

}  // namespace

void fix_heap_thresholds() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, kMappedBlock);
    mallopt(M_TRIM_THRESHOLD, kTrimAbove);
  });
}

void release_heap_tops(const std::function<void()>& release) {
  fix_heap_thresholds();
  {
    std::lock_guard lock(threshold_mutex());
    mallopt(M_TRIM_THRESHOLD, 0);
    release();
    mallopt(M_TRIM_THRESHOLD, kTrimAbove);
  }
  malloc_trim(0);
}

void trim_thread_heap() {
  release_heap_tops([] {
    void* block = std::malloc(kTrimmingFree);
    // Not a pair the compiler may leave out: the free is the point.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
  });
}

}  // namespace lcu

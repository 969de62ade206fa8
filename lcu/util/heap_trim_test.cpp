#include "lcu/util/heap_trim.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace lcu {
namespace {

// Bytes of the arenas' heaps taken from the system, their free tops included.
std::size_t heap_bytes() { return mallinfo2().arena; }

constexpr std::size_t kLeft = std::size_t{24} << 20;

// Takes `bytes` in small blocks on the calling thread and frees them again: what the records of
// an answer leave at the top of the arena of the thread that read them.
void leave_freed_top(std::size_t bytes) {
  std::vector<void*> blocks;
  blocks.reserve(bytes / 1000);
  for (std::size_t taken = 0; taken < bytes; taken += 1000) {
    blocks.push_back(std::malloc(1000));
    std::memset(blocks.back(), 1, 1000);
  }
  for (void* b : blocks) std::free(b);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "the sanitizer's allocator keeps its own books"
#else
#define SKIP_UNDER_SANITIZER() (void)0
#endif

TEST(HeapTrim, AThreadGivesBackTheFreedTopOfItsArena) {
  SKIP_UNDER_SANITIZER();
  fix_heap_thresholds();
  std::size_t before = 0, after = 0;
  std::thread([&] {
    leave_freed_top(kLeft);
    before = heap_bytes();
    trim_thread_heap();
    after = heap_bytes();
  }).join();
  EXPECT_GE(before, after + kLeft * 2 / 3) << before << " " << after;
}

// The readers' parsers are freed by the main thread, into the arenas of the threads that read.
TEST(HeapTrim, AFreeFromAnotherThreadGivesBackTheTopOfTheArenaItReaches) {
  SKIP_UNDER_SANITIZER();
  fix_heap_thresholds();
  void* buffer = nullptr;
  std::thread([&] {
    buffer = std::malloc(kLeft / 2);
    std::memset(buffer, 1, kLeft / 2);
    leave_freed_top(kLeft / 2);  // above the buffer
  }).join();
  const std::size_t before = heap_bytes();
  release_heap_tops([&] { std::free(buffer); });
  EXPECT_GE(before, heap_bytes() + kLeft * 2 / 3) << before;
}

}  // namespace
}  // namespace lcu

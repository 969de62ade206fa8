/*
 * Drives glibc's per-thread arena for the give-back tests: one large block raises the trim
 * threshold, small blocks fill the arena and are freed, and a poll waits for the arena to shrink.
 */
#include "testsupport/arena_give_back.hpp"

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace testsupport {

void raise_arena_trim_threshold() {
  void* large = std::malloc(std::size_t{20} << 20);
  // Keeps the compiler from dropping the malloc and free pair as unused.
  asm volatile("" : : "r"(large) : "memory");
  std::free(large);
}

std::size_t take_and_free_small_blocks() {
  std::vector<void*> blocks;
  for (std::size_t taken = 0; taken < kArenaLeft; taken += 1000) {
    blocks.push_back(std::malloc(1000));
    std::memset(blocks.back(), 1, 1000);
  }
  for (void* b : blocks) std::free(b);
  return mallinfo2().arena;
}

bool arena_given_back(std::size_t before) {
  // The arena counts as given back once it is at least 16 MiB (two thirds of kArenaLeft) below
  // `before`.
  const auto given_back = [before] { return mallinfo2().arena + kArenaLeft * 2 / 3 <= before; };
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!given_back() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return given_back();
}

}  // namespace testsupport

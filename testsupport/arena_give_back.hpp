#pragma once
// The tests that a worker thread gives its freed memory back to the system: the same work on a
// reader of the reader pool and on a worker of the task pool.

#include <cstddef>

namespace testsupport {

// What a collection taken and dropped again leaves behind: bytes in small blocks, freed at the
// top of the arena of the thread that took them.
inline constexpr std::size_t kArenaLeft = std::size_t{24} << 20;

// As in the program after its first collection: glibc has seen a large block come and go and
// keeps up to twice its size free at the top of an arena from then on.
void raise_arena_trim_threshold();

// Takes kArenaLeft bytes in small blocks and frees them again; returns the arena's size right
// after, as glibc's mallinfo2 tells it. Run on the thread whose arena is tested.
std::size_t take_and_free_small_blocks();

// Whether the arena has been given back by two thirds of what was left below `before`, waiting
// as long as it takes; the two minutes only guard against a hang.
bool arena_given_back(std::size_t before);

}  // namespace testsupport

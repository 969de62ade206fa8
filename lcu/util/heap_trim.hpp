#pragma once
// Giving freed memory back to the system, the top of every thread's arena included.
//
// glibc's malloc gives each thread that allocates an arena of its own. Memory freed at the top of
// a thread's arena goes back only when a free leaves more than the trim threshold there, and that
// threshold follows the largest block freed so far (tens of MiB once a collection's answer has
// been written); malloc_trim gives back the free pages inside an arena, never its top. After a
// collection, the threads that fetched, read and built it so kept tens of MiB each for as long as
// the program sat idle. Here a free that reaches an arena's top gives it back whenever that is
// asked for, and a thread asks for its own once its work is done.
#include <chrono>
#include <functional>

namespace lcu {

// How long a worker thread (the readers, the task pool's workers) waits for more work before it
// gives back the top of its arena; only after it has done work since it last did.
inline constexpr std::chrono::seconds kIdleHeapTrim{1};

// Fixes glibc's thresholds at the values they reach after the first large answer, so that they
// no longer move with the blocks freed: blocks under 16 MiB come from the arenas (fresh mapped
// memory would be faulted in again for every answer), and the top of an arena goes back when it
// passes 32 MiB; below that, when a thread is done or release_heap_tops runs. Called by the
// functions below; the program calls it at start, before any other thread runs.
void fix_heap_thresholds();

// Runs `release`, whose frees give back the top of every arena they reach, and then every whole
// free page of every arena.
void release_heap_tops(const std::function<void()>& release);

// Gives back the free top of the calling thread's arena.
void trim_thread_heap();

}  // namespace lcu

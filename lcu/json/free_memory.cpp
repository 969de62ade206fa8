#include "lcu/json/free_memory.hpp"

#include "lcu/json/reader.hpp"
#include "lcu/util/heap_trim.hpp"

namespace lcu {

void release_free_memory() {
  // The parsers' buffers lie in the arenas of the threads that read with them, mostly at the top.
  release_heap_tops([] { json::release_idle_parsers(); });
}

}  // namespace lcu

#include "lcu/util/free_memory.hpp"

#include <malloc.h>

#include "lcu/json/reader.hpp"

namespace lcu {

void release_free_memory() {
  json::release_idle_parsers();  // first: their buffers are what malloc_trim then gives back
  malloc_trim(0);
}

}  // namespace lcu

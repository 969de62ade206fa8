#pragma once

namespace lcu {

// Hands memory the process keeps for reuse back to the system: the JSON readers' idle parsers
// and the free pages glibc keeps in its arenas (each thread that allocated has one). After a
// collection that is tens of MiB held for nothing until the next one. Takes a few milliseconds:
// for a quiet moment after large work, not for a hot path.
void release_free_memory();

}  // namespace lcu

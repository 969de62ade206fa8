#pragma once
// The raw diagnostic dump of the League client's local API: every endpoint of the dump table
// asked (at most four requests at once), every answer written into a new folder as it comes,
// then the merged inventory and the manifest.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "lcu/connection/client.hpp"
#include "lcu/connection/error.hpp"
#include "lcu/dump/endpoints.hpp"
#include "lcu/dump/manifest.hpp"
#include "lcu/util/result.hpp"

namespace lcu::dump {

struct DumpOptions {
  std::filesystem::path dir;  // the folder wanted; created by raw_dump (see create_dump_folder)
  bool anonymize = false;
  bool quick = false;        // leave out the heavy endpoints
  std::string tool_version;  // the program's version, for the manifest
};

// Called on the dump's own thread after each endpoint result, in the order the results come in:
// results collected so far, and endpoint tasks started.
using DumpProgressFn = std::function<void(std::uint32_t done, std::uint32_t total)>;

struct RawDump {
  std::filesystem::path dir;  // the folder the dump wrote
  DumpManifest manifest;
};

// Creates `wanted` and its missing parents. The folder itself is always new: when one of that
// name exists (two dumps within one second), "-2", "-3", ... is appended to the name, so two
// dumps never mix their files. Fails with the I/O kind.
Result<std::filesystem::path, LcuError> create_dump_folder(const std::filesystem::path& wanted);

// The threads that make the requests of all dumps, however many run at once (see raw_dump).
inline constexpr std::size_t kDumpRequestThreads = static_cast<std::size_t>(DUMP_FETCH_CONCURRENCY);
// How many results of one dump are held or awaited at most, counted from the first one not yet
// written: the bound on the bodies a dump keeps in memory.
inline constexpr std::size_t kDumpResultWindow = 2 * static_cast<std::size_t>(DUMP_FETCH_CONCURRENCY);

// What all dumps running in the process hold together, however many run at once. Besides the
// head of each dump (the request whose entry is written next, which is always asked, so every
// dump goes on), a dump asks a request only while the answers collected and not yet written, of
// all dumps, stay below `held_bytes` and fewer than `extra_requests` such requests of all dumps
// are in flight. So the answers held stay below held_bytes plus extra_requests answers, and
// those in flight are at most the request threads' kDumpRequestThreads. An answer larger than
// `large_body_bytes` is read and written while no other dump reads or writes one.
struct DumpMemoryLimits {
  std::size_t held_bytes;
  std::size_t extra_requests;
  std::size_t large_body_bytes;
};
inline constexpr DumpMemoryLimits kDumpMemoryLimits{
    std::size_t{64} * 1024 * 1024, static_cast<std::size_t>(DUMP_FETCH_CONCURRENCY) - 1, std::size_t{8} * 1024 * 1024};

// Other limits while it lives, for tests whose answers are small; made and dropped while no
// dump runs.
class ScopedDumpMemoryLimits {
 public:
  explicit ScopedDumpMemoryLimits(const DumpMemoryLimits& limits);
  ~ScopedDumpMemoryLimits();
  ScopedDumpMemoryLimits(const ScopedDumpMemoryLimits&) = delete;
  ScopedDumpMemoryLimits& operator=(const ScopedDumpMemoryLimits&) = delete;

 private:
  DumpMemoryLimits previous_;
};

// The whole dump: the folder, the two identity reads, then the endpoints in ascending id order.
// Their requests run on the process's kDumpRequestThreads request threads, shared by all dumps;
// one dump has at most DUMP_FETCH_CONCURRENCY requests in flight (each holds a permit from just
// before it is sent until its body is read) and at most kDumpResultWindow results unwritten, all
// dumps together no more than DumpMemoryLimits allow, and each result is written as soon as those
// before it are (its body then goes). Rows that need a
// missing summoner end at once without a request. Progress after each result, in the order the
// results come in. The merged inventory and the manifest come last. Fails with the I/O kind when
// the folder cannot be made or a file cannot be written, with the JSON kind when a value cannot
// be serialised; per-endpoint failures are only entries. After a failed write the remaining
// results are still collected (and the progress still runs to its end), but nothing more is
// written.
Result<RawDump, LcuError> raw_dump(const LcuClient& client, const DumpOptions& options, const DumpProgressFn& progress);

}  // namespace lcu::dump

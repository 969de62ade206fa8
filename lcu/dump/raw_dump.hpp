#pragma once
// The raw diagnostic dump of the League client's local API: every endpoint of the dump table
// asked (at most four requests at once), every answer written into a new folder, then the
// merged inventory and the manifest.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "lcu/connection/client.hpp"
#include "lcu/connection/error.hpp"
#include "lcu/dump/manifest.hpp"
#include "lcu/util/result.hpp"

namespace lcu::dump {

struct DumpOptions {
  std::filesystem::path dir;  // the folder wanted; created by raw_dump (see create_dump_folder)
  bool anonymize = false;
  bool quick = false;         // leave out the heavy endpoints
  std::string tool_version;   // the program's version, for the manifest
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

// The whole dump: the folder, the two identity reads, one task per endpoint (all started before
// the first result is awaited; a request holds one of DUMP_FETCH_CONCURRENCY permits from just
// before it is sent until its body is read; rows that need a missing summoner end at once
// without a permit), progress after each result, then the results in ascending id order into
// the folder's files. Fails with the I/O kind when the folder cannot be made or a file cannot be
// written, with the JSON kind when a value cannot be serialised; per-endpoint failures are
// only entries.
Result<RawDump, LcuError> raw_dump(const LcuClient& client, const DumpOptions& options,
                                   const DumpProgressFn& progress);

}  // namespace lcu::dump

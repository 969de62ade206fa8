#pragma once
// The `run_raw_dump` command: a diagnostic snapshot of the League client's local API into a new
// folder under "dumps" in the application's data, and the short summary the page shows.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "backend/app_types.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/dump/manifest.hpp"
#include "lcu/dump/raw_dump.hpp"
#include "lcu/util/result.hpp"

namespace lt::backend {

// The page's summary of a finished dump: the manifest's facts, the counts, and one row per
// entry in the manifest's order. Times and sizes beyond 32 bits show as 4294967295 (the manifest
// keeps them whole).
DumpResult build_dump_result(const std::filesystem::path& dir, const lcu::dump::DumpManifest& manifest);

struct RawDumpRequest {
  bool anonymize = false;
  bool quick = false;
};

// The command's body. `client` is the watcher's stored client, whatever the status (a dump also
// runs while nobody is logged in); without one it fails with the not-connected text. The folder
// is "dumps/YYYYMMDD-HHMMSS" under the application-data folder (whose failure text is passed on).
// Other failures are the dump error's text in the UI language of that moment.
lcu::Result<DumpResult, std::string> run_raw_dump(
    const std::optional<lcu::LcuClient>& client, const RawDumpRequest& request,
    const std::function<lcu::Result<std::filesystem::path, std::string>()>& app_data_dir,
    const lcu::dump::DumpProgressFn& progress);

}  // namespace lt::backend

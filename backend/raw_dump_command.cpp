/*
 * Turns a finished raw dump of the client's local API into the page's summary, and runs the dump
 * command. run_raw_dump checks the stored client, resolves the application-data folder, names a
 * stamped folder under "dumps", runs the dumper with the progress callback and converts the
 * manifest with build_dump_result.
 */
#include "backend/raw_dump_command.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "lcu/connection/watcher.hpp"
#include "lcu/util/file_write.hpp"

namespace lt::backend {
namespace {

// Clamps to the 32-bit range; 5,000,000,000 becomes 4294967295.
std::uint32_t saturate(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

DumpResult build_dump_result(const std::filesystem::path& dir, const lcu::dump::DumpManifest& manifest) {
  DumpResult result;
  result.dir = lcu::path_to_string(dir);
  result.anonymized = manifest.anonymized;
  result.game_version = manifest.game_version;
  if (manifest.tls_peer) result.tls_subject = manifest.tls_peer->subject;
  // Only the number of tokens found reaches the page, not the tokens themselves.
  result.jwt_found = saturate(manifest.jwt.size());
  result.inventory = manifest.inventory_summary;
  result.total = saturate(manifest.entries.size());
  result.entries.reserve(manifest.entries.size());
  for (const auto& entry : manifest.entries) {
    // ok_count counts entries marked ok, while total counts every entry.
    if (entry.ok) ++result.ok_count;
    result.entries.push_back(DumpEntryView{entry.id, entry.path, entry.status, entry.ok, saturate(entry.elapsed_ms),
                                           saturate(entry.bytes), entry.shape, entry.error});
  }
  return result;
}

lcu::Result<DumpResult, std::string> run_raw_dump(
    const std::optional<lcu::LcuClient>& client, const RawDumpRequest& request,
    const std::function<lcu::Result<std::filesystem::path, std::string>()>& app_data_dir,
    const lcu::dump::DumpProgressFn& progress) {
  // Checked first, so app_data_dir is not even called without a client.
  if (!client) return lcu::fail(lcu::not_connected_message());
  auto data = app_data_dir();
  if (!data) return lcu::fail(std::move(data.error()));
  // Each run gets a new stamped folder.
  const lcu::dump::DumpOptions options{*data / "dumps" / lcu::dump::format_dump_stamp(), request.anonymize,
                                       request.quick, std::string(kAppVersion)};
  auto dump = lcu::dump::raw_dump(*client, options, progress);
  // The dump error is turned into text by fmt_lcu_error at the time of the failure.
  if (!dump) return lcu::fail(lcu::fmt_lcu_error(dump.error()));
  return build_dump_result(dump->dir, dump->manifest);
}

}  // namespace lt::backend

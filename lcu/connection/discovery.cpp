/*
 * Finds the local API's port and password by scanning processes. A cheap listing picks client
 * processes by name, and a second pass reads only those processes' details. The UX processes'
 * command lines are tried first. Failing that, lockfiles are read in a fixed order: the manual
 * path, then files beside the executables, then the default paths. Each call lists processes and
 * reads candidate files afresh through the given ProcessTable.
 */
#include "lcu/connection/discovery.hpp"

#include <algorithm>
#include <system_error>

#include "lcu/connection/command_line.hpp"
#include "lcu/connection/lockfile.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu {
namespace fs = std::filesystem;

namespace {

// Only 'A' to 'Z' are folded (adding 32 gives the lower-case letter), so every other byte must
// match exactly. Strings of different length fail before any byte is compared.
bool equals_ascii_folded(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

bool is_ux_process_name(std::string_view name) noexcept {
  // The name is accepted with or without ".exe"; anything longer, such as a trailing space or
  // "LeagueClientUxRender.exe", fails on length.
  return equals_ascii_folded(name, "LeagueClientUx.exe") || equals_ascii_folded(name, "LeagueClientUx");
}

bool is_client_process_name(std::string_view name) noexcept {
  return equals_ascii_folded(name, "LeagueClient.exe") || equals_ascii_folded(name, "LeagueClient");
}

bool is_league_process_name(std::string_view name) noexcept {
  return is_ux_process_name(name) || is_client_process_name(name);
}

// Second, heavier pass over the pids the name filter kept. The output keeps the input order and
// drops pids whose details are gone. The name and every argument are made valid UTF-8 so that
// later name matching and flag parsing see valid text; exe is moved over unchanged.
std::vector<ProcessInfo> collect_process_infos(const lcu::ProcessTable& table, std::span<const std::uint32_t> pids) {
  std::vector<ProcessInfo> infos;
  infos.reserve(pids.size());
  for (const std::uint32_t pid : pids) {
    auto details = table.process_details(pid);
    if (!details) continue;  // ended since the light pass
    ProcessInfo info;
    info.name = utf8::repair(details->name);
    info.cmd.reserve(details->cmd.size());
    for (const std::string& argument : details->cmd) info.cmd.push_back(utf8::repair(argument));
    info.exe = std::move(details->exe);
    info.pid = pid;
    infos.push_back(std::move(info));
  }
  return infos;
}

std::optional<fs::path> lockfile_beside(const fs::path& exe) {
  fs::path folder = exe.parent_path();
  // At most kLockfileFolderDepth folders are probed. With depth 6 and exe /1/2/3/4/5/6/bin/x.exe
  // the walk checks bin, 6, 5, 4, 3 and 2, never 1. The error_code overload makes an unreadable
  // folder count as "no file" instead of throwing.
  for (int i = 0; i < kLockfileFolderDepth && !folder.empty(); ++i) {
    fs::path candidate = folder / "lockfile";
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
    fs::path parent = folder.parent_path();
    // The parent of a root is the root itself; without this check the loop would probe the same
    // folder repeatedly.
    if (parent == folder) break;  // the root
    folder = std::move(parent);
  }
  return std::nullopt;
}

std::vector<fs::path> lockfile_candidates(const std::optional<fs::path>& manual_path, std::span<const ProcessInfo> ux,
                                          std::span<const ProcessInfo> clients,
                                          std::span<const fs::path> default_paths) {
  std::vector<fs::path> candidates;
  // A linear search keeps the first occurrence and the insertion order. Paths compare element by
  // element, so "a//lockfile" counts as the same path as "a/lockfile".
  auto add = [&](const fs::path& path) {
    if (std::find(candidates.begin(), candidates.end(), path) == candidates.end()) {
      candidates.push_back(path);
    }
  };
  if (manual_path) add(*manual_path);
  // UX processes come first, so a lockfile beside a UX executable is tried before one beside a
  // client executable.
  for (const auto group : {ux, clients}) {
    for (const ProcessInfo& process : group) {
      if (!process.exe) continue;
      if (auto beside = lockfile_beside(*process.exe)) add(*beside);
    }
  }
  for (const fs::path& path : default_paths) add(path);
  return candidates;
}

Result<LcuCredentials, LcuError> discover_credentials(const lcu::ProcessTable& table,
                                                      const std::optional<fs::path>& manual_path) {
  std::vector<std::uint32_t> league_pids;
  for (const lcu::ProcessName& process : table.list_processes()) {
    // Names are repaired before matching, the same form collect_process_infos stores later; only
    // matching pids get the costlier details call.
    if (is_league_process_name(utf8::repair(process.name))) league_pids.push_back(process.pid);
  }
  // With no match the details pass is skipped entirely.
  const std::vector<ProcessInfo> infos =
      league_pids.empty() ? std::vector<ProcessInfo>{} : collect_process_infos(table, league_pids);

  std::vector<ProcessInfo> ux;
  std::vector<ProcessInfo> clients;
  for (const ProcessInfo& info : infos) {
    if (is_ux_process_name(info.name)) ux.push_back(info);
    if (is_client_process_name(info.name)) clients.push_back(info);
  }

  // The first UX process whose command line yields both port and token wins, and its own pid is
  // reported. Empty, unreadable command lines are skipped.
  for (const ProcessInfo& process : ux) {
    if (process.cmd.empty()) continue;
    if (auto found = credentials_from_command_line(process.cmd)) {
      return LcuCredentials{found->port, std::move(found->token),
                            CredentialSource{CredentialSource::ProcessCommandLine{}}, process.pid};
    }
  }

  // A lockfile is accepted only while some League process runs; without one no candidate can
  // succeed, so none is read.
  if (ux.empty() && clients.empty()) return fail(LcuError::NotRunning{});

  // The pids of all found processes go to windows_path_locations. There each default Windows path
  // may map to several local paths or to none.
  std::vector<std::uint32_t> pids;
  for (const auto group : {std::span<const ProcessInfo>(ux), std::span<const ProcessInfo>(clients)}) {
    for (const ProcessInfo& process : group) pids.push_back(process.pid);
  }
  std::vector<fs::path> default_paths;
  for (const std::string_view windows_path : kDefaultLockfilePaths) {
    for (fs::path& path : table.windows_path_locations(windows_path, pids)) {
      default_paths.push_back(std::move(path));
    }
  }

  // Candidates are tried in order, and an unreadable or malformed one only moves on to the next.
  // On success the pid comes from the lockfile, not from any scanned process, and the source
  // records the candidate as it was spelled.
  for (const fs::path& candidate : lockfile_candidates(manual_path, ux, clients, default_paths)) {
    const auto text = read_lockfile_text(candidate);
    if (!text) continue;
    auto lockfile = parse_lockfile(*text);
    if (!lockfile) continue;
    return LcuCredentials{lockfile->port, std::move(lockfile->password),
                          CredentialSource{CredentialSource::Lockfile{candidate.string()}}, lockfile->pid};
  }
  // Reached when every candidate failed to read or parse.
  return fail(LcuError::NotRunning{});
}

}  // namespace lcu

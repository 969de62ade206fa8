#pragma once
// Finding the running League client's local API: its port and password, from the client
// process's command line or else from its lockfile. One pass enumerates the processes afresh
// and reads every candidate file afresh; nothing is kept between passes.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/connection/connection_status.hpp"
#include "lcu/connection/error.hpp"
#include "lcu/connection/process_table.hpp"
#include "lcu/util/result.hpp"

namespace lcu {

struct LcuCredentials {
  std::uint16_t port = 0;
  std::string password;
  CredentialSource source;
  // The client process's id on the command-line route, the lockfile's pid on the lockfile route.
  std::optional<std::uint32_t> pid;
  friend bool operator==(const LcuCredentials&, const LcuCredentials&) = default;
};

// One League process as the scan saw it.
struct ProcessInfo {
  std::string name;              // valid UTF-8 (invalid sequences replaced)
  std::vector<std::string> cmd;  // each valid UTF-8; empty when unreadable
  std::optional<std::filesystem::path> exe;
  std::uint32_t pid = 0;
};

// Names compared with ASCII letters folded, otherwise exactly.
bool is_ux_process_name(std::string_view name) noexcept;      // LeagueClientUx[.exe]
bool is_client_process_name(std::string_view name) noexcept;  // LeagueClient[.exe]
bool is_league_process_name(std::string_view name) noexcept;  // either

// The details of each pid still present, in the order given.
std::vector<ProcessInfo> collect_process_infos(const lcu::ProcessTable& table, std::span<const std::uint32_t> pids);

// How many folders are probed for a lockfile: the executable's own and five above it.
inline constexpr int kLockfileFolderDepth = 6;

// The "lockfile" regular file in the executable's folder or the nearest of its ancestors.
std::optional<std::filesystem::path> lockfile_beside(const std::filesystem::path& exe);

// The client's default lockfile on the drives C, D and E, as Windows paths.
inline constexpr std::array<std::string_view, 3> kDefaultLockfilePaths = {
    "C:\\Riot Games\\League of Legends\\lockfile",
    "D:\\Riot Games\\League of Legends\\lockfile",
    "E:\\Riot Games\\League of Legends\\lockfile",
};

// The lockfiles to try, in order: the manual path, the one beside each UX process's and then
// each client process's executable, then the default paths; later repeats of a path dropped.
std::vector<std::filesystem::path> lockfile_candidates(const std::optional<std::filesystem::path>& manual_path,
                                                       std::span<const ProcessInfo> ux,
                                                       std::span<const ProcessInfo> clients,
                                                       std::span<const std::filesystem::path> default_paths);

// Port and password of the running client; `NotRunning` when no route yields them. Blocking
// (enumerates processes, reads files); every other problem only moves on to the next process or
// candidate. A lockfile counts only while some League process runs.
Result<LcuCredentials, LcuError> discover_credentials(const lcu::ProcessTable& table,
                                                      const std::optional<std::filesystem::path>& manual_path);

}  // namespace lcu

#pragma once
// The system's process table as League client discovery needs it (the platform layer implements
// it, see platform/system_process_table.hpp): a light pass over every
// process (id and name only), then details (command line, executable path) for the few
// processes that matter, and the local meaning of the client's Windows install paths.
//
// Only processes of the user running this program are visible through it: on a shared machine
// another user's client (and the password on its command line) is none of our business.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lcu {

struct ProcessName {
  std::uint32_t pid = 0;
  // The full executable name as the platform reports it (e.g. "LeagueClientUx.exe"); raw bytes,
  // not necessarily valid UTF-8.
  std::string name;
  friend bool operator==(const ProcessName&, const ProcessName&) = default;
};

struct ProcessDetails {
  // The name again, read afresh (the process id may have been reused since the light pass).
  std::string name;
  // Command-line arguments as the platform splits them, raw bytes; empty when unreadable.
  std::vector<std::string> cmd;
  // Where the executable lives; absent when unreadable.
  std::optional<std::filesystem::path> exe;
  friend bool operator==(const ProcessDetails&, const ProcessDetails&) = default;
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;

  // Every visible process, ids and names only, in enumeration order.
  virtual std::vector<ProcessName> list_processes() const = 0;

  // Command line and executable path of one process; absent when it no longer exists (or is
  // no longer visible).
  virtual std::optional<ProcessDetails> process_details(std::uint32_t pid) const = 0;

  // The local paths that a drive-absolute Windows path ("C:\Riot Games\...") names for the given
  // processes, without repeats, in the order of the processes. Under a compatibility layer each
  // process may see its own drive mapping; where Windows paths are native this is the path
  // itself.
  virtual std::vector<std::filesystem::path> windows_path_locations(std::string_view windows_path,
                                                                    std::span<const std::uint32_t> pids) const = 0;
};

}  // namespace lcu

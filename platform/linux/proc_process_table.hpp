#pragma once
// The process table read from Linux's /proc. The root folder is a constructor parameter so that
// tests can hand it a fake tree.
//
// Names: /proc/PID/comm is cut to 15 bytes ("LeagueClientUx." for "LeagueClientUx.exe"), so a
// name that may have been cut is taken from the last path part of the first command-line
// argument instead (split on "/" and "\", since Windows programs under Wine show their Windows
// command line there).
//
// Wine: a process whose first argument is a drive-absolute Windows path ("C:\...") or whose
// executable is a Wine loader runs under Wine. Its executable path is its first argument mapped
// through the drive links of its Wine prefix ($WINEPREFIX/dosdevices/c:/...), the prefix coming
// from the process's own environment, else the user's ~/.wine.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/connection/process_table.hpp"

namespace lt::platform {

using lcu::ProcessDetails;
using lcu::ProcessName;
using lcu::ProcessTable;

class ProcProcessTable final : public ProcessTable {
 public:
  struct Options {
    std::filesystem::path proc_root = "/proc";
    // Only processes whose /proc entry belongs to this user are visible.
    uid_t uid = 0;
    // The prefix of a Wine process whose environment names none (the user's ~/.wine).
    std::optional<std::filesystem::path> default_wine_prefix;
  };

  // The real /proc, the effective user, ~/.wine.
  ProcProcessTable();
  explicit ProcProcessTable(Options options);

  std::vector<ProcessName> list_processes() const override;
  std::optional<ProcessDetails> process_details(std::uint32_t pid) const override;
  std::vector<std::filesystem::path> windows_path_locations(std::string_view windows_path,
                                                            std::span<const std::uint32_t> pids) const override;

 private:
  struct Inspected {
    ProcessDetails details;
    bool wine = false;
  };
  std::optional<Inspected> inspect(std::uint32_t pid) const;
  // Whether /proc/PID exists and belongs to our user.
  bool visible(const std::filesystem::path& dir) const;
  // The Wine prefix of a running Wine process; absent for other processes and gone ones.
  std::optional<std::filesystem::path> wine_prefix_of(std::uint32_t pid) const;

  Options options_;
};

// "C:\a\b" (or "\\?\C:\a\b", or with "/" separators) as `prefix`/dosdevices/c:/a/b; absent when
// the text is not a drive-absolute Windows path.
std::optional<std::filesystem::path> map_windows_path(const std::filesystem::path& wine_prefix,
                                                      std::string_view windows_path);

// The text after the last "/" or "\" (the whole text when there is none).
std::string_view last_path_part(std::string_view path) noexcept;

// The NUL-separated parts of a /proc cmdline or environ file (a final NUL ends the last part).
std::vector<std::string> split_nul_separated(std::string_view bytes);

}  // namespace lt::platform

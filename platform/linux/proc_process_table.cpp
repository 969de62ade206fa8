/*
 * Reads the calling user's processes from a /proc-style tree rooted at options_.proc_root.
 * list_processes walks its numeric entries, while process_details and windows_path_locations go
 * through inspect for one pid at a time. Every lookup first passes visible(), so entries of other
 * users and ones that ended are skipped or give nothing instead of an error. Names come from comm,
 * replaced by the last part of the first argument when comm may be cut or starts with "wine". Wine
 * processes have their executable and any Windows path mapped into a prefix's dosdevices tree; the
 * prefix comes from WINEPREFIX in their environment, else from the default.
 */
#include "platform/linux/proc_process_table.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "lcu/util/decimal.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "platform/system_process_table.hpp"

namespace lt::platform {
namespace fs = std::filesystem;

namespace {

// comm holds at most this many bytes of the name; a name this long may have been cut.
constexpr std::size_t kCommLength = 15;
// A command line longer than this is cut; the flags discovery looks for come early.
constexpr std::size_t kMaxProcFile = 4u << 20;

// Closes the descriptor on every return path of read_proc_file; copying is deleted so it is closed
// exactly once.
class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

// A /proc file (whose size reads as 0) up to `max` bytes; absent when it cannot be read.
std::optional<std::string> read_proc_file(const fs::path& path, std::size_t max = kMaxProcFile) {
  // O_NONBLOCK and O_NOCTTY keep a FIFO or terminal placed in the tree from blocking the open or
  // becoming the controlling terminal; fstat then turns away anything that is not a regular file.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string out;
  char buf[4096];
  // Reads until end of file instead of trusting st_size, which is 0 for /proc files; the min caps
  // the total at max, so for comm (max 256) the first read asks for 256 bytes, not 4096.
  while (out.size() < max) {
    const ssize_t n = ::read(fd.get(), buf, std::min(sizeof buf, max - out.size()));
    if (n < 0) {
      // An interrupted read is retried; any other error drops the whole file, not just the part
      // already read.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Without a NUL, find gives npos and the whole text is kept.
std::string first_nul_part(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }

bool starts_with_wine(std::string_view name) { return name.substr(0, 4) == "wine"; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The process name: comm, or the last part of the first argument when comm may be cut or
// belongs to a Wine loader (which shows the Windows program's command line).
std::string process_name(std::string_view comm, const std::optional<std::string>& argv0) {
  // An empty or unreadable first argument keeps comm even when it may be cut.
  if ((comm.size() >= kCommLength || starts_with_wine(comm)) && argv0 && !argv0->empty()) {
    return std::string(last_path_part(*argv0));
  }
  return std::string(comm);
}

std::optional<std::string> read_comm(const fs::path& dir) {
  auto comm = read_proc_file(dir / "comm", 256);
  // comm ends in a newline; stripping it lets a full 15-byte name compare equal to kCommLength.
  if (comm && !comm->empty() && comm->back() == '\n') comm->pop_back();
  return comm;
}

// Without a home folder there is no default prefix, so a Wine process lacking WINEPREFIX gets no
// prefix at all.
std::optional<fs::path> home_wine_prefix() {
  auto home = xdg::home_dir(xdg::process_environment());
  if (!home) return std::nullopt;
  return *home / ".wine";
}

}  // namespace

std::string_view last_path_part(std::string_view path) noexcept {
  // Both separators count: "C:\x\game.exe" gives "game.exe", and "a/" gives an empty text.
  const auto cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::vector<std::string> split_nul_separated(std::string_view bytes) {
  std::vector<std::string> parts;
  if (bytes.empty()) return parts;
  // Dropping one final NUL stops it from adding an empty last part: "a\0b\0" gives {"a","b"},
  // "a\0\0" gives {"a",""}, and empty input gives no parts.
  if (bytes.back() == '\0') bytes.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    const auto end = bytes.find('\0', start);
    parts.emplace_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

std::optional<fs::path> map_windows_path(const fs::path& wine_prefix, std::string_view windows_path) {
  if (windows_path.substr(0, 4) == "\\\\?\\") windows_path.remove_prefix(4);
  if (windows_path.size() < 3 || !is_ascii_letter(windows_path[0]) || windows_path[1] != ':' ||
      (windows_path[2] != '\\' && windows_path[2] != '/')) {
    return std::nullopt;
  }
  // Setting bit 0x20 lower-cases an ASCII letter, so 'C' (0x43) becomes 'c' (0x63), matching the
  // lower-case drive links.
  const char drive[] = {static_cast<char>(windows_path[0] | 0x20), ':', '\0'};
  fs::path out = wine_prefix / "dosdevices" / drive;
  std::string_view rest = windows_path.substr(3);
  // Empty parts from doubled or trailing separators are skipped: "C:\a\\b\" maps to
  // prefix/dosdevices/c:/a/b.
  while (!rest.empty()) {
    const auto cut = rest.find_first_of("/\\");
    const std::string_view part = rest.substr(0, cut);
    if (!part.empty()) out /= std::string(part);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return out;
}

ProcProcessTable::ProcProcessTable() : ProcProcessTable(Options{"/proc", ::geteuid(), home_wine_prefix()}) {}

ProcProcessTable::ProcProcessTable(Options options) : options_(std::move(options)) {}

bool ProcProcessTable::visible(const fs::path& dir) const {
  struct stat st {};
  // stat follows links, and the owner must equal options_.uid; a missing entry (process ended)
  // also fails here.
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == options_.uid;
}

std::vector<ProcessName> ProcProcessTable::list_processes() const {
  std::vector<ProcessName> out;
  std::error_code ec;
  fs::directory_iterator it(options_.proc_root, ec);
  if (ec) return out;
  // increment(ec) keeps iteration from throwing; an error stops the walk but keeps the processes
  // already listed.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string entry = it->path().filename().string();
    const auto pid = lcu::parse_u32(entry);
    // Entries that do not parse as a u32, or that begin with '+', are not processes.
    if (!pid || entry.front() == '+') continue;
    const fs::path dir = it->path();
    if (!visible(dir)) continue;
    const auto comm = read_comm(dir);
    if (!comm) continue;  // ended meanwhile
    std::optional<std::string> argv0;
    // cmdline is read only when process_name will use it, so most processes cost a single comm
    // read.
    if (comm->size() >= kCommLength || starts_with_wine(*comm)) {
      if (auto cmdline = read_proc_file(dir / "cmdline")) argv0 = first_nul_part(*cmdline);
    }
    out.push_back({*pid, process_name(*comm, argv0)});
  }
  return out;
}

std::optional<fs::path> ProcProcessTable::wine_prefix_of(std::uint32_t pid) const {
  const fs::path dir = options_.proc_root / std::to_string(pid);
  if (!visible(dir)) return std::nullopt;
  // The first absolute WINEPREFIX wins; relative ones are passed over and the search goes on, and
  // when none is found the default is used.
  if (auto environ = read_proc_file(dir / "environ")) {
    for (const std::string& entry : split_nul_separated(*environ)) {
      constexpr std::string_view kKey = "WINEPREFIX=";
      if (std::string_view(entry).substr(0, kKey.size()) != kKey) continue;
      fs::path prefix(entry.substr(kKey.size()));
      // Wine itself refuses a relative prefix; such a value names nothing we could use.
      if (prefix.is_absolute()) return prefix;
    }
  }
  return options_.default_wine_prefix;
}

std::optional<ProcProcessTable::Inspected> ProcProcessTable::inspect(std::uint32_t pid) const {
  const fs::path dir = options_.proc_root / std::to_string(pid);
  if (!visible(dir)) return std::nullopt;
  const auto comm = read_comm(dir);
  if (!comm) return std::nullopt;

  Inspected out;
  ProcessDetails& details = out.details;
  // An unreadable cmdline leaves cmd empty, so the name falls back to comm.
  if (const auto cmdline = read_proc_file(dir / "cmdline")) details.cmd = split_nul_separated(*cmdline);
  details.name = process_name(*comm, details.cmd.empty() ? std::nullopt : std::optional<std::string>(details.cmd[0]));

  std::error_code ec;
  const fs::path exe_link = fs::read_symlink(dir / "exe", ec);
  // Mapping against "/" only tests whether cmd[0] is a drive-absolute Windows path; the mapped
  // path itself is thrown away.
  const bool windows_argv0 = !details.cmd.empty() && map_windows_path("/", details.cmd[0]).has_value();
  // When the exe link cannot be read, ec is set: the process cannot count as Wine through its
  // loader, and no exe is recorded for a non-Wine process.
  const bool wine_loader = !ec && starts_with_wine(exe_link.filename().string());
  out.wine = windows_argv0 || wine_loader;
  if (out.wine) {
    // The loader's own folder says nothing about the Windows program: without a Windows path
    // to map, the executable's place is unknown.
    if (windows_argv0) {
      if (auto prefix = wine_prefix_of(pid)) details.exe = map_windows_path(*prefix, details.cmd[0]);
    }
  } else if (!ec) {
    details.exe = exe_link;
  }
  return out;
}

std::optional<ProcessDetails> ProcProcessTable::process_details(std::uint32_t pid) const {
  auto inspected = inspect(pid);
  if (!inspected) return std::nullopt;
  return std::move(inspected->details);
}

std::vector<fs::path> ProcProcessTable::windows_path_locations(std::string_view windows_path,
                                                               std::span<const std::uint32_t> pids) const {
  // Prefixes keep the order of pids and appear once each: two Wine pids sharing a WINEPREFIX yield
  // a single location. Non-Wine and vanished pids add nothing.
  std::vector<fs::path> prefixes;
  for (const std::uint32_t pid : pids) {
    const auto inspected = inspect(pid);
    if (!inspected || !inspected->wine) continue;
    if (auto prefix = wine_prefix_of(pid);
        prefix && std::find(prefixes.begin(), prefixes.end(), *prefix) == prefixes.end()) {
      prefixes.push_back(*prefix);
    }
  }
  // The default prefix is used only when no given pid supplied one.
  if (prefixes.empty() && options_.default_wine_prefix) prefixes.push_back(*options_.default_wine_prefix);

  std::vector<fs::path> out;
  for (const fs::path& prefix : prefixes) {
    if (auto mapped = map_windows_path(prefix, windows_path)) out.push_back(std::move(*mapped));
  }
  return out;
}

std::unique_ptr<ProcessTable> make_system_process_table() { return std::make_unique<ProcProcessTable>(); }

}  // namespace lt::platform

/*
 * Tests the /proc-based process table against fake /proc trees built in temporary folders, and
 * against one real child process. add_process writes the files a process folder holds, and
 * fake_table points a table at such a tree for the current effective user. Each test then checks
 * names, details, Wine path mapping or a whole credential discovery run by
 * lcu::discover_credentials. The helpers map_windows_path and split_nul_separated are checked on
 * their own with tables of inputs. The last test spawns a renamed idle program, reads it from the
 * real /proc and wraps the table in OnlyPids so that only that child can be discovered.
 */
#include "platform/linux/proc_process_table.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "lcu/connection/discovery.hpp"
#include "testsupport/temp_dir.hpp"

// Declared for posix_spawn, which is handed the test's own environment so the child runs with the
// same variables.
extern char** environ;

namespace lt::platform {
namespace {
namespace fs = std::filesystem;

// One fake /proc entry. An unset exe_target leaves out the exe link, as for a process whose
// executable cannot be read, and an empty cmd gives an empty cmdline file.
struct FakeProcess {
  std::uint32_t pid;
  std::string comm;
  std::vector<std::string> cmd;
  std::optional<fs::path> exe_target;
  std::vector<std::string> environment;
};

// Lays out /proc/PID the way Linux shows it: comm with a line feed, NUL-terminated cmdline and
// environ entries, exe as a symbolic link.
void add_process(const lcu::TempDir& proc, const FakeProcess& p) {
  const std::string pid = std::to_string(p.pid);
  proc.write_file(pid + "/comm", p.comm + "\n");
  std::string cmdline;
  // Every argument, the last one included, is followed by a NUL, so {"/bin/bash", "-l"} becomes
  // "/bin/bash\0-l\0".
  for (const std::string& arg : p.cmd) cmdline += arg + '\0';
  proc.write_file(pid + "/cmdline", cmdline);
  std::string env;
  for (const std::string& entry : p.environment) env += entry + '\0';
  proc.write_file(pid + "/environ", env);
  // The link target need not exist: the tests expect its text back unchanged as the executable
  // path.
  if (p.exe_target) fs::create_symlink(*p.exe_target, proc / pid / "exe");
}

// The settings are the /proc root, the user whose processes the table may see, and the prefix for
// Wine processes without WINEPREFIX. The user here is the test's effective user, who owns the
// files just written. Leaving the prefix unset gives no fallback prefix.
ProcProcessTable fake_table(const lcu::TempDir& proc, std::optional<fs::path> default_prefix = {}) {
  return ProcProcessTable({proc.path(), ::geteuid(), std::move(default_prefix)});
}

// Puts listed processes in pid order, so they can be compared with a fixed expected list whatever
// order the table returns.
std::vector<ProcessName> sorted(std::vector<ProcessName> names) {
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return names;
}

TEST(ProcProcessTable, NamesComeFromCommOrFromTheFirstArgumentWhenCommIsCut) {
  lcu::TempDir proc("lt-proc");
  const FakeProcess processes[] = {
      {100, "bash", {"/bin/bash", "-l"}, "/usr/bin/bash", {}},
      {101, "LeagueClientUx.", {"/opt/lol/LeagueClientUx.exe", "--app-port=1"}, "/opt/lol/LeagueClientUx.exe", {}},
      {102,
       "LeagueClientUx.",
       {"C:\\Riot Games\\League of Legends\\LeagueClientUx.exe"},
       "/usr/lib/wine/wine64-preloader",
       {}},
      {103, "LeagueClientUx.", {}, std::nullopt, {}},                   // no command line: keep what there is
      {104, "LeagueClient", {"/renamed/by/itself"}, std::nullopt, {}},  // comm not cut: trusted
      {105, "wine-preloader", {"D:\\Games\\LeagueClient.exe"}, "/usr/lib/wine/wine-preloader", {}},
  };
  for (const auto& p : processes) add_process(proc, p);
  // Entries whose names are not all digits, and plain files such as uptime, must be skipped, so
  // only the six fake processes are listed.
  proc.write_file("self/comm", "x\n");  // not a process folder
  proc.write_file("123abc/comm", "x\n");
  proc.write_file("uptime", "1.0 2.0\n");

  EXPECT_EQ(sorted(fake_table(proc).list_processes()), (std::vector<ProcessName>{{100, "bash"},
                                                                                 {101, "LeagueClientUx.exe"},
                                                                                 {102, "LeagueClientUx.exe"},
                                                                                 {103, "LeagueClientUx."},
                                                                                 {104, "LeagueClient"},
                                                                                 {105, "LeagueClient.exe"}}));
}

TEST(ProcProcessTable, OtherUsersProcessesAreInvisible) {
  lcu::TempDir proc("lt-proc");
  add_process(proc, {200,
                     "LeagueClientUx.",
                     {"/x/LeagueClientUx.exe", "--app-port=1", "--remoting-auth-token=someone-elses"},
                     "/x/LeagueClientUx.exe",
                     {}});
  // The table's user is one higher than the owner of every entry, so each process must count as
  // someone else's: not listed, no details, and no credentials even though the command line
  // carries a token.
  const ProcProcessTable other_user({proc.path(), ::geteuid() + 1, std::nullopt});
  EXPECT_TRUE(other_user.list_processes().empty());
  EXPECT_EQ(other_user.process_details(200), std::nullopt);
  EXPECT_FALSE(lcu::discover_credentials(other_user, std::nullopt).has_value());

  // With the real user the one process is listed, so only the user check hid it above.
  EXPECT_EQ(fake_table(proc).list_processes().size(), 1u);
}

TEST(ProcProcessTable, DetailsOfNativeAndEndedProcesses) {
  lcu::TempDir proc("lt-proc");
  // The empty argument, the one with a space and the lone 0xff byte must come back byte for byte:
  // an empty part is kept, and neither a space nor invalid UTF-8 splits or drops an argument.
  add_process(proc, {300, "LeagueClient", {"/opt/lol/LeagueClient", "", "a b", "\xff"}, "/opt/lol/LeagueClient", {}});
  add_process(proc, {301, "LeagueClient", {}, std::nullopt, {}});  // zombie: nothing readable
  // Unlike 301 this folder has no comm file, and the test expects no details at all for it.
  fs::create_directories(proc / "302");                            // ended while being read
  const auto table = fake_table(proc);

  const auto native = table.process_details(300);
  ASSERT_TRUE(native.has_value());
  EXPECT_EQ(native->name, "LeagueClient");
  EXPECT_EQ(native->cmd, (std::vector<std::string>{"/opt/lol/LeagueClient", "", "a b", "\xff"}));
  EXPECT_EQ(native->exe, fs::path("/opt/lol/LeagueClient"));

  // A readable comm is enough for details: an empty cmdline gives an empty cmd, and a missing exe
  // link gives no executable.
  const auto zombie = table.process_details(301);
  ASSERT_TRUE(zombie.has_value());
  EXPECT_TRUE(zombie->cmd.empty());
  EXPECT_EQ(zombie->exe, std::nullopt);

  EXPECT_EQ(table.process_details(302), std::nullopt);
  // A pid with no folder at all also gives nullopt.
  EXPECT_EQ(table.process_details(303), std::nullopt);
}

TEST(ProcProcessTable, WineProcessesMapTheirWindowsPathsThroughTheirPrefix) {
  lcu::TempDir proc("lt-proc");
  const fs::path own_prefix = "/home/u/games/lol-prefix";
  const fs::path home_prefix = "/home/u/.wine";
  add_process(proc, {400,
                     "LeagueClientUx.",
                     {"C:\\Riot Games\\League of Legends\\LeagueClientUx.exe", "--app-port=1"},
                     "/usr/lib/wine/wine64-preloader",
                     {"HOME=/home/u", "WINEPREFIX=" + own_prefix.string()}});
  // There is no WINEPREFIX here, so the D: path, written with forward slashes, goes through the
  // default prefix, and the drive letter is lowercased.
  add_process(proc, {401, "LeagueClient.ex", {"D:/LoL/LeagueClient.exe"}, "/usr/bin/wine64", {}});
  // A Wine loader without a Windows path to map: its own folder is not the client's.
  add_process(proc, {402, "wine64-preloade", {"/usr/lib/wine/wine64-preloader"}, "/usr/lib/wine/wine64-preloader", {}});
  add_process(proc, {403, "LeagueClient", {"/opt/lol/LeagueClient"}, "/opt/lol/LeagueClient", {}});
  const auto table = fake_table(proc, home_prefix);

  EXPECT_EQ(table.process_details(400)->exe,
            own_prefix / "dosdevices/c:/Riot Games/League of Legends/LeagueClientUx.exe");
  EXPECT_EQ(table.process_details(401)->exe, home_prefix / "dosdevices/d:/LoL/LeagueClient.exe");
  EXPECT_EQ(table.process_details(402)->exe, std::nullopt);
  // A native process keeps its exe link text.
  EXPECT_EQ(table.process_details(403)->exe, fs::path("/opt/lol/LeagueClient"));

  constexpr std::string_view kDefault = "C:\\Riot Games\\League of Legends\\lockfile";
  // 999 has no folder and 403 is native, so neither adds a location. Each prefix appears once in
  // the result, though more than one process lacks a WINEPREFIX.
  const std::uint32_t all[] = {403, 401, 400, 402, 999};
  EXPECT_EQ(table.windows_path_locations(kDefault, all),
            (std::vector<fs::path>{home_prefix / "dosdevices/c:/Riot Games/League of Legends/lockfile",
                                   own_prefix / "dosdevices/c:/Riot Games/League of Legends/lockfile"}));
  // Without any Wine process among them: the user's default prefix, or nothing at all.
  const std::uint32_t native[] = {403};
  EXPECT_EQ(table.windows_path_locations(kDefault, native),
            (std::vector<fs::path>{home_prefix / "dosdevices/c:/Riot Games/League of Legends/lockfile"}));
  // A table built without a default prefix has nowhere to map the path for a native process.
  EXPECT_TRUE(fake_table(proc).windows_path_locations(kDefault, native).empty());
}

TEST(MapWindowsPath, DriveAbsolutePathsOnly) {
  const fs::path prefix = "/p";
  struct Case {
    std::string windows;
    std::optional<fs::path> mapped;
  };
  const Case cases[] = {
      {"C:\\Riot Games\\lockfile", fs::path("/p/dosdevices/c:/Riot Games/lockfile")},
      {"e:/a/b", fs::path("/p/dosdevices/e:/a/b")},
      {"Z:\\\\a\\\\b\\", fs::path("/p/dosdevices/z:/a/b")},
      {"\\\\?\\D:\\x", fs::path("/p/dosdevices/d:/x")},
      {"C:\\", fs::path("/p/dosdevices/c:")},
      {"C:", std::nullopt},
      {"C:relative", std::nullopt},
      {"CC:\\x", std::nullopt},
      {"1:\\x", std::nullopt},
      {"/usr/bin/x", std::nullopt},
      {"\\\\server\\share\\x", std::nullopt},
      {"", std::nullopt},
  };
  // The streamed input names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(map_windows_path(prefix, c.windows), c.mapped) << c.windows;
}

TEST(SplitNulSeparated, FinalNulEndsTheLastPart) {
  using V = std::vector<std::string>;
  // A trailing NUL ends the last part rather than starting an empty one.
  EXPECT_EQ(split_nul_separated(std::string_view("a\0b\0", 4)), (V{"a", "b"}));
  // Two NULs in a row enclose an empty part, which is kept.
  EXPECT_EQ(split_nul_separated(std::string_view("a\0\0b", 4)), (V{"a", "", "b"}));
  EXPECT_EQ(split_nul_separated(std::string_view("a b", 3)), (V{"a b"}));
  // A lone NUL is one empty part, while the empty input below has no parts at all.
  EXPECT_EQ(split_nul_separated(std::string_view("\0", 1)), (V{""}));
  EXPECT_EQ(split_nul_separated(""), V{});
}

// A whole discovery pass over a Wine installation: the client's lockfile is found beside the
// mapped executable, or through the prefix's C: drive when the executable is unknown.
TEST(ProcProcessTable, DiscoveryFindsAWineClientsLockfile) {
  // Builds a prefix the way Wine lays one out: dosdevices/c: is a relative link to drive_c, so
  // paths through the link and through drive_c reach the same file.
  lcu::TempDir home("lt-wine");
  const fs::path prefix = home / "prefix";
  fs::create_directories(prefix / "dosdevices");
  fs::create_symlink("../drive_c", prefix / "dosdevices/c:");
  // The fields are name, pid, port, password and protocol. The expected credentials take port
  // 50000, password wine-pass and pid 4242 from this file, not the pid of process 500.
  home.write_file("prefix/drive_c/Riot Games/League of Legends/lockfile", "LeagueClient:4242:50000:wine-pass:https\n");
  // The lockfile is expected as reached through the dosdevices link, which is how the mapped
  // executable's folder is spelled.
  const fs::path shown = prefix / "dosdevices/c:/Riot Games/League of Legends/lockfile";

  {
    lcu::TempDir proc("lt-proc");
    add_process(proc, {500,
                       "LeagueClientUx.",
                       {"C:\\Riot Games\\League of Legends\\LeagueClientUx.exe", "--app-port=50000"},
                       "/usr/lib/wine/wine64-preloader",
                       {"WINEPREFIX=" + prefix.string()}});
    // The executable maps into the prefix's C: drive, and the lockfile sits in that same folder.
    const auto found = lcu::discover_credentials(fake_table(proc), std::nullopt);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found,
              (lcu::LcuCredentials{50000, "wine-pass", {lcu::CredentialSource::Lockfile{shown.string()}}, 4242}));
  }
  {
    // Started from elsewhere: the default C: path inside the process's prefix still finds it.
    lcu::TempDir proc("lt-proc");
    // Y: has no link in the prefix, so the lockfile can only come from the default C: location
    // inside the WINEPREFIX.
    add_process(proc, {501,
                       "LeagueClient.ex",
                       {"Y:\\elsewhere\\LeagueClient.exe"},
                       "/usr/lib/wine/wine64-preloader",
                       {"WINEPREFIX=" + prefix.string()}});
    const auto found = lcu::discover_credentials(fake_table(proc), std::nullopt);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->source, (lcu::CredentialSource{lcu::CredentialSource::Lockfile{shown.string()}}));
  }
  {
    // Its command line carries everything: no lockfile needed.
    lcu::TempDir proc("lt-proc");
    // The quoted arguments must be read with their quotes stripped. The credentials then come from
    // the command line and carry the process's own pid, 502.
    add_process(proc, {502,
                       "LeagueClientUx.",
                       {"C:\\Riot Games\\League of Legends\\LeagueClientUx.exe", "\"--remoting-auth-token=cmd-pass\"",
                        "\"--app-port=50001\""},
                       "/usr/lib/wine/wine64-preloader",
                       {"WINEPREFIX=" + prefix.string()}});
    EXPECT_EQ(lcu::discover_credentials(fake_table(proc), std::nullopt),
              (lcu::LcuCredentials{50001, "cmd-pass", {lcu::CredentialSource::ProcessCommandLine{}}, 502}));
  }
}

// Shows only some processes of another table.
class OnlyPids final : public ProcessTable {
 public:
  // Holds the wrapped table by reference, so that table must outlive this wrapper; in the test
  // both live in the same scope.
  OnlyPids(const ProcessTable& inner, std::set<std::uint32_t> pids) : inner_(inner), pids_(std::move(pids)) {}
  std::vector<ProcessName> list_processes() const override {
    auto all = inner_.list_processes();
    // Drops every listed process whose pid is not in the set.
    std::erase_if(all, [&](const ProcessName& p) { return !pids_.contains(p.pid); });
    return all;
  }
  std::optional<ProcessDetails> process_details(std::uint32_t pid) const override {
    return pids_.contains(pid) ? inner_.process_details(pid) : std::nullopt;
  }
  std::vector<fs::path> windows_path_locations(std::string_view path,
                                               std::span<const std::uint32_t> pids) const override {
    // Passed through unchanged, because the caller already chooses which pids to ask about.
    return inner_.windows_path_locations(path, pids);
  }

 private:
  const ProcessTable& inner_;
  std::set<std::uint32_t> pids_;
};

// A real process named LeagueClientUx.exe (a copy of an idle program), found in the real /proc.
TEST(ProcProcessTable, FindsARealSpawnedClient) {
  lcu::TempDir dir("lt-spawn");
  // The file name is longer than 15 characters, so the kernel cuts the child's comm, and the table
  // must recover the full name from its first argument.
  const fs::path exe = dir / "LeagueClientUx.exe";
  fs::copy_file(fs::path(LT_BINARY_DIR) / "tools/idle_process/lt_idle_process", exe);

  int pipe_fds[2];
  // Its read end becomes the child's standard input, and the write end stays with the test.
  // O_CLOEXEC keeps the original descriptors out of the child, while the dup2 copy on 0 stays open
  // across exec.
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  // The child's end of this one closes when its exec is through, after the kernel has given it
  // its new name; posix_spawn may return before that.
  int exec_fds[2];
  ASSERT_EQ(::pipe2(exec_fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  std::vector<std::string> args = {exe.string(), "--app-port=51234", "--remoting-auth-token", "real-token",
                                   "--locale=de_DE"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // argv[0] is the full path, which the name and cmd checks below expect back.
  const int spawned = ::posix_spawn(&child, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  ::close(exec_fds[1]);
  ASSERT_EQ(spawned, 0);
  char byte = 0;
  ssize_t got = 0;
  do {
    // Blocks until every write end is closed: the test's own, closed above, and the child's,
    // closed at its exec. End of file (0) therefore means the new program is in place. An EINTR
    // retries the read.
    got = ::read(exec_fds[0], &byte, 1);
  } while (got < 0 && errno == EINTR);
  ::close(exec_fds[0]);
  // Any byte or error instead of end of file stops the test here.
  ASSERT_EQ(got, 0);
  // Destroyed at the end of the test, including when an ASSERT below returns early. From here on,
  // every exit path closes the child's input and reaps it.
  struct Reaper {
    int write_end;
    pid_t child;
    ~Reaper() {
      ::close(write_end);  // the idle program ends when its input closes
      int status = 0;
      ::waitpid(child, &status, 0);
    }
  } reaper{pipe_fds[1], child};
  const auto pid = static_cast<std::uint32_t>(child);

  // Default settings read the real /proc as the current user.
  const ProcProcessTable table;
  const auto names = table.list_processes();
  const auto listed = std::find_if(names.begin(), names.end(), [&](const auto& p) { return p.pid == pid; });
  ASSERT_NE(listed, names.end());
  EXPECT_EQ(listed->name, "LeagueClientUx.exe");

  const auto details = table.process_details(pid);
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->cmd, args);
  EXPECT_EQ(details->exe, exe);

  // Other processes on the machine could carry similar command lines, so discovery is limited to
  // the child. The token given as a separate argument after --remoting-auth-token is expected to
  // be picked up.
  const OnlyPids only_child(table, {pid});
  EXPECT_EQ(lcu::discover_credentials(only_child, std::nullopt),
            (lcu::LcuCredentials{51234, "real-token", {lcu::CredentialSource::ProcessCommandLine{}}, pid}));
}

}  // namespace
}  // namespace lt::platform

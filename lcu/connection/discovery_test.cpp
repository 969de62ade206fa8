/*
 * Tests discovery against FakeProcessTable, an in-memory process table, together with real files
 * in temporary folders. They cover name matching, which route and candidate wins, the order in
 * which candidates are tried, how far lockfile_beside looks up, and how process text is repaired.
 * Default Windows paths are mapped under the temporary folder, so the tests read no system path.
 */
#include "lcu/connection/discovery.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lcu/util/ui_language.hpp"
#include "testsupport/temp_dir.hpp"

namespace lcu {
namespace {
namespace fs = std::filesystem;
using lcu::ProcessDetails;
using lcu::ProcessName;

// An in-memory process table. A process listed but without details ended between the passes.
class FakeProcessTable : public lcu::ProcessTable {
 public:
  // ends_after_listing makes a process appear in list_processes but not in process_details, like
  // one that exited between the two passes.
  struct Process {
    std::uint32_t pid;
    std::string name;
    std::vector<std::string> cmd;
    std::optional<fs::path> exe;
    bool ends_after_listing = false;
  };

  // With no drive_roots, windows_path_locations returns nothing, so the default paths add no
  // candidates.
  explicit FakeProcessTable(std::vector<Process> processes, std::vector<fs::path> drive_roots = {})
      : processes_(std::move(processes)), drive_roots_(std::move(drive_roots)) {}

  std::vector<ProcessName> list_processes() const override {
    std::vector<ProcessName> out;
    for (const Process& p : processes_) out.push_back({p.pid, p.name});
    return out;
  }
  std::optional<ProcessDetails> process_details(std::uint32_t pid) const override {
    // Every call is counted, including those for ended processes, so tests can tell which pids
    // were asked for.
    ++details_calls;
    for (const Process& p : processes_) {
      if (p.pid == pid && !p.ends_after_listing) return ProcessDetails{p.name, p.cmd, p.exe};
    }
    return std::nullopt;
  }
  // "C:\a\b" maps to <root>/c/a/b for each configured root.
  std::vector<fs::path> windows_path_locations(std::string_view windows_path,
                                               std::span<const std::uint32_t>) const override {
    std::vector<fs::path> out;
    for (const fs::path& root : drive_roots_) {
      // Setting bit 0x20 lowers the drive letter, and the first three characters (letter, colon,
      // backslash) are dropped. For example "D:\x\y" under root R becomes R/d/x/y. The pids are
      // ignored.
      fs::path p = root / std::string(1, static_cast<char>(windows_path[0] | 0x20));
      std::string rest(windows_path.substr(3));
      for (char& c : rest) c = c == '\\' ? '/' : c;
      out.push_back(p / rest);
    }
    return out;
  }

  // Declared mutable so that the const process_details can count its calls.
  mutable int details_calls = 0;

 private:
  std::vector<Process> processes_;
  std::vector<fs::path> drive_roots_;
};

const CredentialSource kFromCommandLine{CredentialSource::ProcessCommandLine{}};
CredentialSource from_lockfile(const fs::path& path) { return {CredentialSource::Lockfile{path.string()}}; }

// Each name is checked against all three predicates; is_league_process_name must equal ux or
// client.
TEST(ProcessNames, FoldOnlyAsciiCase) {
  struct Case {
    const char* name;
    bool ux;
    bool client;
  };
  const Case cases[] = {
      {"LeagueClientUx.exe", true, false},
      {"LeagueClientUx", true, false},
      {"leagueclientux.EXE", true, false},
      {"LEAGUECLIENTUX", true, false},
      {"LeagueClient.exe", false, true},
      {"leagueclient", false, true},
      {"LeagueClientUx.exe ", false, false},
      {"LeagueClientUxRender.exe", false, false},
      {"LeagueClient.ex", false, false},
      {"League Client", false, false},
      {"", false, false},
      // U+212A KELVIN SIGN folds to "k" in Unicode, but only ASCII letters fold here.
      {"Leagu\xe2\x84\xaa"
       "Client",
       false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_ux_process_name(c.name), c.ux) << c.name;
    EXPECT_EQ(is_client_process_name(c.name), c.client) << c.name;
    EXPECT_EQ(is_league_process_name(c.name), c.ux || c.client) << c.name;
  }
}

// Walk-through: bash (pid 10) is never a candidate, and the client (11) is not on the command-line
// route. Pid 12 lacks the flags, 13 is empty, and 14 matches with space-separated values and a
// lower-case name. Pid 15 would also match but comes later. The five detail calls are for pids 11
// to 15.
TEST(DiscoverCredentials, CommandLineRouteTakesTheFirstUxProcessWithBothFlags) {
  FakeProcessTable table({
      {10, "bash", {"bash", "--app-port=1", "--remoting-auth-token=no"}, {}},
      {11, "LeagueClient.exe", {"LeagueClient.exe", "--app-port=2", "--remoting-auth-token=no"}, {}},
      {12, "LeagueClientUx.exe", {"LeagueClientUx.exe", "--no-flags"}, {}},
      {13, "LeagueClientUx.exe", {}, {}},  // unreadable command line
      {14, "leagueclientux", {"x", "--app-port", "51234", "--remoting-auth-token", "tok"}, {}},
      {15, "LeagueClientUx.exe", {"x", "--app-port=3", "--remoting-auth-token=later"}, {}},
  });
  const auto result = discover_credentials(table, std::nullopt);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, (LcuCredentials{51234, "tok", kFromCommandLine, 14}));
  // Details are asked for the League processes only.
  EXPECT_EQ(table.details_calls, 5);
}

// A manual lockfile exists, but the command-line route succeeds first, so the file is never read.
TEST(DiscoverCredentials, CommandLineWinsOverTheManualLockfile) {
  TempDir dir("lt-discovery");
  const auto manual = dir.write_file("lockfile", "LeagueClient:1:2:manual:https");
  FakeProcessTable table({{7, "LeagueClientUx.exe", {"x", "--app-port=9", "--remoting-auth-token=t"}, {}}});
  EXPECT_EQ(discover_credentials(table, manual), (LcuCredentials{9, "t", kFromCommandLine, 7}));
}

// Pid 4 is listed but ends before its details are read, so no UX or client process remains.
// NotRunning is returned although both the manual file and the mapped default file are valid.
TEST(DiscoverCredentials, NoLeagueProcessMeansNotRunningEvenWithAValidLockfile) {
  TempDir dir("lt-discovery");
  const auto manual = dir.write_file("manual", "LeagueClient:1:2:p:https");
  dir.write_file("c/Riot Games/League of Legends/lockfile", "LeagueClient:1:2:p:https");
  FakeProcessTable table({{3, "bash", {"bash"}, {}},
                          {4,
                           "LeagueClientUx.exe",
                           {},
                           {},
                           /*ends_after_listing=*/true}},
                         {dir.path()});
  const auto result = discover_credentials(table, manual);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<LcuError::NotRunning>());
}

// The lockfile's pid 4000000000 differs from process pid 20 and is returned as read; the blank
// CRLF lines around the record are tolerated.
TEST(DiscoverCredentials, ClientProcessLockfileIsAcceptedWhateverItsPid) {
  TempDir dir("lt-discovery");
  const auto lockfile =
      dir.write_file("Riot Games/League of Legends/lockfile", "\r\nLeagueClient:4000000000:51234:pw:https\r\n");
  FakeProcessTable table(
      {{20, "LeagueClient.exe", {"LeagueClient.exe"}, dir / "Riot Games/League of Legends/LeagueClient.exe"}});
  EXPECT_EQ(discover_credentials(table, std::nullopt),
            (LcuCredentials{51234, "pw", from_lockfile(lockfile), 4000000000u}));
}

// Walk-through: the manual file has six fields and is rejected. The UX command line lacks a token,
// so the command-line route fails. ux/lockfile has an empty password and is rejected.
// client/lockfile gives port 6 and pid 5.
TEST(DiscoverCredentials, MalformedCandidatesArePassedOverInOrder) {
  TempDir dir("lt-discovery");
  const auto manual = dir.write_file("manual/lockfile", "LeagueClient:1:2:p:https:six");
  // The FIFO is made once and used as the manual path in the second call.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  dir.write_file("ux/lockfile", "LeagueClient:1:2::https");  // empty password
  const auto beside_client = dir.write_file("client/lockfile", "LeagueClient:5:6:good:https");
  dir.write_file("c/Riot Games/League of Legends/lockfile", "LeagueClient:7:8:default:https");
  FakeProcessTable table(
      {{1, "LeagueClientUx.exe", {"LeagueClientUx.exe", "--app-port=1"}, dir / "ux/LeagueClientUx.exe"},
       {2, "LeagueClient.exe", {"LeagueClient.exe"}, dir / "client/LeagueClient.exe"}},
      {dir.path()});
  EXPECT_EQ(discover_credentials(table, manual), (LcuCredentials{6, "good", from_lockfile(beside_client), 5}));
  // A FIFO named by hand is passed over like any unreadable candidate (and does not hang).
  EXPECT_EQ(discover_credentials(table, dir / "fifo"), (LcuCredentials{6, "good", from_lockfile(beside_client), 5}));

  // With every process-side candidate gone the default path is the last resort.
  fs::remove(beside_client);
  // ux/lockfile is still rejected, so the default path under c/ is read, giving port 8 and pid 7.
  EXPECT_EQ(discover_credentials(table, manual),
            (LcuCredentials{8, "default", from_lockfile(dir / "c/Riot Games/League of Legends/lockfile"), 7}));
}

// No token, no exe, a missing manual file and no drive roots mean every route fails. Value 1
// selects English so the text is fixed.
TEST(DiscoverCredentials, NothingUsableMeansNotRunning) {
  FakeProcessTable table({{1, "LeagueClientUx.exe", {"x", "--app-port=1"}, std::nullopt}});
  const auto result = discover_credentials(table, fs::path("/nonexistent/lockfile"));
  ASSERT_FALSE(result.has_value());
  ScopedUiLanguage english(1);
  EXPECT_EQ(fmt_lcu_error(result.error()),
            "League client is not running (no LeagueClientUx process, no valid lockfile)");
}

// deep has seven levels below the temporary folder: 1 to 6, then bin.
TEST(LockfileBeside, ProbesTheExecutableFolderAndFiveAbove) {
  TempDir dir("lt-discovery");
  const fs::path deep = dir / "1/2/3/4/5/6/bin";
  fs::create_directories(deep);
  EXPECT_EQ(lockfile_beside(deep / "LeagueClient.exe"), std::nullopt);

  // Six folders above bin/ is out of reach.
  dir.write_file("1/lockfile", "x");
  EXPECT_EQ(lockfile_beside(deep / "LeagueClient.exe"), std::nullopt);
  // Five above bin/ is the last folder probed.
  const auto far = dir.write_file("1/2/lockfile", "x");
  EXPECT_EQ(lockfile_beside(deep / "LeagueClient.exe"), far);
  // The nearest one wins; a folder named lockfile is no lockfile.
  fs::create_directories(deep / "lockfile");
  const auto near = dir.write_file("1/2/3/4/5/6/lockfile", "x");
  EXPECT_EQ(lockfile_beside(deep / "LeagueClient.exe"), near);
  // The walk stops at the root.
  EXPECT_EQ(lockfile_beside("/LeagueClient.exe"), std::nullopt);
}

// Walk-through: the manual path equals a/lockfile element by element and keeps its doubled
// spelling. Pid 1 adds b, pid 2 has no exe, and pid 3 probes a/sub and then finds a, which is a
// repeat. Pid 4 gives a again. The defaults add d/lockfile, which is not checked for existence,
// and b again.
TEST(LockfileCandidates, ManualFirstThenUxThenClientsThenDefaultsWithoutRepeats) {
  TempDir dir("lt-discovery");
  const auto a = dir.write_file("a/lockfile", "x");
  const auto b = dir.write_file("b/lockfile", "x");
  const auto process = [](std::uint32_t pid, std::optional<fs::path> exe) {
    return ProcessInfo{"p", {}, std::move(exe), pid};
  };
  const std::vector<ProcessInfo> ux = {process(1, dir / "b/LeagueClientUx.exe"), process(2, std::nullopt),
                                       process(3, dir / "a/sub/LeagueClientUx.exe")};
  const std::vector<ProcessInfo> clients = {process(4, dir / "a/LeagueClient.exe")};
  const std::vector<fs::path> defaults = {dir / "d/lockfile", b};

  // The manual path names the same file as the one beside the executable (spelled with a
  // doubled separator): it is read once, in the first place.
  const fs::path manual = dir.path().string() + "/a//lockfile";
  EXPECT_EQ(lockfile_candidates(manual, ux, clients, defaults), (std::vector<fs::path>{manual, b, dir / "d/lockfile"}));
  EXPECT_EQ(lockfile_candidates(std::nullopt, ux, clients, defaults),
            (std::vector<fs::path>{b, a, dir / "d/lockfile"}));
}

// Pids are given as 3, 2, 1; the output follows that order minus ended pid 2. The lone byte \xc3
// in a name becomes the replacement character.
TEST(CollectProcessInfos, SkipsEndedProcessesAndRepairsText) {
  FakeProcessTable table({{1, "LeagueClientUx.exe", {"a\xff", "b"}, fs::path("/x/y")},
                          {2, "LeagueClient.exe", {}, {}, /*ends_after_listing=*/true},
                          {3, "LeagueClient\xc3", {}, {}}});
  const std::uint32_t pids[] = {3, 2, 1};
  const auto infos = collect_process_infos(table, pids);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].pid, 3u);
  EXPECT_EQ(infos[0].name, "LeagueClient\xef\xbf\xbd");
  EXPECT_EQ(infos[1].pid, 1u);
  EXPECT_EQ(infos[1].cmd, (std::vector<std::string>{"a\xef\xbf\xbd", "b"}));
  EXPECT_EQ(infos[1].exe, fs::path("/x/y"));
}

}  // namespace
}  // namespace lcu

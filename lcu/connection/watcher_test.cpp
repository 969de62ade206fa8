// The watcher's cycle and loop against a scripted environment: discovery, the summoner probe and
// the sleep are fakes, the client build is the real one (it does no I/O). The loop runs on the
// test thread; the fake sleep records each wait and what the cycle before it published, so
// nothing here waits for real time.
#include "lcu/connection/watcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "lcu/util/ui_language.hpp"

namespace lcu {
namespace {

using namespace std::chrono_literals;
using CS = ConnectionStatus;

// Only port and password decide whether the watcher rebuilds a client; pid and source are carried
// through and shown in the status.
LcuCredentials creds(std::uint16_t port, std::string password = "pw",
                     CredentialSource source = {CredentialSource::ProcessCommandLine{}}, std::uint32_t pid = 4242) {
  return LcuCredentials{port, std::move(password), std::move(source), pid};
}

// Has both a puuid and a nonzero summonerId, so the cycle treats this summoner as logged in.
Summoner player(std::int64_t level = 30) {
  Summoner s;
  s.puuid = "0123456789abcdef0123456789abcdef";
  s.game_name = "Spieler";
  s.tag_line = "EUW";
  s.summoner_id = 77;
  s.summoner_level = level;
  s.profile_icon_id = 4000;
  return s;
}

CS connected(std::uint16_t port, std::int64_t level = 30,
             CredentialSource source = {CredentialSource::ProcessCommandLine{}}) {
  // Built through summoner_brief, so expected statuses follow the same name fallback and clamping
  // as the code under test.
  return CS{CS::Connected{port, std::move(source), summoner_brief(player(level))}};
}
CS not_running(std::uint32_t retry) { return CS{CS::NotRunning{retry}}; }
CS not_logged_in(std::uint16_t port, std::uint32_t retry) { return CS{CS::NotLoggedIn{port, retry}}; }
CS error(std::string message, std::uint32_t retry) { return CS{CS::Error{std::move(message), retry}}; }

// A Status error is how the probe reports an HTTP answer such as 404; the cycle turns it into
// NotLoggedIn.
LcuError http_404() { return LcuError::Status{404, std::string(kSummonerProbePath), "{}"}; }
// An Http error without peer_refused, so the cycle publishes it as Error with no certificate note.
LcuError timed_out() { return LcuError::Http{"Timeout was reached: Operation timed out"}; }

// A default Cycle is one in which no client is running.
struct Cycle {
  Result<LcuCredentials, LcuError> discovery = fail(LcuError{LcuError::NotRunning{}});
  Result<Summoner, LcuError> probe = fail(http_404());  // used only when discovery succeeds
  Result<void, LcuError> build = {};                    // an error replaces the real build
  std::function<void(LcuWatcher&)> during_wait;         // runs inside the wait after the cycle
};

Cycle found(LcuCredentials credentials, Result<Summoner, LcuError> probe) {
  Cycle c;
  c.discovery = std::move(credentials);
  c.probe = std::move(probe);
  return c;
}

// published is empty when the sender did not change since the previous wait, which is how an
// unchanged status shows up.
struct Observed {
  std::chrono::milliseconds wait;
  std::optional<CS> published;  // what the cycle published, if anything
  bool slot_filled;
  bool operator==(const Observed&) const = default;
};

struct ScriptRun {
  std::vector<Observed> observed;
  std::vector<LcuCredentials> builds;
  std::vector<std::optional<std::filesystem::path>> discovery_paths;
};

// Runs one cycle per script entry, then stops the loop from inside the last wait.
ScriptRun run_script(LcuWatcher& watcher, const std::vector<Cycle>& script) {
  ScriptRun run;
  size_t i = 0;
  // Subscribed before the loop starts, so the receiver has already seen Starting and has_changed
  // reports only what cycles publish.
  StatusReceiver published = watcher.subscribe_status();
  WatcherEnv env;
  // Every fake indexes the script with i, which only the sleep advances, so each cycle reads its
  // own entry.
  env.discover = [&](const std::optional<std::filesystem::path>& path) {
    run.discovery_paths.push_back(path);
    return script.at(i).discovery;
  };
  env.build_client = [&](const LcuCredentials& c) -> Result<LcuClient, LcuError> {
    run.builds.push_back(c);
    // A scripted error replaces the build; otherwise the real build_lcu_client runs with default
    // options.
    if (!script.at(i).build) return fail(script.at(i).build.error());
    return build_lcu_client(c);
  };
  env.probe = [&](const LcuClient&) { return script.at(i).probe; };
  env.sleep = [&](std::chrono::milliseconds wait, std::stop_token) {
    std::optional<CS> change;
    if (published.has_changed()) change = published.borrow_and_update();
    // slot_filled is read after the cycle released its locks, through the same accessor commands
    // use.
    run.observed.push_back({wait, change, stored_client(watcher).has_value()});
    if (script.at(i).during_wait) script.at(i).during_wait(watcher);
    // Returning false after the last entry makes run_watcher return, so the loop ends by itself on
    // the test thread; the empty stop token is never requested.
    return ++i < script.size();
  };
  run_watcher(watcher, env, {});
  return run;
}

TEST(Watcher, StartsAsStartingWithNoClientAndNoPath) {
  LcuWatcher watcher;
  EXPECT_EQ(current_status(watcher), CS{CS::Starting{}});
  EXPECT_FALSE(stored_client(watcher));
  EXPECT_FALSE(current_client(watcher));
  EXPECT_FALSE(manual_lockfile_path(watcher));
}

TEST(Watcher, WithoutAClientTheBackoffGrowsToFifteenSecondsAndThenPublishesNothing) {
  LcuWatcher watcher;
  ScriptRun run = run_script(watcher, std::vector<Cycle>(8));
  // Discovery fails every time, so retry_ms doubles from 1000 and stops at 15000; from then on
  // each status equals the last and nothing is published.
  EXPECT_EQ(run.observed, (std::vector<Observed>{
                              {1000ms, not_running(1000), false},
                              {2000ms, not_running(2000), false},
                              {4000ms, not_running(4000), false},
                              {8000ms, not_running(8000), false},
                              {15000ms, not_running(15000), false},
                              {15000ms, std::nullopt, false},
                              {15000ms, std::nullopt, false},
                              {15000ms, std::nullopt, false},
                          }));
  // No credentials were ever found, so no build was attempted.
  EXPECT_TRUE(run.builds.empty());
}

TEST(Watcher, StatusSequenceThroughLoginLevelUpQuitAndAFailingProbe) {
  LcuWatcher watcher;
  Summoner anonymous;  // the client answers, but without summonerId and puuid
  Summoner puuid_only;
  puuid_only.puuid = player().puuid;
  puuid_only.game_name = "Spieler";
  Summoner id_only;
  id_only.summoner_id = 9;
  ScriptRun run = run_script(watcher, {
                                          {},                                      // no client
                                          found(creds(51234), fail(http_404())),   // client up, login screen
                                          found(creds(51234), anonymous),          // still nobody
                                          found(creds(51234), player(30)),         // logged in
                                          found(creds(51234), player(30)),         // unchanged
                                          found(creds(51234), player(31)),         // level-up
                                          {},                                      // client quit
                                          found(creds(51234), fail(timed_out())),  // back, but the request fails
                                          found(creds(51234), fail(timed_out())),  // same failure, longer backoff
                                          found(creds(51234), puuid_only),         // a puuid alone is a player
                                          found(creds(51234), id_only),            // so is a summonerId alone
                                      });
  ScopedUiLanguage german(0);
  const std::string timeout_text = fmt_lcu_error(timed_out());
  Summoner s = puuid_only;
  CS puuid_player{CS::Connected{51234, {CredentialSource::ProcessCommandLine{}}, summoner_brief(s)}};
  CS id_player{CS::Connected{51234, {CredentialSource::ProcessCommandLine{}}, summoner_brief(id_only)}};
  // Waits follow the backoff: 1000 for NotRunning, 2000 and 4000 for the two NotLoggedIn cycles,
  // then 5000 for each connected cycle. A connected cycle resets the backoff, so the quit cycle is
  // back at 1000 and the two timeouts wait 2000 and 4000. puuid_only has summonerId 0 and id_only
  // has no puuid, yet each counts as logged in.
  EXPECT_EQ(run.observed, (std::vector<Observed>{
                              {1000ms, not_running(1000), false},
                              {2000ms, not_logged_in(51234, 2000), true},
                              {4000ms, not_logged_in(51234, 4000), true},
                              {5000ms, connected(51234, 30), true},
                              {5000ms, std::nullopt, true},
                              {5000ms, connected(51234, 31), true},
                              {1000ms, not_running(1000), false},
                              {2000ms, error(timeout_text, 2000), true},
                              {4000ms, error(timeout_text, 4000), true},
                              {5000ms, puuid_player, true},
                              {5000ms, id_player, true},
                          }));
  // Built at the first sighting and again after the quit emptied the slot; kept in between.
  EXPECT_EQ(run.builds.size(), 2u);
}

TEST(Watcher, KeepsTheClientWhilePortAndPasswordStayAndRebuildsOtherwise) {
  const CredentialSource lockfile{CredentialSource::Lockfile{"C:\\Riot Games\\lockfile"}};
  struct Step {
    LcuCredentials credentials;
    bool rebuilt;
  };
  // Step two changes only source and pid and keeps the client; steps three and four change port,
  // then password, and each forces a build.
  const std::vector<Step> steps = {
      {creds(50000, "a"), true},  {creds(50000, "a", lockfile, 999), false},  // source and pid are not compared
      {creds(50001, "a"), true},                                              // new port
      {creds(50001, "b"), true},                                              // new password
      {creds(50001, "b"), false},
  };
  LcuWatcher watcher;
  std::vector<Cycle> script;
  std::vector<const LoopbackCaVerifier*> verifiers;
  std::vector<CS> statuses;
  for (const Step& step : steps) {
    Cycle c = found(step.credentials, player());
    // Records the kept client's verifier pointer after each cycle; a changed pointer marks a
    // rebuild.
    c.during_wait = [&](LcuWatcher& w) {
      verifiers.push_back(stored_client(w)->verifier().get());
      statuses.push_back(current_status(w));
    };
    script.push_back(std::move(c));
  }
  ScriptRun run = run_script(watcher, script);
  ASSERT_EQ(verifiers.size(), steps.size());
  for (size_t i = 1; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(verifiers[i] != verifiers[i - 1], steps[i].rebuilt);
  }
  // Three builds: the first sighting, the new port and the new password.
  EXPECT_EQ(run.builds.size(), 3u);
  // The status names this cycle's source even when the client was kept.
  EXPECT_EQ(statuses[1], connected(50000, 30, lockfile));
}

TEST(Watcher, AFailedBuildPublishesItsErrorAndEmptiesTheSlot) {
  LcuWatcher watcher;
  Cycle good = found(creds(50000, "a"), player());
  Cycle broken = found(creds(50001, "a"), player());
  broken.build = fail(LcuError{LcuError::Tls{"kaputt"}});
  ScopedUiLanguage english(1);
  ScriptRun run = run_script(watcher, {good, broken});
  // The new port forces a build, which fails and empties the slot. The wait is 1000 because the
  // connected first cycle reset the backoff.
  EXPECT_EQ(run.observed[1], (Observed{1000ms, error("TLS setup failed: kaputt", 1000), false}));
}

TEST(Watcher, CurrentClientOnlyWhileConnectedStoredClientWhileKept) {
  struct Row {
    const char* what;
    Cycle cycle;
    bool current;
    bool stored;
  };
  std::vector<Row> rows = {
      {"connected", found(creds(50000), player()), true, true},
      {"not logged in", found(creds(50000), fail(http_404())), false, true},
      {"probe failed", found(creds(50000), fail(timed_out())), false, true},
      {"not running", {}, false, false},
  };
  // Each row gets a fresh watcher and one cycle; the accessors are read inside the wait after that
  // cycle.
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    LcuWatcher watcher;
    std::optional<bool> current, stored;
    row.cycle.during_wait = [&](LcuWatcher& w) {
      current = current_client(w).has_value();
      stored = stored_client(w).has_value();
    };
    run_script(watcher, {row.cycle});
    EXPECT_EQ(current, row.current);
    EXPECT_EQ(stored, row.stored);
  }
}

TEST(Watcher, AnErrorIsPublishedAgainInTheNewLanguageAfterASwitch) {
  LcuWatcher watcher;
  ScopedUiLanguage start(0);
  // Six timeouts reach the 15000 cap by the fifth cycle, so the sixth status would equal the
  // fifth; switching language in the fifth wait changes the message and makes the sixth cycle
  // publish again.
  std::vector<Cycle> script(6, found(creds(50000), fail(timed_out())));
  script[4].during_wait = [](LcuWatcher&) { ui_language.store(1); };
  ScriptRun run = run_script(watcher, script);
  const std::string german = "HTTP-Fehler: Timeout was reached: Operation timed out";
  const std::string english = "HTTP error: Timeout was reached: Operation timed out";
  EXPECT_EQ(run.observed[4].published, error(german, 15000));
  EXPECT_EQ(run.observed[5].published, error(english, 15000));
}

TEST(Watcher, AManualPathStoredDuringAWaitIsUsedByTheNextCycle) {
  LcuWatcher watcher;
  std::vector<Cycle> script(4);
  script[0].during_wait = [](LcuWatcher& w) { set_lockfile_path(w, " D:\\Games\\lockfile "); };
  // This text trims to empty, so it clears the path; cycles three and four therefore pass no path
  // to discovery.
  script[1].during_wait = [](LcuWatcher& w) { set_lockfile_path(w, " \t\xE3\x80\x80"); };
  ScriptRun run = run_script(watcher, script);
  EXPECT_EQ(run.discovery_paths,
            (std::vector<std::optional<std::filesystem::path>>{
                std::nullopt, std::filesystem::path(" D:\\Games\\lockfile "), std::nullopt, std::nullopt}));
}

TEST(Watcher, SetLockfilePathStoresTextVerbatimAndClearsOnBlank) {
  struct Row {
    std::optional<std::string> given;
    std::optional<std::string> stored;
  };
  const Row rows[] = {
      {"/home/p/lockfile", "/home/p/lockfile"},
      {" C:\\Riot Games\\lockfile ", " C:\\Riot Games\\lockfile "},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\t\n\xC2\xA0\xE2\x80\xA8", std::nullopt},  // tab, LF, NBSP, LINE SEPARATOR
      {std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.given.value_or("<absent>"));
    LcuWatcher watcher;
    // Each row starts from a stored path, so a blank or absent value must clear it rather than
    // leave the old one in place.
    set_lockfile_path(watcher, "/previous/lockfile");
    set_lockfile_path(watcher, row.given);
    auto stored = manual_lockfile_path(watcher);
    ASSERT_EQ(stored.has_value(), row.stored.has_value());
    if (stored) {
      EXPECT_EQ(stored->string(), *row.stored);
    }
  }
}

TEST(Watcher, SummonerBriefFallsBackToTheDisplayNameAndZeroesWhatDoesNotFit) {
  struct Row {
    std::string game_name, display_name;
    std::int64_t level, icon;
    SummonerBrief brief;
  };
  // Rows cover the display_name fallback, both names empty, -1 and 4294967296 clamped to 0, and
  // 4294967295 kept as the largest value that fits.
  const Row rows[] = {
      {"Spieler", "Alt", 30, 4000, {"Spieler", "EUW", 30, 4000}},
      {"", "Anzeigename", 30, 4000, {"Anzeigename", "EUW", 30, 4000}},
      {"", "", 30, 4000, {"", "EUW", 30, 4000}},
      {"S", "", -1, -1, {"S", "EUW", 0, 0}},
      {"S", "", 4294967296, 4294967296, {"S", "EUW", 0, 0}},
      {"S", "", 4294967295, 0, {"S", "EUW", 4294967295u, 0}},
  };
  for (const Row& row : rows) {
    Summoner s;
    s.game_name = row.game_name;
    s.display_name = row.display_name;
    s.tag_line = "EUW";
    s.summoner_level = row.level;
    s.profile_icon_id = row.icon;
    EXPECT_EQ(summoner_brief(s), row.brief) << row.game_name << "/" << row.display_name;
  }
}

TEST(Watcher, TheCertificateNoteOnlyFollowsARefusedCertificate) {
  PeerCertInfo rejected;
  rejected.subject = "CN=127.0.0.1, O=Andere";
  rejected.rejected = "invalid peer certificate: UnknownIssuer";
  PeerCertInfo accepted = rejected;
  accepted.rejected.reset();
  const LcuError refused = LcuError::Http{
      "SSL peer certificate or SSH remote key was not OK: SSL certificate problem: "
      "unable to get local issuer certificate",
      true};
  const LcuError refused_bare = LcuError::Http{"SSL peer certificate or SSH remote key was not OK", true};
  const LcuError connection_refused =
      LcuError::Http{"Couldn't connect to server: Failed to connect to 127.0.0.1 port 1"};
  const std::string note =
      " (TLS: Zertifikat 'CN=127.0.0.1, O=Andere' abgelehnt: "
      "invalid peer certificate: UnknownIssuer)";
  struct Row {
    const char* what;
    LcuError error;
    std::optional<PeerCertInfo> peer;
    bool noted;
  };
  // Only the first two rows pair a refusal with a rejecting record. The rest pair a rejecting
  // record with unrelated failures, or a refusal with an accepting or absent record.
  const Row rows[] = {
      {"refused certificate", refused, rejected, true},
      {"refused, no details", refused_bare, rejected, true},
      {"stale rejection, connection refused", connection_refused, rejected, false},
      {"stale rejection, time-out", timed_out(), rejected, false},
      {"refusal but the record accepted", refused, accepted, false},
      {"refusal without a record", refused, std::nullopt, false},
      {"a status is never a certificate problem", http_404(), rejected, false},
  };
  // Run in both languages: fmt_lcu_error's part changes with the language while the note stays the
  // same.
  for (std::uint8_t lang : {0, 1}) {
    ScopedUiLanguage language(lang);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      std::string expected = fmt_lcu_error(row.error) + (row.noted ? note : "");
      EXPECT_EQ(probe_error_message(row.error, row.peer), expected);
    }
  }
}

TEST(Watcher, NotConnectedMessageIsGermanOnlyForLanguageZero) {
  const std::pair<std::uint8_t, const char*> rows[] = {
      {0, "Nicht mit dem League Client verbunden"},
      {1, "Not connected to the League client"},
      {2, "Not connected to the League client"},
      {255, "Not connected to the League client"},
  };
  for (auto [lang, text] : rows) {
    ScopedUiLanguage language(lang);
    EXPECT_EQ(not_connected_message(), text);
  }
}

TEST(Watcher, TheWaitEndsAtAStopRequestAndReportsIt) {
  // An empty token can never be stopped, so the short wait runs out and gives true.
  EXPECT_TRUE(sleep_unless_stopped(1ms, {}));
  std::stop_source stop;
  std::jthread sleeper([&] { EXPECT_FALSE(sleep_unless_stopped(24h, stop.get_token())); });
  stop.request_stop();
  sleeper.join();  // would hang for a day if the wait ignored the token
  // A stop requested before the call makes the wait return false at once.
  EXPECT_FALSE(sleep_unless_stopped(24h, stop.get_token()));
}

TEST(Watcher, TheWatcherThreadRunsCyclesUntilItIsStopped) {
  LcuWatcher watcher;
  WatcherEnv env;
  std::atomic<int> cycles = 0;
  env.discover = [&](const std::optional<std::filesystem::path>&) -> Result<LcuCredentials, LcuError> {
    ++cycles;
    return fail(LcuError{LcuError::NotRunning{}});
  };
  env.sleep = sleep_unless_stopped;
  StatusReceiver rx = watcher.subscribe_status();
  {
    std::jthread thread = start_watcher(watcher, env);
    // Returns once the first cycle has published NotRunning; leaving the scope destroys the
    // jthread, which requests stop and joins while the loop sits in its 1000 ms wait.
    ASSERT_EQ(rx.wait_changed(), watch::WaitResult::Changed);
  }  // stops and joins; the 1 s wait ends at the stop request
  // Exactly one cycle, because the stop cut the first wait short and run_watcher returned on the
  // sleep's false.
  EXPECT_EQ(cycles.load(), 1);
  EXPECT_EQ(current_status(watcher), not_running(1000));
}

}  // namespace
}  // namespace lcu

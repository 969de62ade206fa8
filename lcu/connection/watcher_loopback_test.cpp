// The watcher against the fake League client on loopback: real discovery (over an in-memory
// process table), the real client with TLS pinned to the test root, the real probe, and the
// status forwarder. Only the wait between cycles is a gate the test opens one cycle at a time.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "lcu/connection/process_table.hpp"
#include "lcu/connection/status_forwarder.hpp"
#include "lcu/connection/watcher.hpp"
#include "lcu/util/ui_language.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/temp_dir.hpp"
#include "testsupport/test_pki.hpp"

namespace lcu {
namespace {

using namespace std::chrono_literals;
using CS = ConnectionStatus;
using testsupport::FakeLeagueClient;
using testsupport::FakeLeagueClientOptions;
using testsupport::TestPki;
namespace reply = testsupport::reply;

constexpr std::uint32_t kPid = 4242;
constexpr std::string_view kSummonerJson =
    R"({"accountId":1,"displayName":"","gameName":"Spieler","profileIconId":4000,)"
    R"("puuid":"0123456789abcdef0123456789abcdef","summonerId":77,"summonerLevel":30,)"
    R"("tagLine":"EUW"})";
const SummonerBrief kBrief{"Spieler", "EUW", 30, 4000};

// One League UX process whose command line carries port and password (or cannot be read).
class ClientProcessTable : public lcu::ProcessTable {
 public:
  void run(std::uint16_t port, const std::string& password) {
    std::lock_guard lock(mutex_);
    running_ = true;
    cmd_ = {"LeagueClientUx.exe", "--app-port=" + std::to_string(port), "--remoting-auth-token=" + password};
  }
  void run_with_hidden_command_line() {
    std::lock_guard lock(mutex_);
    running_ = true;
    cmd_.clear();
  }
  void quit() {
    std::lock_guard lock(mutex_);
    running_ = false;
  }

  std::vector<lcu::ProcessName> list_processes() const override {
    std::lock_guard lock(mutex_);
    std::vector<lcu::ProcessName> out = {{1, "systemd"}};
    if (running_) out.push_back({kPid, "LeagueClientUx.exe"});
    return out;
  }
  std::optional<lcu::ProcessDetails> process_details(std::uint32_t pid) const override {
    std::lock_guard lock(mutex_);
    if (!running_ || pid != kPid) return std::nullopt;
    return lcu::ProcessDetails{"LeagueClientUx.exe", cmd_, std::nullopt};
  }
  std::vector<std::filesystem::path> windows_path_locations(std::string_view,
                                                            std::span<const std::uint32_t>) const override {
    return {};
  }

 private:
  mutable std::mutex mutex_;
  bool running_ = false;
  std::vector<std::string> cmd_;
};

// The wait between cycles: holds the watcher until the test lets the next cycle run.
class CycleGate {
 public:
  bool sleep(std::chrono::milliseconds wait, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    waits_.push_back(wait);
    ++finished_;
    cv_.notify_all();
    cv_.wait(lock, stop, [&] { return allowed_ >= finished_; });
    return !stop.stop_requested();
  }
  // Waits until `count` cycles have finished in all.
  void await_cycles(int count) {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(cv_.wait_for(lock, 30s, [&] { return finished_ >= count; }));
  }
  // Lets one more cycle run and waits until it has finished.
  void step() {
    int target;
    {
      std::lock_guard lock(mutex_);
      target = ++allowed_ + 1;
    }
    cv_.notify_all();
    await_cycles(target);
  }
  std::vector<std::chrono::milliseconds> waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any cv_;
  int finished_ = 0;
  int allowed_ = 0;
  std::vector<std::chrono::milliseconds> waits_;
};

class StatusLineSink {
 public:
  bool emit(std::string_view name, std::string_view payload) {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name) + " " + std::string(payload));
    cv_.notify_all();
    return true;
  }
  // Waits until the last event carries `status`.
  bool await_last(const CS& status) {
    const std::string wanted = "status-changed " + serialize_connection_status(status);
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, 10s, [&] { return !events_.empty() && events_.back() == wanted; });
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> events_;
};

class WatcherLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    WatcherEnv env = system_watcher_env(processes_, testsupport::test_client_options());
    env.sleep = [this](std::chrono::milliseconds wait, std::stop_token stop) {
      return gate_.sleep(wait, std::move(stop));
    };
    forwarder_ = start_status_forwarder(
        [this](std::string_view name, std::string_view payload) { return sink_.emit(name, payload); },
        watcher_.subscribe_status());
    thread_ = start_watcher(watcher_, std::move(env));
    gate_.await_cycles(1);
  }
  void TearDown() override {
    thread_ = {};
    forwarder_ = {};
  }

  // Starts a fake League client that answers the summoner request with a logged-in player.
  std::unique_ptr<FakeLeagueClient> start_fake(FakeLeagueClientOptions options = {}) {
    auto fake = std::make_unique<FakeLeagueClient>(std::move(options));
    fake->set_reply(std::string(kSummonerProbePath), reply::Answer{200, std::string(kSummonerJson)});
    return fake;
  }
  CS status() { return current_status(watcher_); }
  CS connected(std::uint16_t port, CredentialSource source = {CredentialSource::ProcessCommandLine{}}) {
    return CS{CS::Connected{port, std::move(source), kBrief}};
  }

  ClientProcessTable processes_;
  CycleGate gate_;
  StatusLineSink sink_;
  LcuWatcher watcher_;
  std::jthread forwarder_;
  std::jthread thread_;
};

TEST_F(WatcherLoopback, FollowsTheClientThroughStartLogoutQuitAndRestart) {
  EXPECT_EQ(status(), CS{CS::NotRunning{1000}});

  auto fake = start_fake();
  processes_.run(fake->port(), fake->password());
  gate_.step();
  EXPECT_EQ(status(), connected(fake->port()));
  ASSERT_TRUE(current_client(watcher_));
  const LoopbackCaVerifier* first_client = stored_client(watcher_)->verifier().get();

  // Nothing changed: the client is kept and nothing is published.
  gate_.step();
  EXPECT_EQ(stored_client(watcher_)->verifier().get(), first_client);

  fake->set_reply(std::string(kSummonerProbePath), reply::Answer{404, R"({"message":"no"})"});
  gate_.step();
  EXPECT_EQ(status(), (CS{CS::NotLoggedIn{fake->port(), 1000}}));
  EXPECT_FALSE(current_client(watcher_));
  EXPECT_TRUE(stored_client(watcher_));

  fake->stop();
  processes_.quit();
  gate_.step();
  EXPECT_EQ(status(), CS{CS::NotRunning{2000}});
  EXPECT_FALSE(stored_client(watcher_));
  EXPECT_FALSE(current_client(watcher_));

  EXPECT_EQ(gate_.waits(), (std::vector<std::chrono::milliseconds>{1000ms, 5000ms, 5000ms, 1000ms, 2000ms}));
  ASSERT_TRUE(sink_.await_last(status()));
  for (const std::string& event : sink_.events()) {
    EXPECT_EQ(event.find("starting"), std::string::npos) << event;
  }
}

TEST_F(WatcherLoopback, ARestartWithANewPasswordBuildsANewClient) {
  auto fake = start_fake();
  processes_.run(fake->port(), fake->password());
  gate_.step();
  ASSERT_EQ(status(), connected(fake->port()));
  const LoopbackCaVerifier* old_client = stored_client(watcher_)->verifier().get();

  // The client restarts between two cycles on the same port with a new password. Kept, the old
  // client would be refused (401) and the status would drop to notLoggedIn.
  const std::uint16_t port = fake->port();
  fake.reset();
  FakeLeagueClientOptions options;
  options.port = port;
  options.password = "a-new-password";
  fake = start_fake(options);
  processes_.run(port, options.password);
  gate_.step();
  EXPECT_EQ(status(), connected(port));
  EXPECT_NE(stored_client(watcher_)->verifier().get(), old_client);
  EXPECT_EQ(stored_client(watcher_)->password(), "a-new-password");
}

TEST_F(WatcherLoopback, AForeignCertificateIsNamedAndAStaleRefusalIsNot) {
  ScopedUiLanguage english(1);
  FakeLeagueClientOptions options;
  options.certificate = testsupport::issue(TestPki::shared().other_root, {});
  auto fake = start_fake(options);
  processes_.run(fake->port(), fake->password());
  gate_.step();
  const CS refused = status();
  const auto* error = std::get_if<CS::Error>(&refused.value);
  ASSERT_NE(error, nullptr) << serialize_connection_status(refused);
  EXPECT_EQ(error->retry_in_ms, 2000u);
  EXPECT_EQ(error->message.rfind("HTTP error: ", 0), 0u) << error->message;
  const std::string note = " (TLS: Zertifikat 'CN=127.0.0.1' abgelehnt: invalid peer certificate: UnknownIssuer)";
  ASSERT_GE(error->message.size(), note.size());
  EXPECT_EQ(error->message.substr(error->message.size() - note.size()), note);
  EXPECT_TRUE(stored_client(watcher_));  // a failed probe keeps the client

  // Same port and password, but now nothing listens: the kept client still holds the refused
  // certificate's record, which has nothing to do with this failure.
  fake->stop();
  gate_.step();
  const CS unreachable = status();
  error = std::get_if<CS::Error>(&unreachable.value);
  ASSERT_NE(error, nullptr) << serialize_connection_status(unreachable);
  EXPECT_EQ(error->retry_in_ms, 4000u);
  EXPECT_EQ(error->message.find("TLS: Zertifikat"), std::string::npos) << error->message;
}

TEST_F(WatcherLoopback, AManualLockfilePathFindsAClientWhoseCommandLineIsHidden) {
  auto fake = start_fake();
  processes_.run_with_hidden_command_line();
  gate_.step();
  EXPECT_EQ(status(), CS{CS::NotRunning{2000}});

  TempDir dir("lt-watcher");
  const auto lockfile =
      dir.write_file("lockfile", "LeagueClient:" + std::to_string(kPid) + ":" + std::to_string(fake->port()) + ":" +
                                     fake->password() + ":https");
  set_lockfile_path(watcher_, lockfile.string());
  gate_.step();
  EXPECT_EQ(status(), connected(fake->port(), {CredentialSource::Lockfile{lockfile.string()}}));

  set_lockfile_path(watcher_, "  ");
  gate_.step();
  EXPECT_EQ(status(), CS{CS::NotRunning{1000}});
}

}  // namespace
}  // namespace lcu

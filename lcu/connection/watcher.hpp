#pragma once
// The connection watcher: keeps the back end's picture of the League client current. A loop on
// its own thread finds the client's credentials, keeps (or builds) the local API client, asks it
// for the current summoner and publishes the resulting ConnectionStatus whenever it changes.
// Everything else reads that picture through current_status / current_client / stored_client.
//
// Cadence: 5 s after a cycle that ended connected; otherwise a backoff of 1 s that doubles
// after each such cycle up to 15 s, and starts over at 1 s after every connected cycle.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "lcu/connection/client.hpp"
#include "lcu/connection/connection_status.hpp"
#include "lcu/connection/discovery.hpp"
#include "lcu/connection/error.hpp"
#include "lcu/connection/lcu_api.hpp"
#include "lcu/connection/peer_cert_info.hpp"
#include "lcu/connection/watch_channel.hpp"
#include "lcu/util/result.hpp"

namespace lcu {

class ProcessTable;

using StatusSender = watch::Sender<ConnectionStatus>;
using StatusReceiver = watch::Receiver<ConnectionStatus>;

inline constexpr std::chrono::milliseconds kFirstBackoff{1000};
inline constexpr std::chrono::milliseconds kLargestBackoff{15000};
inline constexpr std::chrono::milliseconds kConnectedWait{5000};
inline constexpr std::string_view kSummonerProbePath = api::kCurrentSummoner;

// The backoff between cycles that did not end connected.
class WatcherBackoff {
 public:
  // The backoff as the retry_in_ms of this cycle's status.
  std::uint32_t retry_ms() const { return static_cast<std::uint32_t>(current_.count()); }
  // The wait after a connected cycle; the backoff starts over.
  std::chrono::milliseconds after_connected() {
    current_ = kFirstBackoff;
    return kConnectedWait;
  }
  // The wait after any other cycle (the current backoff); the next one is twice as long, at
  // most kLargestBackoff.
  std::chrono::milliseconds after_failure() {
    auto wait = current_;
    current_ = std::min(current_ * 2, kLargestBackoff);
    return wait;
  }

 private:
  std::chrono::milliseconds current_ = kFirstBackoff;
};

// What a watcher cycle does to the outside world, replaceable in tests.
struct WatcherEnv {
  // Finds the running client's credentials (blocking: enumerates processes, reads files).
  std::function<Result<LcuCredentials, LcuError>(const std::optional<std::filesystem::path>&)> discover;
  // Builds a client for new credentials.
  std::function<Result<LcuClient, LcuError>(const LcuCredentials&)> build_client;
  // Asks the client who is logged in.
  std::function<Result<Summoner, LcuError>(const LcuClient&)> probe;
  // Waits `duration` unless `stop` is requested first; false when stopped.
  std::function<bool(std::chrono::milliseconds, std::stop_token)> sleep;
};

// The real discovery over `processes` (which must outlive the watcher), the real client build,
// the summoner request and a sleep that a stop request cuts short.
WatcherEnv system_watcher_env(const lcu::ProcessTable& processes, LcuClientOptions client_options = {});

// Waits `duration` or until `stop` is requested; false when stopped.
bool sleep_unless_stopped(std::chrono::milliseconds duration, std::stop_token stop);

class LcuWatcher {
 public:
  // Status `Starting`, no client, no manual lockfile path.
  LcuWatcher();
  LcuWatcher(const LcuWatcher&) = delete;
  LcuWatcher& operator=(const LcuWatcher&) = delete;

  // A receiver that has seen the current status and wakes for every later change. Subscribe
  // the forwarder before the watcher starts, so it misses nothing and never sees `Starting`.
  StatusReceiver subscribe_status() const { return status_sender_.subscribe(); }

 private:
  friend ConnectionStatus current_status(const LcuWatcher&);
  friend std::optional<LcuClient> current_client(const LcuWatcher&);
  friend std::optional<LcuClient> stored_client(const LcuWatcher&);
  friend bool publish_status(LcuWatcher&, ConnectionStatus);
  friend void set_lockfile_path(LcuWatcher&, std::optional<std::string>);
  friend std::optional<std::filesystem::path> manual_lockfile_path(const LcuWatcher&);
  friend bool run_watcher_cycle(LcuWatcher&, const WatcherEnv&, std::uint32_t);

  StatusSender status_sender_;
  // Written only by the watcher loop; readers copy the client out and drop the lock at once.
  mutable std::shared_mutex client_mutex_;
  std::optional<LcuClient> client_slot_;
  mutable std::shared_mutex path_mutex_;
  std::optional<std::filesystem::path> manual_path_;
};

// A copy of the published status.
ConnectionStatus current_status(const LcuWatcher& watcher);

// The kept client, but only while the status is Connected.
std::optional<LcuClient> current_client(const LcuWatcher& watcher);

// The kept client whatever the status (also while nobody is logged in, or after a failed probe).
std::optional<LcuClient> stored_client(const LcuWatcher& watcher);

// "Nicht mit dem League Client verbunden" / "Not connected to the League client", as the UI
// language says now: the error of every command that gets no client.
std::string not_connected_message();

// Publishes `status` unless it equals the current one; returns whether it did.
bool publish_status(LcuWatcher& watcher, ConnectionStatus status);

// Stores the manual lockfile path, or clears it when `path` is absent or only white space. The
// text is kept exactly as given (surrounding spaces included). The next cycle uses it.
void set_lockfile_path(LcuWatcher& watcher, std::optional<std::string> path);
std::optional<std::filesystem::path> manual_lockfile_path(const LcuWatcher& watcher);

// The message of an Error status after a failed probe: the error's text, plus a German note
// naming the refused certificate when this very failure was the certificate's refusal. A record
// left by an earlier handshake says nothing about a later refused connection or time-out.
std::string probe_error_message(const LcuError& error, const std::optional<PeerCertInfo>& peer);

// Whether the error is the local API client's failure for a server certificate our verifier
// refused.
bool is_refused_certificate(const LcuError& error);

// The short identity shown by the page: gameName (displayName when empty), tagLine, and level
// and icon id when they fit an unsigned 32-bit number (else 0).
SummonerBrief summoner_brief(const Summoner& summoner);

// One cycle with the given retry_in_ms; returns whether it ended connected.
bool run_watcher_cycle(LcuWatcher& watcher, const WatcherEnv& env, std::uint32_t retry_ms);

// The loop: cycles and waits until `stop` is requested.
void run_watcher(LcuWatcher& watcher, const WatcherEnv& env, std::stop_token stop);

// Runs the loop on its own thread; destroying the handle stops and joins it. `watcher` must
// outlive the thread.
std::jthread start_watcher(LcuWatcher& watcher, WatcherEnv env);

}  // namespace lcu

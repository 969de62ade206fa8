/*
 * Runs the connection watcher's cycle and loop. A cycle reads the manual lockfile path and calls
 * the injected discovery. It then keeps or rebuilds the client in a slot guarded by client_mutex_,
 * probes the current summoner on a copy of that client outside the lock, and publishes one
 * ConnectionStatus through the watch sender. run_watcher repeats cycles with WatcherBackoff waits
 * through the env's sleep until the stop token fires. start_watcher hosts that loop on a jthread
 * that calls fatal if the loop throws, and readers use the free accessors, each taking only its
 * own lock.
 */
#include "lcu/connection/watcher.hpp"

#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "lcu/util/fatal.hpp"
#include "lcu/util/ui_language.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu {

namespace {

// Gives 0 for a negative value or one above the unsigned 32-bit maximum, else the same number: -1
// and 4294967296 give 0, 4294967295 stays 4294967295.
std::uint32_t fit_u32(std::int64_t value) {
  if (value < 0 || value > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return 0;
  return static_cast<std::uint32_t>(value);
}

// Packs message and retry delay into an Error status, so every failure path in the cycle builds it
// the same way.
ConnectionStatus error_status(std::string message, std::uint32_t retry_ms) {
  return ConnectionStatus{ConnectionStatus::Error{std::move(message), retry_ms}};
}

}  // namespace

// Only the sender half of the new channel is kept; receivers come later from subscribe_status,
// each starting from whatever status is current then.
LcuWatcher::LcuWatcher() : status_sender_(watch::channel(ConnectionStatus{}).first) {}

ConnectionStatus current_status(const LcuWatcher& watcher) { return watcher.status_sender_.current(); }

// NotLoggedIn and Error still leave the slot filled, so this status check is the only thing hiding
// the client from commands in those states.
std::optional<LcuClient> current_client(const LcuWatcher& watcher) {
  // The status lock is released before the slot's lock is taken: never both at once.
  if (!std::holds_alternative<ConnectionStatus::Connected>(current_status(watcher).value)) {
    return std::nullopt;
  }
  // The status lock is already released here, so the watcher may publish again or swap the slot
  // before this read, and the copy can come from a later cycle.
  return stored_client(watcher);
}

std::optional<LcuClient> stored_client(const LcuWatcher& watcher) {
  // A shared lock lets many readers copy at once; the watcher's unique lock in the cycle excludes
  // them only while it compares, builds or stores.
  std::shared_lock lock(watcher.client_mutex_);
  return watcher.client_slot_;
}

std::string not_connected_message() {
  // pick_text gets the German text first and the English second; the tests show language 0 picking
  // the first and 1, 2 and 255 the second.
  return std::string(pick_text("Nicht mit dem League Client verbunden", "Not connected to the League client"));
}

bool publish_status(LcuWatcher& watcher, ConnectionStatus status) {
  return watcher.status_sender_.send(std::move(status));
}

void set_lockfile_path(LcuWatcher& watcher, std::optional<std::string> path) {
  std::optional<std::filesystem::path> value;
  // Trimming only decides whether the text counts as blank; the untrimmed string is what gets
  // stored, so " D:\Games\lockfile " keeps both spaces, while " \t" clears the path.
  if (path && !utf8::trim_white_space(*path).empty()) value.emplace(std::move(*path));
  // The path is built before locking, so the unique lock covers only the assignment.
  std::unique_lock lock(watcher.path_mutex_);
  watcher.manual_path_ = std::move(value);
}

std::optional<std::filesystem::path> manual_lockfile_path(const LcuWatcher& watcher) {
  std::shared_lock lock(watcher.path_mutex_);
  // The cycle reads this once at its start, so a path stored mid-cycle takes effect in the next
  // cycle.
  return watcher.manual_path_;
}

bool is_refused_certificate(const LcuError& error) {
  const auto* http = error.get_if<LcuError::Http>();
  // Only an Http error with peer_refused set counts; Status, Tls, NotRunning and any other kind
  // give false.
  return http != nullptr && http->peer_refused;
}

std::string probe_error_message(const LcuError& error, const std::optional<PeerCertInfo>& peer) {
  std::string message = fmt_lcu_error(error);
  // Both must hold: this error is itself a refusal, and the peer record still carries a rejection
  // reason. A refusal with no record, or with a record that accepted, gives the bare text.
  if (is_refused_certificate(error) && peer && peer->rejected) {
    // German whatever the UI language: it names the certificate for a bug report.
    message += " (TLS: Zertifikat '";
    message += peer->subject;
    message += "' abgelehnt: ";
    message += *peer->rejected;
    message += ")";
  }
  return message;
}

SummonerBrief summoner_brief(const Summoner& summoner) {
  SummonerBrief brief;
  // An empty game_name falls back to display_name even when that is empty too, which leaves the
  // name empty.
  brief.game_name = summoner.game_name.empty() ? summoner.display_name : summoner.game_name;
  brief.tag_line = summoner.tag_line;
  // Level and icon id that do not fit 32 unsigned bits become 0 rather than wrapping.
  brief.summoner_level = fit_u32(summoner.summoner_level);
  brief.profile_icon_id = fit_u32(summoner.profile_icon_id);
  return brief;
}

bool run_watcher_cycle(LcuWatcher& watcher, const WatcherEnv& env, std::uint32_t retry_ms) {
  // Read once, so this cycle's discovery sees a single path even if set_lockfile_path runs
  // meanwhile.
  const std::optional<std::filesystem::path> manual_path = manual_lockfile_path(watcher);

  Result<LcuCredentials, LcuError> credentials = env.discover(manual_path);
  if (!credentials) {
    {
      std::unique_lock lock(watcher.client_mutex_);
      // Without credentials the old client is dropped, so stored_client turns empty and the next
      // sighting builds a new one.
      watcher.client_slot_.reset();
    }
    // Discovery fails only with NotRunning; anything else would still be a reason to show.
    if (credentials.error().is<LcuError::NotRunning>()) {
      publish_status(watcher, ConnectionStatus{ConnectionStatus::NotRunning{retry_ms}});
    } else {
      publish_status(watcher, error_status(fmt_lcu_error(credentials.error()), retry_ms));
    }
    return false;
  }

  std::optional<LcuClient> client;
  {
    // One unique lock covers compare, build and store, so readers never see a half-replaced slot;
    // they wait for the length of a build.
    std::unique_lock lock(watcher.client_mutex_);
    std::optional<LcuClient>& slot = watcher.client_slot_;
    // Same port and password: keep the client with its open connections and TLS sessions.
    const bool keep = slot && slot->port() == credentials->port && slot->password() == credentials->password;
    // Pid and credential source take no part in this choice, so a change in either alone keeps the
    // client.
    if (!keep) {
      Result<LcuClient, LcuError> built = env.build_client(*credentials);
      if (!built) {
        slot.reset();
        // Released before publishing so the slot lock and the status lock are never held together.
        lock.unlock();
        publish_status(watcher, error_status(fmt_lcu_error(built.error()), retry_ms));
        return false;
      }
      slot = std::move(*built);
    }
    // From here client is always filled, so the dereferences below need no check.
    client = *slot;
  }

  // The request runs on a copy outside every lock, so commands can read the slot meanwhile.
  Result<Summoner, LcuError> summoner = env.probe(*client);
  if (summoner) {
    // A successful answer with neither a nonzero summoner_id nor a puuid, such as an empty
    // Summoner, still counts as nobody logged in.
    if (summoner->summoner_id != 0 || !summoner->puuid.empty()) {
      // Port and source come from this cycle's credentials, so a kept client is reported under
      // whatever source found it this time.
      publish_status(watcher, ConnectionStatus{ConnectionStatus::Connected{credentials->port, credentials->source,
                                                                           summoner_brief(*summoner)}});
      return true;
    }
    publish_status(watcher, ConnectionStatus{ConnectionStatus::NotLoggedIn{credentials->port, retry_ms}});
    return false;
  }
  if (summoner.error().is<LcuError::Status>()) {
    // The client answers but has nobody logged in yet (login screen, start-up).
    publish_status(watcher, ConnectionStatus{ConnectionStatus::NotLoggedIn{credentials->port, retry_ms}});
    return false;
  }
  // The slot stays filled after a failed probe; the client's last peer record feeds the
  // certificate note only when this error is a refusal.
  publish_status(watcher, error_status(probe_error_message(summoner.error(), client->last_peer_info()), retry_ms));
  return false;
}

void run_watcher(LcuWatcher& watcher, const WatcherEnv& env, std::stop_token stop) {
  WatcherBackoff backoff;
  while (!stop.stop_requested()) {
    // retry_ms is read before the cycle, so a failed cycle publishes the same delay it then waits:
    // 1000, 2000, 4000, 8000, then 15000 from there on.
    const bool connected = run_watcher_cycle(watcher, env, backoff.retry_ms());
    const auto wait = connected ? backoff.after_connected() : backoff.after_failure();
    // A false result means stop was requested and ends the loop at once; otherwise the loop
    // condition checks the token again.
    if (!env.sleep(wait, stop)) return;
  }
}

bool sleep_unless_stopped(std::chrono::milliseconds duration, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  // Nothing notifies wake and the predicate is always false, so the wait ends only at the timeout
  // or at a stop request; the token then decides the result.
  wake.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

WatcherEnv system_watcher_env(const lcu::ProcessTable& processes, LcuClientOptions client_options) {
  WatcherEnv env;
  // processes is captured by reference and must outlive every discovery call; the client options
  // are moved into the build lambda and reused for each rebuild.
  env.discover = [&processes](const std::optional<std::filesystem::path>& manual_path) {
    return discover_credentials(processes, manual_path);
  };
  env.build_client = [options = std::move(client_options)](const LcuCredentials& credentials) {
    return build_lcu_client(credentials, options);
  };
  env.probe = [](const LcuClient& client) { return client.get_json<Summoner>(kSummonerProbePath); };
  env.sleep = sleep_unless_stopped;
  return env;
}

std::jthread start_watcher(LcuWatcher& watcher, WatcherEnv env) {
  // The watcher is captured by reference and env is owned by the lambda; the jthread supplies its
  // own stop token, which its destructor requests before joining.
  return std::jthread([&watcher, env = std::move(env)](std::stop_token stop) {
    try {
      run_watcher(watcher, env, std::move(stop));
    } catch (const std::exception& e) {
      // A watcher that died quietly would leave the page showing a stale status forever.
      fatal(std::string("Verbindungsüberwachung abgebrochen: ") + e.what());
    } catch (...) {
      fatal("Verbindungsüberwachung abgebrochen");
    }
  });
}

}  // namespace lcu

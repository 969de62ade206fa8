/*
 * Supplies a watcher environment in which every discovery, client build and probe fails with
 * NotRunning. Its sleep returns only when the watcher's stop is requested, whatever the delay
 * asked.
 */
#include "testsupport/no_client_watcher.hpp"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace testsupport {

lcu::WatcherEnv no_client_watcher_env(std::function<void()> on_discover) {
  const auto not_running = [] { return lcu::fail(lcu::LcuError{lcu::LcuError::NotRunning{}}); };
  lcu::WatcherEnv env;
  env.discover = [on_discover = std::move(on_discover),
                  not_running](const auto&) -> lcu::Result<lcu::LcuCredentials, lcu::LcuError> {
    if (on_discover) on_discover();
    return not_running();
  };
  env.build_client = [not_running](const lcu::LcuCredentials&) -> lcu::Result<lcu::LcuClient, lcu::LcuError> {
    return not_running();
  };
  env.probe = [not_running](const lcu::LcuClient&) -> lcu::Result<lcu::Summoner, lcu::LcuError> {
    return not_running();
  };
  // The mutex and condition variable are local, and nothing ever notifies them. The predicate is
  // always false, so only the stop token ends the wait, and the result is then false.
  env.sleep = [](std::chrono::milliseconds, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, stop, [] { return false; });
    return false;
  };
  return env;
}

}  // namespace testsupport

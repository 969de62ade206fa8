#pragma once
// The outside world of a watcher on a machine without a League client, for tests and
// benchmarks of the application: discovery finds none, and the wait between cycles ends only
// when the watcher is stopped, so the watcher runs one cycle and then waits for its stop.
#include <functional>

#include "lcu/connection/watcher.hpp"

namespace testsupport {

// `on_discover`, when given, runs at each discovery before it fails (a test counts them there,
// or holds the first cycle until it lets it go).
lcu::WatcherEnv no_client_watcher_env(std::function<void()> on_discover = {});

}  // namespace testsupport

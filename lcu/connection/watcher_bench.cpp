// What one watcher cycle costs outside the network: publishing an unchanged status (every
// connected cycle), publishing a change, the forwarder's copy, and a command's client lookup.
#include <benchmark/benchmark.h>

#include "lcu/connection/status_forwarder.hpp"
#include "lcu/connection/watcher.hpp"

namespace lcu {
namespace {

// Statuses from this helper differ only by level, so two calls with the same level compare equal
// and a new level is a change.
ConnectionStatus connected(std::uint32_t level) {
  return ConnectionStatus{ConnectionStatus::Connected{
      51234, CredentialSource{CredentialSource::Lockfile{"C:\\Riot Games\\League of Legends\\lockfile"}},
      SummonerBrief{"Spielername", "EUW", level, 4000}}};
}

void BM_PublishUnchanged(benchmark::State& state) {
  LcuWatcher watcher;
  // After this first publish every loop call sends an equal status, timing the compare-and-skip
  // path of an unchanged connected cycle.
  publish_status(watcher, connected(30));
  for (auto _ : state) benchmark::DoNotOptimize(publish_status(watcher, connected(30)));
}
BENCHMARK(BM_PublishUnchanged);

void BM_PublishChanged(benchmark::State& state) {
  LcuWatcher watcher;
  std::uint32_t level = 0;
  // The incremented level makes each status new, so every iteration publishes a change.
  for (auto _ : state) benchmark::DoNotOptimize(publish_status(watcher, connected(++level)));
}
BENCHMARK(BM_PublishChanged);

void BM_ForwarderCopyAndSerialize(benchmark::State& state) {
  LcuWatcher watcher;
  StatusReceiver receiver = watcher.subscribe_status();
  std::uint32_t level = 0;
  for (auto _ : state) {
    publish_status(watcher, connected(++level));
    // Each iteration copies the new status out of the receiver and serializes it, as the forwarder
    // does.
    ConnectionStatus copy = receiver.borrow_and_update();
    benchmark::DoNotOptimize(serialize_connection_status(copy));
  }
}
BENCHMARK(BM_ForwarderCopyAndSerialize);

void BM_CurrentClient(benchmark::State& state) {
  LcuWatcher watcher;
  WatcherEnv env;
  env.discover = [](const std::optional<std::filesystem::path>&) -> Result<LcuCredentials, LcuError> {
    return LcuCredentials{51234, "pw", {CredentialSource::ProcessCommandLine{}}, 1};
  };
  env.build_client = [](const LcuCredentials& c) { return build_lcu_client(c); };
  // The fake summoner has only a puuid, which is enough for the cycle to publish Connected.
  env.probe = [](const LcuClient&) -> Result<Summoner, LcuError> {
    Summoner s;
    s.puuid = "0123456789abcdef0123456789abcdef";
    return s;
  };
  // This single cycle fills the slot and publishes Connected, so the loop below times the status
  // check plus the slot copy.
  run_watcher_cycle(watcher, env, 1000);
  for (auto _ : state) benchmark::DoNotOptimize(current_client(watcher));
}
BENCHMARK(BM_CurrentClient);

}  // namespace
}  // namespace lcu

BENCHMARK_MAIN();

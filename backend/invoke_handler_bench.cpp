// Cost of one command call through the bridge and the invoke handler, without a window: a
// synchronous command answered on the calling thread, and an asynchronous one that runs in a
// task of its own (thread start included) and answers from there.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "backend/app.hpp"
#include "backend/commands.hpp"
#include "backend/invoke_handler.hpp"
#include "testsupport/no_client_watcher.hpp"
#include "testsupport/memory_credential_store.hpp"

namespace lt::backend {
namespace {

// An engine with no window: it does nothing, and it says every call is on the main thread.
class QuietEngine final : public webview::Engine {
 public:
  void create_window() override {}
  void load_page() override {}
  void run_loop() override {}
  void dispatch(std::function<void()>) override {}
  bool on_main_thread() const override { return true; }
  void eval(const std::string&) override {}
  lcu::Result<void, std::string> open_external(const std::string&) override { return {}; }
};

// Builds the real application with the program's handler and registry, with a memory credential
// store and no client watcher.
struct Bench {
  Bench() {
    SetupOptions options;
    options.mirror_origin = "https://127.0.0.1:9";
    options.credential_store = std::make_shared<testsupport::MemoryCredentialStore>();
    options.watcher_env = [] { return testsupport::no_client_watcher_env(); };
    // The last argument stores the application's background tasks, so the destructor can end them.
    auto builder = make_app_builder(std::make_shared<const Registry>(build_registry()), options, handler,
                                    [this](BackgroundTasks&& t) { tasks = std::move(t); });
    webview::Context ctx;
    ctx.config.identifier = "dev.corvelle.loltrovanta";
    ctx.config.windows.push_back(webview::WindowConfig{});
    app.emplace(builder.build(std::move(ctx)));
    app->start([this](webview::EngineHost&, webview::EngineOptions o) {
      std::smatch m;
      // The bridge script holds the key that each call message must carry; it is read from there.
      std::regex_search(o.bridge_script, m, std::regex("const key = \"([0-9a-f]+)\""));
      key = m[1];
      return std::make_unique<QuietEngine>();
    });
  }
  // Tasks are cleared first, then detach drops the handler's handle, which the application holding
  // the handler would otherwise keep alive.
  ~Bench() {
    tasks = {};
    handler->detach();
  }

  // One call; waits for its answer.
  void call(const std::string& message) {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    // The answer may come on a task thread; setting done under the mutex and waiting with a
    // predicate catches an answer that comes before the wait starts.
    webview::Resolver resolver(
        [&](webview::Answer) {
          std::lock_guard lock(mutex);
          done = true;
          cv.notify_all();
        },
        "");
    // The call arrives as the page would send it, from the app's own origin and the main window.
    app->host().on_call(message, "trovanta://localhost/index.html", "main", std::move(resolver));
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done; });
  }
  // Builds the JSON call message with the bridge key, the command name and its argument object.
  std::string message(const std::string& cmd, const std::string& args) const {
    return R"({"key":")" + key + R"(","cmd":")" + cmd + R"(","args":)" + args + "}";
  }

  std::shared_ptr<InvokeHandler> handler = std::make_shared<InvokeHandler>();
  std::optional<webview::App> app;
  std::string key;
  BackgroundTasks tasks;
};

void BM_SyncGetStatus(benchmark::State& state) {
  // The setup stays outside the timed loop, so only the calls are measured.
  Bench bench;
  const std::string msg = bench.message("get_status", "{}");
  for (auto _ : state) bench.call(msg);
}
BENCHMARK(BM_SyncGetStatus);

void BM_AsyncSetLockfilePath(benchmark::State& state) {
  Bench bench;
  const std::string msg = bench.message("set_lockfile_path", R"({"path":"/games/League of Legends/lockfile"})");
  for (auto _ : state) bench.call(msg);
}
BENCHMARK(BM_AsyncSetLockfilePath);

void BM_AsyncGetCollectionNotConnected(benchmark::State& state) {
  Bench bench;
  const std::string msg = bench.message("get_collection", "{}");
  for (auto _ : state) bench.call(msg);
}
BENCHMARK(BM_AsyncGetCollectionNotConnected);

}  // namespace
}  // namespace lt::backend

BENCHMARK_MAIN();

// Speed of the shell's own work per call, without the web view: argument decoding, a whole
// command call through the core, an event emission, and serving the page's files.
#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>

#include "platform/webview/app.hpp"
#include "platform/webview/commands.hpp"
#include "platform/webview/reply.hpp"

namespace lt::embedded {
// Declared here for BM_ServePageFiles, which serves every file of this table.
const lt::webview::AssetTable& ui_assets();
}

namespace lt::webview {
namespace {

// Runs dispatched work inline and always claims the main thread, so each call completes on the
// benchmark thread. eval only hands the script to DoNotOptimize, so building the script is not
// dropped.
class NullEngine final : public Engine {
 public:
  void create_window() override {}
  void load_page() override {}
  void run_loop() override {}
  void dispatch(std::function<void()> work) override { work(); }
  bool on_main_thread() const override { return true; }
  void eval(const std::string& script) override { benchmark::DoNotOptimize(script.data()); }
  lcu::Result<void, std::string> open_external(const std::string&) override { return {}; }
};

// decode_arg looks up each name, so the unnamed "ignored" array is never decoded.
void BM_DecodeArgs(benchmark::State& state) {
  auto args = nlohmann::json::parse(R"({"anonymize":true,"quick":false,"ignored":[1,2,3]})");
  for (auto _ : state) benchmark::DoNotOptimize(decode_args<bool, bool>("run_raw_dump", args, {"anonymize", "quick"}));
}
BENCHMARK(BM_DecodeArgs);

// Its lambdas capture this, so a Core must stay where it was built; each benchmark constructs one
// in place.
struct Core {
  CommandSet commands;
  std::optional<App> app;
  std::string key;
  Core() {
    commands.sync("add", {"a", "b"}, [](int64_t a, int64_t b) { return nlohmann::json(a + b); });
    Context ctx;
    ctx.config.windows.push_back(WindowConfig{});
    Builder builder;
    builder.invoke_handler([this](Invoke& call) { return commands.handle(call); });
    app.emplace(builder.build(ctx));
    app->start([this](EngineHost&, EngineOptions options) {
      // The factory gets the bridge script and copies the key from it: 13 is the length of the
      // quoted prefix, and the key ends at the next quote. Every message below must carry this
      // key.
      auto at = options.bridge_script.find("const key = \"") + 13;
      key = options.bridge_script.substr(at, options.bridge_script.find('"', at) - at);
      return std::make_unique<NullEngine>();
    });
  }
};

void BM_SyncCallThroughTheCore(benchmark::State& state) {
  Core core;
  // Serialised once, so the loop times only the call path.
  std::string message = nlohmann::json({{"key", core.key}, {"cmd", "add"}, {"args", {{"a", 40}, {"b", 2}}}}).dump();
  for (auto _ : state) {
    Answer got;
    // The resolver's callback keeps the answer, and its text goes to DoNotOptimize so the reply is
    // not discarded.
    core.app->host().on_call(message, "trovanta://localhost/index.html", "main",
                             Resolver([&got](Answer a) { got = std::move(a); }, ""));
    benchmark::DoNotOptimize(got.text.data());
  }
}
BENCHMARK(BM_SyncCallThroughTheCore);

void BM_EmitToTwoListeners(benchmark::State& state) {
  Core core;
  // Two listeners for the same event, registered through the listen command with handler ids 1 and
  // 2.
  for (int handler : {1, 2}) {
    std::string listen = nlohmann::json({{"key", core.key},
                                         {"cmd", "plugin:event|listen"},
                                         {"args", {{"event", "status-changed"}, {"handler", handler}}}})
                             .dump();
    core.app->host().on_call(listen, "trovanta://localhost/index.html", "main", Resolver([](Answer) {}, ""));
  }
  auto handle = core.app->handle();
  const std::string payload =
      R"({"state":"connected","port":51234,"source":{"kind":"processCommandLine"},"summoner":null})";
  for (auto _ : state) benchmark::DoNotOptimize(handle.emit("status-changed", payload));
}
BENCHMARK(BM_EmitToTwoListeners);

// A collection's answer on its way to the page: the envelope with its digest (arg 1) and the
// digest's share of it alone (arg 0), over ~8 MB of rows shaped like the maxed account's.
void BM_ReplyEnvelopeOfACollection(benchmark::State& state) {
  nlohmann::json skins = nlohmann::json::array();
  // i also supplies each row's skinId and name suffix; the loop stops at 60000 rows.
  for (int i = 0; skins.size() < 60000; ++i)
    skins.push_back({{"skinId", i},
                     {"name", "Pulsefire Ezreal " + std::to_string(i)},
                     {"rarity", "kEpic"},
                     {"purchaseDate", "2021-03-04T05:06:07.000Z"},
                     {"owned", true},
                     {"rp", 1350}});
  // Serialised once outside the loop, so only the digest or envelope work is timed.
  const std::string text = nlohmann::json{{"skins", skins}}.dump();
  for (auto _ : state) {
    if (state.range(0) == 0)
      benchmark::DoNotOptimize(answer_digest(text));
    else
      benchmark::DoNotOptimize(reply_envelope({true, text}));
  }
  // Both arguments count the same input text per iteration, so their throughputs compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReplyEnvelopeOfACollection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each iteration requests every asset by its own path, so every lookup succeeds and each body is
// decompressed; bytes totals the decompressed sizes across all iterations.
void BM_ServePageFiles(benchmark::State& state) {
  const AssetTable& table = lt::embedded::ui_assets();
  size_t bytes = 0;
  for (auto _ : state) {
    for (const Asset& a : table.assets) {
      auto r = serve_asset(table, a.path, "default-src 'self'");
      bytes += r.body.size();
      benchmark::DoNotOptimize(r.body.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ServePageFiles);

}  // namespace
}  // namespace lt::webview

BENCHMARK_MAIN();

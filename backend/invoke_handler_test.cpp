// The application core driven through the framework's real bridge, with a stand-in for the
// window: the setup step, the command table and its dispatch, the status channel and the
// "status-changed" event. The watcher runs on a controlled stand-in of the outside world, so
// a test decides when its first cycle ends.
#include "backend/app.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "backend/app_state.hpp"
#include "backend/app_types.hpp"
#include "backend/command_registry.hpp"
#include "backend/commands.hpp"
#include "backend/website/access_token.hpp"
#include "backend/website/website_client.hpp"
#include "lcu/util/ui_language.hpp"
#include "lt_settings.hpp"
#include "backend/names.hpp"
#include "platform/tasks/task_pool.hpp"
#include "testsupport/fake_engine.hpp"
#include "testsupport/fake_mirror.hpp"
#include "testsupport/fake_website.hpp"
#include "testsupport/memory_credential_store.hpp"
#include "testsupport/no_client_watcher.hpp"

namespace lt::backend {
namespace {

using nlohmann::json;
using ::testsupport::FakeEngine;
using webview::Answer;

// A gate the watcher's first discovery waits at.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return open; });
  }
};

webview::Context test_context() {
  webview::Context ctx;
  ctx.config.product_name = "LoL Trovanta";
  ctx.config.version = lt::settings::kAppVersion;
  ctx.config.identifier = "dev.corvelle.loltrovanta";
  ctx.config.windows.push_back(webview::WindowConfig{});
  webview::Capability cap;
  cap.identifier = "test";
  cap.windows = {"main"};
  cap.commands = {"plugin:event|listen"};
  ctx.capabilities.push_back(cap);
  return ctx;
}

// One command call's answer and the thread it came from.
struct Reply {
  Answer answer;
  std::thread::id thread;
};

class AppCore : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }

  // Nothing leaves loopback: a port where nobody listens.
  static SetupOptions offline_options() {
    SetupOptions o;
    o.mirror_origin = "https://127.0.0.1:9";
    o.website_base_url = "https://127.0.0.1:9";
    return o;
  }

  void TearDown() override {
    gate.release();
    tasks = {};  // stops and joins the watcher and the forwarder
    // Work sent to the main loop holds the application: run it, as the loop would have.
    engine->drain();
    handler->detach();
  }

  void start(SetupOptions options) {
    if (options.mirror_origin.empty()) options.mirror_origin = offline_options().mirror_origin;
    if (!options.credential_store) options.credential_store = store;
    if (!options.watcher_env) options.watcher_env = [this] { return controlled_env(); };
    webview::Builder builder = make_app_builder(std::make_shared<const Registry>(build_registry()), std::move(options),
                                                handler, [this](BackgroundTasks&& t) { tasks = std::move(t); });
    app.emplace(builder.build(test_context()));
    app->start([this](webview::EngineHost&, webview::EngineOptions o) {
      auto e = std::make_unique<FakeEngine>();
      engine = e.get();
      std::smatch m;
      EXPECT_TRUE(std::regex_search(o.bridge_script, m, std::regex("const key = \"([0-9a-f]+)\"")));
      key = m[1];
      return e;
    });
  }

  // Discovery finds no client once the gate is open; the loop then waits for its stop.
  lcu::WatcherEnv controlled_env() {
    return testsupport::no_client_watcher_env([this] {
      ++discoveries;
      gate.wait();
    });
  }

  // Hands a call to the application as the bridge delivers it, without waiting; `done` takes
  // its answer, on whichever thread gives it.
  void send(const std::string& cmd, json args, webview::Resolver::Sink done) {
    webview::Resolver resolver(std::move(done), cmd);
    json message = {{"key", key}, {"cmd", cmd}, {"args", std::move(args)}};
    app->host().on_call(message.dump(), "trovanta://localhost/index.html", "main", std::move(resolver));
  }

  // A call from the page; waits for the answer (running the main loop meanwhile, as the real
  // one would).
  Reply call(const std::string& cmd, json args = json::object()) {
    auto reply = std::make_shared<std::optional<Reply>>();
    auto mutex = std::make_shared<std::mutex>();
    send(cmd, std::move(args), [reply, mutex](Answer a) {
      std::lock_guard lock(*mutex);
      *reply = Reply{std::move(a), std::this_thread::get_id()};
    });
    EXPECT_TRUE(engine->pump_until([&] {
      std::lock_guard lock(*mutex);
      return reply->has_value();
    })) << cmd
        << " never answered";
    std::lock_guard lock(*mutex);
    return reply->value_or(Reply{});
  }

  // The answers of calls sent at once, as they come.
  struct Answers {
    std::mutex mutex;
    std::vector<Answer> list;
  };

  // Sends `count` calls of `cmd`, waiting for none; their answers gather in `into`.
  void send_many(size_t count, const std::string& cmd, const json& args, Answers& into) {
    for (size_t i = 0; i < count; ++i)
      send(cmd, args, [&into](Answer a) {
        std::lock_guard lock(into.mutex);
        into.list.push_back(std::move(a));
      });
  }

  // Runs the main loop until `count` answers have gathered in `answers`.
  bool pump_until_answered(Answers& answers, size_t count) {
    return engine->pump_until([&] {
      std::lock_guard lock(answers.mutex);
      return answers.list.size() == count;
    });
  }

  std::shared_ptr<AppState> state() { return app->handle().state<AppState>(); }

  // Payloads of the "status-changed" events the page received, in order.
  std::vector<json> status_events() {
    std::vector<json> out;
    for (const std::string& s : engine->scripts) {
      if (s.find("event:\"status-changed\"") == std::string::npos) continue;
      for (json& v : testsupport::values_in_script(s)) out.push_back(std::move(v));
    }
    return out;
  }

  std::shared_ptr<testsupport::MemoryCredentialStore> store = std::make_shared<testsupport::MemoryCredentialStore>();
  Gate gate;
  std::atomic<int> discoveries{0};
  std::optional<webview::App> app;
  FakeEngine* engine = nullptr;
  std::string key;
  BackgroundTasks tasks;
  std::shared_ptr<InvokeHandler> handler = std::make_shared<InvokeHandler>();
  lcu::ScopedUiLanguage german{lcu::kUiGerman};
};

std::string not_found(const std::string& name) { return "Command " + name + " not found"; }

// A call from the page and the answer it must get.
struct CallCase {
  std::string command;
  json args;
  bool ok;
  std::string text;
};

TEST_F(AppCore, DispatchByExactNameWithTheFrameworksRejections) {
  const std::string disclaimer = std::string(kDisclaimer);
  const CallCase cases[] = {
      {"app_info", json::object(), true,
       R"({"version":")" LT_APP_VERSION R"(","disclaimer":)" + json(disclaimer).dump() + "}"},
      {"APP_INFO", json::object(), false, not_found("APP_INFO")},
      {"App_info", json::object(), false, not_found("App_info")},
      {"app_info ", json::object(), false, not_found("app_info ")},
      {"", json::object(), false, not_found("")},
      {"run_raw_dump", {{"anonymize", true}, {"quick", true}}, false, "Nicht mit dem League Client verbunden"},
      {"run_raw_dump",
       {{"anonymize", true}},
       false,
       "invalid args `quick` for command `run_raw_dump`: command run_raw_dump missing required key quick"},
      {"run_raw_dump",
       {{"anonymize", "yes"}, {"quick", false}},
       false,
       "invalid args `anonymize` for command `run_raw_dump`: invalid type: string \"yes\", expected a boolean"},
      {"set_language", json::object(), false,
       "invalid args `lang` for command `set_language`: command set_language missing required key lang"},
      {"set_language",
       {{"lang", "fr"}},
       false,
       "invalid args `lang` for command `set_language`: unknown variant `fr`, expected `de` or `en`"},
      {"set_language",
       {{"lang", "DE"}},
       false,
       "invalid args `lang` for command `set_language`: unknown variant `DE`, expected `de` or `en`"},
      {"set_language", {{"lang", "de"}, {"extra", 1}}, true, "null"},
      {"set_lockfile_path",
       {{"path", 7}},
       false,
       "invalid args `path` for command `set_lockfile_path`: invalid type: integer `7`, expected a string"},
      {"set_lockfile_path", json::object(), true, "null"},
      {"link_cancel", json::object(), true, "null"},
      {"get_status", json::object(), true, R"({"state":"starting"})"},
      {"get_collection", json::object(), false, "Nicht mit dem League Client verbunden"},
      {"export_collection",
       {{"format", "xlsx"}},
       false,
       "invalid args `format` for command `export_collection`: unknown variant `xlsx`, expected `json` or `csv`"},
      {"export_collection", {{"format", "csv"}}, false, "Nicht mit dem League Client verbunden"},
  };
  for (const CallCase& c : cases) {
    Reply r = call(c.command, c.args);
    EXPECT_EQ(r.answer.ok, c.ok) << c.command << " " << c.args.dump() << ": " << r.answer.text;
    EXPECT_EQ(r.answer.text, c.text) << c.command << " " << c.args.dump();
  }
}

TEST_F(AppCore, SynchronousCommandsAnswerOnTheMainThreadOthersInTasksOfTheirOwn) {
  const auto main = std::this_thread::get_id();
  // Only these are declared synchronous: everything that waits for input or output runs in a task.
  std::set<std::string> synchronous;
  for (const webview::CommandInfo& command : command_descriptions())
    if (!command.async) synchronous.insert(command.name);
  EXPECT_EQ(synchronous, (std::set<std::string>{"app_info", "set_language", "get_status", "link_cancel"}));
  for (const std::string& sync : synchronous) {
    const json args = sync == "set_language" ? json{{"lang", "de"}} : json::object();
    EXPECT_EQ(call(sync, args).thread, main) << sync;
  }

  // Two calls in quick succession run as two tasks and both answer.
  std::vector<std::optional<Reply>> replies(2);
  std::mutex mutex;
  for (int i = 0; i < 2; ++i) {
    webview::Resolver resolver(
        [&, i](Answer a) {
          std::lock_guard lock(mutex);
          replies[i] = Reply{std::move(a), std::this_thread::get_id()};
        },
        "get_collection");
    json message = {{"key", key}, {"cmd", "get_collection"}, {"args", json::object()}};
    app->host().on_call(message.dump(), "trovanta://localhost/index.html", "main", std::move(resolver));
  }
  ASSERT_TRUE(engine->pump_until([&] {
    std::lock_guard lock(mutex);
    return replies[0] && replies[1];
  }));
  EXPECT_NE(replies[0]->thread, main);
  EXPECT_NE(replies[1]->thread, main);
  // The two task threads may carry the same id: a finished thread's id can be reused at once.
  EXPECT_EQ(replies[0]->answer.text, "Nicht mit dem League Client verbunden");
  EXPECT_EQ(replies[1]->answer.text, "Nicht mit dem League Client verbunden");
}

TEST_F(AppCore, EveryCommandOfTheTableIsDispatchedAsDeclared) {
  const auto main = std::this_thread::get_id();
  const auto commands = command_descriptions();
  ASSERT_FALSE(commands.empty());
  for (const webview::CommandInfo& command : commands) {
    const std::string name(command.name);
    // No arguments: a command with a required one is rejected by its argument decoding, which
    // shows the call reached it without running its body.
    Reply r = call(name);
    EXPECT_NE(r.answer.text, not_found(name));
    if (command.async)
      EXPECT_NE(r.thread, main) << name << " must run in a task of its own";
    else
      EXPECT_EQ(r.thread, main) << name << " must answer at once on the main thread";
  }
}

TEST_F(AppCore, SetLanguageChoosesTheLanguageOfLaterMessages) {
  struct Step {
    json lang;
    bool accepted;
    std::string next_error;
  };
  const Step steps[] = {
      {"en", true, "Not connected to the League client"},
      {"fr", false, "Not connected to the League client"},  // refused: English stays
      {5, false, "Not connected to the League client"},
      {"de", true, "Nicht mit dem League Client verbunden"},
      {nullptr, false, "Nicht mit dem League Client verbunden"},
  };
  for (const Step& s : steps) {
    Reply set = call("set_language", {{"lang", s.lang}});
    EXPECT_EQ(set.answer.ok, s.accepted) << s.lang.dump() << ": " << set.answer.text;
    Reply next = call("get_collection");
    EXPECT_FALSE(next.answer.ok);
    EXPECT_EQ(next.answer.text, s.next_error) << "after " << s.lang.dump();
  }
  // The notice of app_info is the same in every language.
  call("set_language", {{"lang", "en"}});
  std::string english = call("app_info").answer.text;
  call("set_language", {{"lang", "de"}});
  EXPECT_EQ(call("app_info").answer.text, english);
}

TEST_F(AppCore, StatusIsStartingUntilTheFirstCycleAndStartingIsNeverAnEvent) {
  // The page listens for the event, as it does when it starts.
  Reply listen =
      call("plugin:event|listen", {{"event", "status-changed"}, {"target", {{"kind", "Any"}}}, {"handler", 7}});
  ASSERT_TRUE(listen.answer.ok) << listen.answer.text;

  // The watcher's first cycle is running (its discovery waits at the gate).
  ASSERT_TRUE(engine->pump_until([&] { return discoveries.load() == 1; }));
  EXPECT_EQ(call("get_status").answer.text, R"({"state":"starting"})");
  EXPECT_TRUE(status_events().empty());

  gate.release();
  ASSERT_TRUE(engine->pump_until([&] { return !status_events().empty(); }));
  const json first = status_events().front();
  EXPECT_EQ(first, json::parse(R"({"state":"notRunning","retryInMs":1000})"));
  EXPECT_EQ(json::parse(call("get_status").answer.text), first);
  for (const json& e : status_events()) EXPECT_NE(e.value("state", ""), "starting");
}

TEST_F(AppCore, SetupManagesOneStateWithItsParts) {
  auto s = state();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->lcu);
  ASSERT_TRUE(s->website);
  EXPECT_EQ(s->website->base_url, "https://velmora.corvelle.dev");
  ASSERT_TRUE(s->website->entry.has_value());
  EXPECT_EQ(s->website->entry->service(), "dev.corvelle.loltrovanta");
  EXPECT_EQ(s->website->entry->user(), "velmora-device");
  // Both events are registered: the raw dump's progress can be sent by its type.
  EXPECT_TRUE(app->handle().emit(DumpProgress{1, 3}));
}

TEST_F(AppCore, SetLockfilePathStoresTheTextAsSentOrClears) {
  struct Case {
    json args;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {{{"path", " /games/League of Legends/lockfile "}}, " /games/League of Legends/lockfile "},
      {{{"path", " \t\u3000"}}, std::nullopt},
      {{{"path", "/a/lockfile"}}, "/a/lockfile"},
      {{{"path", nullptr}}, std::nullopt},
      {{{"path", "/b/lockfile"}}, "/b/lockfile"},
      {json::object(), std::nullopt},
  };
  for (const Case& c : cases) {
    Reply r = call("set_lockfile_path", c.args);
    EXPECT_EQ(r.answer.text, "null") << c.args.dump();
    auto stored = lcu::manual_lockfile_path(*state()->lcu);
    EXPECT_EQ(stored ? std::optional<std::string>(stored->string()) : std::nullopt, c.stored) << c.args.dump();
  }
}

TEST_F(AppCore, LinkCancelDropsThePendingChallenge) {
  {
    std::lock_guard lock(state()->website->pending_mutex);
    state()->website->pending = PendingLink{"challenge-1", "secret", LinkChallenge{}, "puuid"};
  }
  EXPECT_EQ(call("link_cancel").answer.text, "null");
  std::lock_guard lock(state()->website->pending_mutex);
  EXPECT_FALSE(state()->website->pending.has_value());
}

class AppCoreRefusingStore : public AppCore {
 protected:
  void SetUp() override {
    store->fail_with({platform::CredentialError::Kind::Platform, "no Secret Service"});
    SetupOptions options;
    options.website_base_url = "https://web.example.test///";
    start(std::move(options));
  }
};

TEST_F(AppCoreRefusingStore, StartsWithoutTheCredentialEntryAndAnswersCommands) {
  EXPECT_FALSE(state()->website->entry.has_value());
  EXPECT_EQ(state()->website->base_url, "https://web.example.test");
  EXPECT_TRUE(call("app_info").answer.ok);
  EXPECT_EQ(call("get_status").answer.text, R"({"state":"starting"})");
}

// Threads of this process now.
size_t process_threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoul(line.substr(8));
  return 0;
}

// A mirror that takes the first names request and never answers it.
class AppCoreSilentMirror : public AppCore {
 protected:
  void SetUp() override {
    mirror.set_reply("de_de", "skins.json", testsupport::reply::Slow{std::chrono::hours(1), 200, "{}"});
    SetupOptions options;
    options.mirror_origin = mirror.origin();
    options.web_root_pem = testsupport::FakeMirror::root_pem();
    start(std::move(options));
  }
  testsupport::FakeMirror mirror;
};

TEST_F(AppCoreSilentMirror, AThousandWaitingNamesCallsHoldNoThreadAndEachAnswersOnceTheMirrorFails) {
  const size_t threads_before = process_threads();
  constexpr int kCalls = 1000;
  Answers answers;
  send_many(kCalls, "localized_names", {{"lang", "de"}}, answers);
  // One call waits inside its download, all others wait for the names cache.
  ASSERT_TRUE(engine->pump_until(
      [&] { return mirror.request_paths().size() == 1 && state()->names->calls_waiting() == kCalls - 1; }));
  const size_t limit = webview::TaskPoolLimits{}.workers;
  EXPECT_LE(webview::TaskPool::shared().threads(), limit);
  // Besides the pool, the fake mirror serves each connection on a thread of its own and libcurl
  // may resolve on one: a few threads, where a thread per waiting call would be a thousand.
  constexpr size_t kTestThreads = 8;
  EXPECT_LE(process_threads(), threads_before + limit + kTestThreads);
  // Other commands are not held up by them.
  EXPECT_EQ(call("get_collection").answer.text, "Nicht mit dem League Client verbunden");

  mirror.stop();  // the held request ends and no new one is taken
  ASSERT_TRUE(pump_until_answered(answers, kCalls));
  std::lock_guard lock(answers.mutex);
  for (const Answer& a : answers.list) EXPECT_FALSE(a.ok) << a.text;
  EXPECT_LE(process_threads(), threads_before + limit + kTestThreads);
}

TEST_F(AppCore, AccountStatusAnswersThroughTheCommandPath) {
  for (bool online : {false, true}) {
    Reply r = call("account_status", {{"online", online}});
    EXPECT_NE(r.answer.text.find("\"linked\":false"), std::string::npos) << r.answer.text;
  }
}

// Each body that takes the application's handle gets its own copy for the call; when a call
// gave up one reference too many, the application was gone after a few calls and every later
// call was refused or crashed.
TEST_F(AppCore, CommandsTakingTheApplicationHandleCanBeCalledAgainAndAgain) {
  const CallCase cases[] = {
      {"open_website", {{"target", "home"}}, true, "null"},
      {"export_collection", {{"format", "csv"}}, false, "Nicht mit dem League Client verbunden"},
      {"run_raw_dump", {{"anonymize", false}, {"quick", true}}, false, "Nicht mit dem League Client verbunden"},
  };
  constexpr int kRounds = 12;
  for (const CallCase& c : cases) {
    for (int i = 0; i < kRounds; ++i) {
      Reply r = call(c.command, c.args);
      EXPECT_EQ(r.answer.ok, c.ok) << c.command << " call " << i << ": " << r.answer.text;
      EXPECT_EQ(r.answer.text, c.text) << c.command << " call " << i;
    }
  }
  // The same calls all at once, interleaved.
  std::mutex mutex;
  std::vector<std::pair<const CallCase*, Answer>> answers;
  for (int i = 0; i < kRounds; ++i) {
    for (const CallCase& c : cases) {
      send(c.command, c.args, [&, which = &c](Answer a) {
        std::lock_guard lock(mutex);
        answers.emplace_back(which, std::move(a));
      });
    }
  }
  ASSERT_TRUE(engine->pump_until([&] {
    std::lock_guard lock(mutex);
    return answers.size() == kRounds * std::size(cases);
  }));
  for (const auto& [c, a] : answers) {
    EXPECT_EQ(a.ok, c->ok) << c->command << ": " << a.text;
    EXPECT_EQ(a.text, c->text) << c->command;
  }
  EXPECT_EQ(engine->opened.size(), 2u * kRounds);
  // The application and its state are still there for everything else.
  EXPECT_TRUE(call("app_info").answer.ok);
  EXPECT_EQ(call("get_status").answer.text, R"({"state":"starting"})");
  EXPECT_TRUE(state() != nullptr);
}

// A linked account on a website that takes every "/api/v1/me" request and never answers it.
class AppCoreSilentWebsite : public AppCore {
 protected:
  void SetUp() override {
    testsupport::WebsiteReply never;
    never.delay = std::chrono::hours(1);  // cut short when the fake stops
    website.answer("GET", kMePath, never);
    SetupOptions options;
    options.website_base_url = website.base_url();
    options.web_root_pem = testsupport::FakeWebsite::root_pem();
    start(std::move(options));
    Stored linked;
    linked.access_token = "access";
    linked.access_expires_at = "2200-01-01T00:00:00Z";
    linked.refresh_token = "refresh";
    linked.refresh_expires_at = "2200-01-01T00:00:00Z";
    linked.riot_id = "Someone#EUW";
    linked.puuid = "puuid";
    ASSERT_TRUE(save_stored_credentials(*state()->website, linked));
  }
  testsupport::FakeWebsite website;
};

TEST_F(AppCoreSilentWebsite, WebsiteCallsThatNeverEndLeaveWorkersForTheOtherCommands) {
  // More website calls than all the workers of the shared pool.
  const size_t calls = webview::TaskPoolLimits{}.workers + kWebsiteWorkers;
  Answers answers;
  send_many(calls, "account_status", {{"online", true}}, answers);
  // The website's share of workers is busy waiting for it.
  ASSERT_TRUE(engine->pump_until([&] { return website.requests_to(kMePath).size() >= kWebsiteWorkers; }));
  EXPECT_EQ(call("export_collection", {{"format", "csv"}}).answer.text, "Nicht mit dem League Client verbunden");
  EXPECT_EQ(call("get_collection").answer.text, "Nicht mit dem League Client verbunden");
  EXPECT_EQ(call("set_lockfile_path").answer.text, "null");

  website.stop();  // the held requests end; every call answers from the stored record
  ASSERT_TRUE(pump_until_answered(answers, calls));
  std::lock_guard lock(answers.mutex);
  for (const Answer& a : answers.list) EXPECT_NE(a.text.find("\"linked\":true"), std::string::npos) << a.text;
}

}  // namespace
}  // namespace lt::backend

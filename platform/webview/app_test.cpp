// The shell's core driven without a window: a fake engine stands in for GTK/WebKit, and the
// injected page script runs in a real JavaScriptCore context.
#include "platform/webview/app.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "lcu/util/ui_language.hpp"
#include "platform/webview/commands.hpp"
#include "platform/webview/glib_handles.hpp"
#include "platform/webview/plugins.hpp"
#include "testsupport/fake_engine.hpp"

// JavaScriptCore keeps a few small per-thread allocations to the end of the process; they are the
// library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjavascriptcoregtk\n"; }

namespace lt::webview {
namespace {

using nlohmann::json;
using ::testsupport::FakeEngine;

// Collects one answer, from whichever thread it comes.
struct Answers {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Answer> got;

  Resolver resolver() {
    return Resolver(
        [this](Answer a) {
          std::lock_guard lock(mutex);
          got.push_back(std::move(a));
          cv.notify_all();
        },
        "");
  }
  Answer wait_one() {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return !got.empty(); }));
    if (got.empty()) return {};
    Answer a = got.front();
    got.erase(got.begin());
    return a;
  }
};

Context test_context() {
  Context ctx;
  ctx.config.product_name = "Test";
  ctx.config.version = "1.0.0";
  ctx.config.identifier = "dev.example.shelltest";
  WindowConfig w;
  w.label = "main";
  ctx.config.windows.push_back(w);
  Capability cap;
  cap.identifier = "test";
  cap.windows = {"main"};
  cap.commands = {"plugin:event|listen",  "plugin:event|unlisten", "plugin:event|emit",
                  "plugin:event|emit_to", "plugin:window|title",   "plugin:process|restart"};
  ctx.capabilities.push_back(cap);
  return ctx;
}

// A typed event payload with its own writer (found by argument-dependent lookup).
struct Progress {
  unsigned done, total;
};
std::string write_event_json(const Progress& p) {
  return "{\"done\":" + std::to_string(p.done) + ",\"total\":" + std::to_string(p.total) + "}";
}

class ShellCore : public ::testing::Test {
 protected:
  void SetUp() override {
    commands.sync("add", {"a", "b"}, [](int64_t a, int64_t b) { return json(a + b); });
    commands.async("echo", {"text"}, [](std::string text) -> lcu::Result<JsonText, std::string> {
      if (text == "fail") return lcu::fail(std::string("Das ging schief"));
      return JsonText{json(text).dump()};
    });
    Builder builder;
    builder.plugin(process_plugin()).plugin(opener_plugin());
    builder.invoke_handler([this](Invoke& call) {
      handler_calls.push_back(call.command);
      if (call.command == "forget") {
        // Handled, but the answer is dropped: the page must still get one.
        Invoke dropped = std::move(call);
        return true;
      }
      return commands.handle(call);
    });
    builder.setup([this](const AppHandle& app) {
      events_at_setup = engine->events;
      app.manage(std::make_shared<int>(42));
    });
    app.emplace(builder.build(test_context()));
    app->start([this](EngineHost&, EngineOptions options) {
      auto e = std::make_unique<FakeEngine>();
      engine = e.get();
      script = options.bridge_script;
      std::smatch m;
      EXPECT_TRUE(std::regex_search(script, m, std::regex("const key = \"([0-9a-f]+)\"")));
      key = m[1];
      return e;
    });
  }

  Answer call(const std::string& cmd, json args = json::object(), std::string uri = "trovanta://localhost/index.html",
              std::string window = "main", std::optional<std::string> with_key = {}) {
    json message = {{"key", with_key.value_or(key)}, {"cmd", cmd}, {"args", args}};
    app->host().on_call(message.dump(), uri, window, answers.resolver());
    return answers.wait_one();
  }

  CommandSet commands;
  std::optional<App> app;
  FakeEngine* engine = nullptr;
  std::string script, key;
  Answers answers;
  std::vector<std::string> handler_calls;
  std::vector<std::string> events_at_setup;
};

TEST_F(ShellCore, SetupRunsAfterTheWindowAndBeforeAnyCall) {
  // The page starts loading with the window; the setup step runs before the main loop, so before
  // any call of the page can reach a command.
  EXPECT_EQ(events_at_setup, (std::vector<std::string>{"window", "load"}));
  EXPECT_EQ(*app->handle().state<int>(), 42);
  EXPECT_FALSE(app->handle().manage(std::make_shared<int>(7)));  // the first value stays
  EXPECT_EQ(*app->handle().state<int>(), 42);
  EXPECT_EQ(app->handle().require_state<double>("get_status").error(), AppHandle::state_not_managed_text("get_status"));
}

TEST_F(ShellCore, CommandsAnswerAndUnknownNamesAreRejected) {
  struct Case {
    std::string cmd;
    json args;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"add", {{"a", 2}, {"b", 40}}, true, "42"},
      {"add", {{"a", 2}}, false, "invalid args `b` for command `add`: command add missing required key b"},
      {"echo", {{"text", "hi"}}, true, "\"hi\""},
      {"echo", {{"text", "fail"}}, false, "Das ging schief"},
      {"ADD", {}, false, "Command ADD not found"},
      {"add ", {}, false, "Command add  not found"},
      {"nope", {}, false, "Command nope not found"},
      {"forget", {}, false, "Command forget ended without an answer"},
      // A name is quoted with at most 200 characters.
      {std::string(5'000'000, 'n'), {}, false, "Command " + std::string(200, 'n') + "\u2026 not found"},
  };
  for (const auto& c : cases) {
    Answer a = call(c.cmd, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.cmd;
    EXPECT_EQ(a.text, c.text) << c.cmd;
  }
}

TEST_F(ShellCore, CallsFromElsewhereReachNoCommand) {
  struct Case {
    const char* name;
    std::string uri, window;
    std::optional<std::string> key;
    std::string text;
  };
  const Case cases[] = {
      {"remote page",
       "https://evil.example/index.html",
       "main",
       {},
       "Command add not allowed from origin https://evil.example"},
      {"look-alike origin",
       "trovanta://localhost.evil/",
       "main",
       {},
       "Command add not allowed from origin trovanta://localhost.evil"},
      {"no page", "", "main", {}, "Command add not allowed from origin (none)"},
      {"wrong key", "trovanta://localhost/index.html", "main", std::string("00"),
       "Command add not allowed from origin trovanta://localhost"},
      {"other window", "trovanta://localhost/index.html", "other", {}, "Command add not allowed on window other"},
  };
  for (const auto& c : cases) {
    Answer a = call("add", {{"a", 1}, {"b", 1}}, c.uri, c.window, c.key);
    EXPECT_FALSE(a.ok) << c.name;
    EXPECT_EQ(a.text, c.text) << c.name;
  }
  EXPECT_TRUE(handler_calls.empty());
  // The same call from the app's page goes through.
  EXPECT_TRUE(call("add", {{"a", 1}, {"b", 1}}).ok);
}

TEST_F(ShellCore, PlatformCommandsOutsideTheProvidedSetAreRefused) {
  struct Case {
    std::string cmd;
    std::string text;
  };
  const Case cases[] = {
      {"plugin:window|set_size", "Command plugin:window|set_size not allowed"},  // not granted
      {"plugin:opener|open_url", "Command plugin:opener|open_url not allowed"},  // not granted
      {"plugin:process|exit", "Command plugin:process|exit not allowed"},        // not granted
      {"plugin:window|title", "Command plugin:window|title not found"},          // granted, not provided
      {"plugin:event", "Command plugin:event not allowed"},                      // malformed
  };
  for (const auto& c : cases) {
    Answer a = call(c.cmd);
    EXPECT_FALSE(a.ok) << c.cmd;
    EXPECT_EQ(a.text, c.text) << c.cmd;
  }
  EXPECT_TRUE(handler_calls.empty());
  EXPECT_TRUE(engine->opened.empty());
}

// A JavaScriptCore context holding the injected script, with a stand-in message handler.
// One virtual machine for every test page, kept for the whole run: JavaScriptCore then never
// tears a machine down inside a test (its teardown trips the sanitizers' checks on library code).
JSCVirtualMachine* shared_machine() {
  static JSCVirtualMachine* const machine = jsc_virtual_machine_new();
  return machine;
}

struct Page {
  GRef<JSCContext> ctx = GRef<JSCContext>::adopt(jsc_context_new_with_virtual_machine(shared_machine()));

  explicit Page(const std::string& bridge) {
    run("var window = globalThis; globalThis.posted = [];"
        "window.webkit = {messageHandlers: {trovanta: {postMessage(m) {"
        "  if (typeof m.args.f === 'function') throw new TypeError('cannot be cloned');"
        "  posted.push(m);"
        // As WebKit carries the engine's replies: the text of a rejection.
        "  const replies = {good: '{\"ok\":true,\"value\":{\"n\":1}}', bad: '{\"ok\":false,\"error\":\"Kaputt\"}',"
        "                   garbled: '{\"ok\":false}', lost: 'Message reply was not sent',"
        "                   digested: '{\"ok\":true,\"digest\":\"00aa\",\"value\":{\"n\":[1]}}',"
        "                   alike: '{\"ok\":true,\"digest\":\"00bb\",\"value\":{\"n\":[1]}}',"
        "                   scalar: '{\"ok\":true,\"digest\":\"00cc\",\"value\":7}'};"
        "  if (m.cmd === 'fulfilled') return Promise.resolve('{\"ok\":true,\"value\":1}');"
        "  return Promise.reject(new Error(replies[m.cmd])); }}}};");
    run(bridge);
  }
  std::string run(const std::string& js) {
    auto v = GRef<JSCValue>::adopt(jsc_context_evaluate(ctx.get(), js.c_str(), static_cast<gssize>(js.size())));
    auto* exception = jsc_context_get_exception(ctx.get());
    EXPECT_EQ(exception, nullptr) << (exception ? jsc_exception_get_message(exception) : "") << " in " << js;
    if (exception) jsc_context_clear_exception(ctx.get());
    return take_string(jsc_value_to_json(v.get(), 0));
  }
};

TEST_F(ShellCore, InjectedScriptResolvesWithValuesAndRejectsWithBareText) {
  Page page(script);
  page.run(
      "globalThis.out = [];"
      "window.__TROVANTA__.invoke('good').then(v => out.push(['ok', v]));"
      "window.__TROVANTA__.invoke('bad', {x: 1}).catch(e => out.push(['err', e, typeof e]));"
      "window.__TROVANTA__.invoke('good', {f: () => 1}).catch(e => out.push(['unsendable', e]));"
      "window.__TROVANTA__.invoke('garbled').catch(e => out.push(['garbled', e]));"
      "window.__TROVANTA__.invoke('lost').catch(e => out.push(['lost', e]));"
      "window.__TROVANTA__.invoke('fulfilled').catch(e => out.push(['fulfilled', e]));");
  EXPECT_EQ(page.run("out"), R"([["unsendable","cannot be cloned"],["ok",{"n":1}],["err","Kaputt","string"],)"
                             R"(["garbled","invalid reply from the back end"],["lost","Message reply was not sent"],)"
                             R"(["fulfilled","invalid reply from the back end"]])");
  // Arguments default to {}; the key travels with every call.
  EXPECT_EQ(page.run("posted[0].args"), "{}");
  EXPECT_EQ(page.run("posted[1].key"), json(key).dump());
  // Nesting beyond the back end's depth limit is refused before it is sent: the message object
  // is one level, the arguments the next.
  page.run(
      "globalThis.nest = (n) => { let v = 0; for (let i = 0; i < n; i++) v = [v]; return v; };"
      "globalThis.cyclic = []; cyclic.push(cyclic); globalThis.deep = {};"
      "for (const [name, args] of [['126', nest(126)], ['127', nest(127)], ['100000', nest(100000)],"
      "                            ['cycle', {c: cyclic}]])"
      "  window.__TROVANTA__.invoke('good', args).then(() => { deep[name] = 'sent'; }, e => { deep[name] = e; });");
  EXPECT_EQ(json::parse(page.run("deep")),
            json::parse(R"({"126":"sent","127":"malformed command call","100000":"malformed command call",
                            "cycle":"malformed command call"})"));
  EXPECT_EQ(page.run("posted.length"), "6");  // good, bad, garbled, lost, fulfilled, 126 levels
  // The bridge object cannot be replaced by page code.
  page.run("try { window.__TROVANTA__ = null; } catch (e) {}");
  EXPECT_EQ(page.run("typeof window.__TROVANTA__.invoke"), "\"function\"");
}

// The same digest is answered with the value given before; anything else is parsed afresh.
TEST_F(ShellCore, InjectedScriptGivesTheHeldValueForTheSameDigest) {
  Page page(script);
  page.run(
      "globalThis.got = {};"
      "for (const [name, cmd] of [['a', 'digested'], ['b', 'digested'], ['c', 'alike'], ['d', 'good'],"
      "                           ['e', 'good'], ['f', 'scalar'], ['g', 'scalar']])"
      "  window.__TROVANTA__.invoke(cmd).then(v => { got[name] = v; });");
  EXPECT_EQ(page.run("[got.a === got.b, got.a === got.c, got.d === got.e, got.f, got.g]"), "[true,false,false,7,7]");
  EXPECT_EQ(page.run("[got.b, got.c, got.d]"), R"([{"n":[1]},{"n":[1]},{"n":1}])");
  // A failure carries no digest and is told as it comes, held values or not.
  page.run("window.__TROVANTA__.invoke('bad').catch(e => { got.bad = e; });");
  EXPECT_EQ(page.run("got.bad"), R"("Kaputt")");
}

TEST_F(ShellCore, EventsReachListenersUntilTheyUnlisten) {
  Page page(script);
  page.run(
      "globalThis.got = []; globalThis.h = window.__TROVANTA__.transformCallback(e => got.push(e));"
      "globalThis.h2 = window.__TROVANTA__.transformCallback(e => got.push(['once', e.payload]), true);");
  auto listen = [&](const std::string& handler) {
    Answer a =
        call("plugin:event|listen",
             {{"event", "status-changed"}, {"target", {{"kind", "Any"}}}, {"handler", std::stoull(page.run(handler))}});
    EXPECT_TRUE(a.ok) << a.text;
    return a.text;
  };
  std::string id1 = listen("h");
  std::string id2 = listen("h2");
  EXPECT_NE(id1, id2);

  // Emitted from a worker thread; delivered on the main thread's turn.
  std::thread([&] { EXPECT_TRUE(app->handle().emit("status-changed", R"({"state":"starting"})")); }).join();
  EXPECT_TRUE(engine->scripts.empty());
  engine->drain();
  ASSERT_EQ(engine->scripts.size(), 1u);
  page.run(engine->scripts.back());
  EXPECT_EQ(page.run("got"), R"([{"event":"status-changed","id":)" + id1 +
                                 R"(,"payload":{"state":"starting"}},["once",{"state":"starting"}]])");

  EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "status-changed"}, {"eventId", std::stoul(id1)}}).ok);
  EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "status-changed"}, {"eventId", std::stoul(id2)}}).ok);
  app->handle().emit("status-changed", "{}");
  engine->drain();
  EXPECT_EQ(engine->scripts.size(), 1u);  // nobody listens any more: nothing sent

  // Names and payloads that cannot be sent are refused at once.
  EXPECT_FALSE(app->handle().emit("bad name", "{}"));
  EXPECT_FALSE(app->handle().emit("ok", "{not json"));
  Answer bad = call("plugin:event|listen", {{"event", "x y"}, {"handler", 1}});
  EXPECT_EQ(bad.text, "invalid event name: x y");
}

TEST_F(ShellCore, EventsAndCallbacksArriveIntactThroughTheirStringForm) {
  Page page(script);
  page.run("globalThis.got = []; globalThis.h = window.__TROVANTA__.transformCallback(e => got.push(e.payload));");
  ASSERT_TRUE(call("plugin:event|listen", {{"event", "ping"}, {"handler", std::stoull(page.run("h"))}}).ok);
  // Quotes, backslashes, a character outside the BMP, both line separators, a script end tag.
  const json payload = {{"text", "a\"b\\c \U0001F600 \u2028 \u2029 </script> \u00fc"}, {"n", {1, 2.5, nullptr}}};
  EXPECT_TRUE(app->handle().emit("ping", payload.dump()));
  engine->drain();
  app->handle().run_callback(std::stoull(page.run("h")), json{{"payload", payload}}.dump());
  engine->drain();
  for (const auto& s : engine->scripts) page.run(s);
  EXPECT_EQ(json::parse(page.run("got")), json({payload, payload}));
}

TEST_F(ShellCore, PageEmitsAndTypedEvents) {
  Page page(script);
  page.run("globalThis.got = []; globalThis.h = window.__TROVANTA__.transformCallback(e => got.push(e.payload));");
  ASSERT_TRUE(call("plugin:event|listen", {{"event", "dump-progress"}, {"handler", std::stoull(page.run("h"))}}).ok);

  EXPECT_TRUE(call("plugin:event|emit", {{"event", "dump-progress"}, {"payload", {{"done", 1}}}}).ok);
  EXPECT_TRUE(call("plugin:event|emit_to",
                   {{"target", {{"kind", "AnyLabel"}, {"label", "main"}}}, {"event", "dump-progress"}, {"payload", 2}})
                  .ok);
  EXPECT_TRUE(call("plugin:event|emit_to", {{"target", "elsewhere"}, {"event", "dump-progress"}, {"payload", 3}}).ok);
  EXPECT_TRUE(call("plugin:event|emit", {{"event", "dump-progress"}}).ok);  // no payload: null

  auto handle = app->handle();
  EXPECT_FALSE(handle.emit(Progress{1, 2}).has_value());  // not registered yet
  handle.register_event<Progress>("dump-progress");
  EXPECT_TRUE(handle.emit(Progress{4, 5}).has_value());
  engine->drain();
  for (const auto& s : engine->scripts) page.run(s);
  EXPECT_EQ(page.run("got"), R"([{"done":1},2,null,{"done":4,"total":5}])");
}

TEST_F(ShellCore, OpenerTakesOnlyLinksAndWorksFromAnyThread) {
  auto handle = app->handle();
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "trovanta://localhost/index.html", ""}) {
    auto r = handle.open_url(refused);
    EXPECT_FALSE(r.has_value()) << refused;
  }
  EXPECT_TRUE(engine->opened.empty());
  // The refusal speaks the UI language.
  for (auto [language, text] :
       {std::pair{lcu::kUiGerman, "Nur http-, https-, mailto- und tel-Adressen lassen sich öffnen"},
        std::pair{lcu::kUiEnglish, "Only http, https, mailto and tel addresses can be opened"}}) {
    lcu::ScopedUiLanguage scoped(language);
    EXPECT_EQ(handle.open_url("file:///etc/passwd").error(), text);
  }

  // From a task: the call waits for the main thread's turn.
  std::atomic<bool> done = false;
  lcu::Result<void, std::string> result;
  std::thread task([&] {
    result = handle.open_url("https://velmora.example/profile");
    done = true;
  });
  while (!done) {
    engine->drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  task.join();
  EXPECT_TRUE(result.has_value());
  EXPECT_EQ(engine->opened, (std::vector<std::string>{"https://velmora.example/profile"}));
}

// What the system's opener says when it cannot open an address: the opener's own words in the UI
// language, then the system's reason as it gave it.
TEST(OpenFailedText, OpenersWordsInTheUiLanguageThenTheSystemsReason) {
  struct Case {
    std::uint8_t language;
    const char* reason;
    const char* text;
  };
  for (const Case& c : {
           Case{lcu::kUiGerman, "Operation not supported",
                "Die Adresse konnte nicht geöffnet werden: Operation not supported"},
           Case{lcu::kUiEnglish, "Operation not supported", "Could not open the address: Operation not supported"},
       }) {
    lcu::ScopedUiLanguage scoped(c.language);
    EXPECT_EQ(open_failed_text(c.reason), c.text);
  }
}

TEST_F(ShellCore, AsynchronousCommandsRunOffTheMainThread) {
  std::thread::id seen;
  commands.async("where", [&seen]() {
    seen = std::this_thread::get_id();
    return nullptr;
  });
  Answer a = call("where");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, "null");
  EXPECT_NE(seen, std::this_thread::get_id());
}

}  // namespace
}  // namespace lt::webview

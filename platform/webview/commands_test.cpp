// The command set: hidden parameters supplied from the application, JSON arguments decoded in
// parameter order, asynchronous bodies as tasks on the pool (also bodies that wait for a lock),
// and a refused task start answered with a text.
#include "platform/webview/commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "lcu/json/record.hpp"
#include "platform/tasks/async_mutex.hpp"

namespace lt::webview {
namespace {

using nlohmann::json;

// Application state reached through State<Counter>: base is added into every sum, and lock
// serializes the bodies that await it.
struct Counter {
  int64_t base = 0;
  AsyncMutex lock;
};

// Collects the answers of calls made straight to the command set.
struct Calls {
  // Guards got, because answers from asynchronous commands arrive on pool threads while the test
  // thread reads them.
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Answer> got;

  // Sends one call straight to the set, with a resolver that appends the answer under the mutex
  // and wakes the waiters; it expects handle to accept the command name.
  void send(const CommandSet& set, std::string command, json args = json::object()) {
    Invoke call;
    call.command = std::move(command);
    call.args = std::move(args);
    call.resolver = Resolver(
        [this](Answer a) {
          std::lock_guard lock(mutex);
          got.push_back(std::move(a));
          cv.notify_all();
        },
        call.command);
    EXPECT_TRUE(set.handle(call));
  }
  // Waits up to 30 seconds for at least n answers in total and returns false on a timeout.
  bool wait_for(size_t n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return got.size() >= n; });
  }
  // Notes the answer count before sending, so the answer at that index is this call's, provided no
  // other call is still outstanding. If the wait times out it returns a default Answer, so the
  // checks fail instead of indexing past the end.
  Answer one(const CommandSet& set, std::string command, json args = json::object()) {
    size_t before;
    {
      std::lock_guard lock(mutex);
      before = got.size();
    }
    send(set, std::move(command), std::move(args));
    EXPECT_TRUE(wait_for(before + 1));
    std::lock_guard lock(mutex);
    return got.size() > before ? got[before] : Answer{};
  }
};

// One default window config is enough for Builder to build an application to manage state on.
App test_app() {
  Context ctx;
  ctx.config.windows.push_back(WindowConfig{});
  return Builder().build(std::move(ctx));
}

void add_commands(CommandSet& set) {
  // Hidden and JSON parameters mixed: the names are those of the JSON ones only.
  set.sync("sum", {"a", "b"}, [](int64_t a, State<Counter> counter, int64_t b) { return json(a + counter->base + b); });
  set.async("sum_later", {"a"}, [](State<Counter> counter, int64_t a) { return json(counter->base + a); });
  // Awaits the lock before checking its argument, so even a failing call waits its turn. A
  // negative a is answered with the failure text rather than a value.
  set.async("under_lock", {"a"}, [](State<Counter> counter, int64_t a) -> Task<lcu::Result<json, std::string>> {
    // The guard lives until the coroutine returns, keeping the lock for the whole body.
    auto held = co_await counter->lock.lock();
    if (a < 0) co_return lcu::fail(std::string("negativ"));
    co_return json(counter->base + a);
  });
}

TEST(CommandSet, HiddenAndJsonParametersAreSuppliedInParameterOrder) {
  App app = test_app();
  TaskPool pool({.workers = 2, .queued = 100});
  CommandSet set(app.handle(), pool);
  add_commands(set);
  Calls calls;
  // The answer for a hidden parameter with no managed state comes from AppHandle, so the test
  // compares against the same text.
  const std::string not_managed_sum = AppHandle::state_not_managed_text("sum");
  struct Case {
    const char* command;
    json args;
    bool ok;
    std::string text;
  };
  // Before the state is managed: the first failing parameter, in order, answers.
  const Case before[] = {
      {"sum", json::object(), false, "invalid args `a` for command `sum`: command sum missing required key a"},
      {"sum", {{"a", 1}}, false, not_managed_sum},
      {"sum_later", {{"a", 1}}, false, AppHandle::state_not_managed_text("sum_later")},
      {"under_lock", {{"a", 1}}, false, AppHandle::state_not_managed_text("under_lock")},
  };
  // Before managing, sum with no arguments fails on a first, because a precedes the State
  // parameter. Given a, it fails on the state instead.
  for (const Case& c : before) {
    Answer a = calls.one(set, c.command, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.command << c.args.dump();
    EXPECT_EQ(a.text, c.text) << c.command << c.args.dump();
  }

  auto counter = std::make_shared<Counter>();
  counter->base = 100;
  // From here State<Counter> resolves; with base 100, sum of a=1 and b=2 gives 1+100+2 = 103.
  app.handle().manage(counter);
  const Case after[] = {
      {"sum", {{"a", 1}}, false, "invalid args `b` for command `sum`: command sum missing required key b"},
      {"sum", {{"a", 1}, {"b", 2}}, true, "103"},
      {"sum_later", {{"a", 5}}, true, "105"},
      {"under_lock", {{"a", 7}}, true, "107"},
      {"under_lock", {{"a", -1}}, false, "negativ"},
  };
  for (const Case& c : after) {
    Answer a = calls.one(set, c.command, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.command << c.args.dump();
    EXPECT_EQ(a.text, c.text) << c.command << c.args.dump();
  }
}

TEST(CommandSet, CallsWaitingForALockLeaveTheWorkersToOtherCommands) {
  App app = test_app();
  auto counter = std::make_shared<Counter>();
  app.handle().manage(counter);
  // Two workers and a queue of 1000, so all thousand sends are accepted while at most two threads
  // exist.
  TaskPool pool({.workers = 2, .queued = 1000});
  CommandSet set(app.handle(), pool);
  add_commands(set);
  Calls calls;

  // The lock is busy elsewhere; a thousand calls queue for it.
  AsyncMutex::Guard busy = counter->lock.lock_blocking();
  for (int i = 0; i < 1000; ++i) calls.send(set, "under_lock", {{"a", i}});
  // Polls for up to 30 seconds until all thousand bodies are waiting on the lock, instead of
  // assuming they got there at once.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (counter->lock.waiting() < 1000 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(counter->lock.waiting(), 1000u);

  // Another command still runs at once, and the pool did not grow past its limit.
  EXPECT_EQ(calls.one(set, "sum_later", {{"a", 1}}).text, "1");
  EXPECT_LE(pool.threads(), 2u);

  // Releasing the lock lets the thousand waiters finish; 1001 counts them plus the sum_later
  // answer.
  busy.unlock();
  ASSERT_TRUE(calls.wait_for(1001));
  // Holds the calls mutex while reading got, since answers are appended from pool threads.
  std::lock_guard lock(calls.mutex);
  for (const Answer& a : calls.got) EXPECT_TRUE(a.ok) << a.text;
}

// A pool named in a command's declaration holds for that command alone, in every form of the
// declaration; the commands declared before and after it run on the set's pool.
TEST(CommandSet, AnAsynchronousCommandRunsOnThePoolItsDeclarationNames) {
  App app = test_app();
  TaskPool set_pool({.workers = 2, .queued = 100});
  TaskPool own_pool({.workers = 2, .queued = 100});
  CommandSet set(app.handle(), set_pool);
  // Reports which pool runs the body by comparing TaskPool::current against both pools' addresses.
  auto pool_of_the_task = [&set_pool, &own_pool] {
    const TaskPool* pool = TaskPool::current();
    return json(pool == &own_pool ? "own" : pool == &set_pool ? "set's" : "another");
  };
  // Takes the declared argument a and ignores it, so the named forms have a parameter to decode.
  auto with_argument = [pool_of_the_task](int64_t) { return pool_of_the_task(); };
  set.async("before", pool_of_the_task);
  set.on(own_pool).async("bare", pool_of_the_task);
  set.on(own_pool).async("named", {"a"}, with_argument);
  set.on(own_pool).async("documented", doc("d"), pool_of_the_task);
  set.on(own_pool).async("named_documented", {"a"}, doc("d"), with_argument);
  set.async("after", pool_of_the_task);
  set.async("after_named", {"a"}, doc("d"), with_argument);

  const std::pair<const char*, const char*> cases[] = {
      {"before", R"("set's")"},
      {"bare", R"("own")"},
      {"named", R"("own")"},
      {"documented", R"("own")"},
      {"named_documented", R"("own")"},
      {"after", R"("set's")"},
      {"after_named", R"("set's")"},
  };
  Calls calls;
  // Every call carries {"a":1}, including commands declared without parameters; the test expects
  // those to answer anyway.
  for (const auto& [command, pool] : cases) EXPECT_EQ(calls.one(set, command, {{"a", 1}}).text, pool) << command;
  for (const CommandInfo& info : set.commands()) EXPECT_TRUE(info.async) << info.name;
}

TEST(CommandSet, ATaskThatCannotStartIsRejectedWithAText) {
  App app = test_app();
  app.handle().manage(std::make_shared<Counter>());
  // A thread starter that always fails, so the pool can never start a worker.
  TaskPool::ThreadStarter refuse = [](std::function<void()>) -> lcu::Result<std::thread, std::string> {
    return lcu::fail(std::string("Resource temporarily unavailable"));
  };
  TaskPool pool({.workers = 4, .queued = 10}, refuse);
  CommandSet set(app.handle(), pool);
  add_commands(set);
  Calls calls;
  // A plain async body and a coroutine body are expected to get the same refusal text, naming the
  // command.
  for (const char* command : {"sum_later", "under_lock"}) {
    Answer a = calls.one(set, command, {{"a", 1}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text,
              std::string("Command ") + command +
                  " could not be started: no worker thread could be started (Resource temporarily unavailable)");
  }
  // Synchronous commands need no worker.
  EXPECT_EQ(calls.one(set, "sum", {{"a", 1}, {"b", 1}}).text, "2");
}

// A declared record, as the application's answers are.
struct Tally {
  std::int64_t total = 0;
  std::optional<std::string> note;
};
// Declares Tally's JSON form: total as a plain number, note as an optional field, camel-case keys,
// and the record name "Tally" that notation reports for it.
constexpr auto json_record(lcu::json::For<Tally>) {
  using lcu::json::field;
  return lcu::json::record<Tally>("Tally", field("total", &Tally::total).plain_number(), field("note", &Tally::note))
      .camel_case()
      .described("test::tallies", {"t.hpp", 1});
}

// "bool", "i64", "text", "text?" (nullable), a declared type by name, "-" for none.
std::string notation(const std::optional<lcu::meta::FieldType>& type) {
  using Kind = lcu::meta::FieldType::Kind;
  // An argument with no declared type, such as a raw json payload, is shown as "-".
  if (!type) return "-";
  switch (type->kind) {
    case Kind::Bool:
      return "bool";
    case Kind::I64:
      return "i64";
    case Kind::Text:
      return "text";
    case Kind::Ref:
      return std::string(type->ref().name);
    // Recurses on the single inner type, so an optional text shows as "text?".
    case Kind::Nullable:
      return notation(type->args.at(0)) + "?";
    default:
      return "other";
  }
}

std::string value_notation(const CommandInfo& info) {
  switch (info.value_kind) {
    case CommandInfo::Value::Nothing:
      return "null";
    case CommandInfo::Value::Described:
      return notation(info.value);
    case CommandInfo::Value::Undescribed:
      return "json";
  }
  // Reached only for a value_kind outside the three listed.
  return "?";
}

void add_described_commands(CommandSet& set) {
  // The hidden State parameter comes first and is left out of the names; note is optional, so a
  // call may omit it.
  set.sync("tally", {"a", "note"}, doc("Zählt."),
           [](State<Counter> counter, int64_t a, std::optional<std::string> note) {
             return Tally{counter->base + a, std::move(note)};
           });
  set.async("tally_later", {"a"}, [](State<Counter> counter, int64_t a) -> Task<lcu::Result<Tally, std::string>> {
    auto held = co_await counter->lock.lock();
    if (a < 0) co_return lcu::fail(std::string("negativ"));
    co_return Tally{counter->base + a, std::nullopt};
  });
  // AppHandle is a hidden parameter, so only flag is an argument. The body answers prepared JSON
  // text typed as a string, which is recorded as "text".
  set.async("label", {"flag"}, doc("zwei\nZeilen"),
            [](AppHandle, bool flag) { return JsonOf<std::string>{JsonText{flag ? "\"ja\"" : "\"nein\""}}; });
  // Returning nullptr is recorded as the Nothing value kind and answers "null".
  set.sync("forget", [](State<Counter>) { return nullptr; });
  // A json parameter and value carry no declared type, so they are recorded as "-" and "json".
  set.sync("raw", {"payload"}, [](json payload) { return payload; });
}

TEST(CommandSet, RecordsEachCommandFromItsBodyInTheOrderAdded) {
  struct Expected {
    const char* name;
    std::optional<std::string> doc;
    std::string args;
    std::string value;
    bool async;
  };
  const Expected expected[] = {
      {"tally", "Zählt.", "a:i64 note:text?", "Tally", false}, {"tally_later", std::nullopt, "a:i64", "Tally", true},
      {"label", "zwei\nZeilen", "flag:bool", "text", true},    {"forget", std::nullopt, "", "null", false},
      {"raw", std::nullopt, "payload:-", "json", false},
  };
  App app = test_app();
  // With or without an application: a set that only describes records the same.
  CommandSet with_app(app.handle());
  // A set with no application, used only to record descriptions; the loop expects it to record the
  // same as the set with one.
  CommandSet described = CommandSet::for_description();
  for (CommandSet* set : {&with_app, &described}) {
    add_described_commands(*set);
    ASSERT_EQ(set->commands().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
      const Expected& e = expected[i];
      const CommandInfo& info = set->commands()[i];
      EXPECT_EQ(info.name, e.name);
      EXPECT_EQ(info.doc, e.doc) << e.name;
      std::string args;
      // Joins each argument as name:type, separated by spaces; an empty list gives "".
      for (const auto& a : info.args) args += (args.empty() ? "" : " ") + a.name + ":" + notation(a.type);
      EXPECT_EQ(args, e.args) << e.name << ": the hidden parameters are never arguments";
      EXPECT_EQ(value_notation(info), e.value) << e.name;
      EXPECT_EQ(info.async, e.async) << e.name;
      EXPECT_TRUE(set->contains(e.name)) << e.name;
    }
  }
}

TEST(CommandSet, DeclaredValuesAnswerTheirJsonForm) {
  App app = test_app();
  auto counter = std::make_shared<Counter>();
  counter->base = 10;
  // With base 10, tally of a=1 totals 11, and an omitted note comes back as null.
  app.handle().manage(counter);
  TaskPool pool({.workers = 2, .queued = 100});
  CommandSet set(app.handle(), pool);
  add_described_commands(set);
  Calls calls;
  struct Case {
    const char* command;
    json args;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"tally", {{"a", 1}}, true, R"({"total":11,"note":null})"},
      {"tally", {{"a", 2}, {"note", "ü"}}, true, R"({"total":12,"note":"ü"})"},
      {"tally_later", {{"a", 5}}, true, R"({"total":15,"note":null})"},
      {"tally_later", {{"a", -1}}, false, "negativ"},
      {"label", {{"flag", true}}, true, R"("ja")"},
      {"forget", json::object(), true, "null"},
      {"raw", {{"payload", {1, 2}}}, true, "[1,2]"},
  };
  for (const Case& c : cases) {
    Answer a = calls.one(set, c.command, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.command << c.args.dump();
    EXPECT_EQ(a.text, c.text) << c.command << c.args.dump();
  }
}

TEST(CommandSet, ASetThatOnlyDescribesAnswersNoCall) {
  CommandSet set = CommandSet::for_description();
  add_described_commands(set);
  Calls calls;
  // Calling any command on a description-only set is expected to end the process with this
  // message.
  EXPECT_DEATH(calls.send(set, "forget"), "command forget was called on a set that only describes it");
}

TEST(CommandSet, ACommandNameGivenTwiceIsAFault) {
  CommandSet set = CommandSet::for_description();
  add_described_commands(set);
  // Registering a name that already exists is expected to end the process at registration, not on
  // a later call.
  EXPECT_DEATH(set.sync("forget", [] { return nullptr; }), "command registered twice: forget");
}

// Text answers are checked before they travel: the page parses exactly what it is sent.
TEST(Resolver, TextAnswersTravelOnlyWhenTheyAreJson) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {R"({"a":[1,-0,2.5e3,{"b":"\u00e9\"\\"}],"c":null})", true},
      {"  [true,false]\n", true},
      {"123456789012345678901234567890", true},               // beyond 64 bits, still JSON
      {std::string(200, '[') + std::string(200, ']'), true},  // deeper than the reader reads
      {"\"caf\xc3\xa9\"", true},
      {"", false},
      {"{\"a\":1", false},
      {"{\"a\":1} {}", false},
      {"[1,]", false},
      {"\"a\tb\"", false},  // a raw control character in a string
      {"\"\xff\"", false},  // not UTF-8
      {std::string("[1]\0junk", 9), false},
  };
  // Resolves each case's text with a fresh resolver and expects exactly one answer per resolver.
  for (const Case& c : cases) {
    std::vector<Answer> got;
    {
      // The block ends the resolver's life before the checks, and the test still expects only the
      // one answer from resolve.
      Resolver resolver([&](Answer a) { got.push_back(std::move(a)); }, "\"cmd\"");
      resolver.resolve(JsonText{c.text});
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ok, c.ok) << c.text;
    // Text that is not JSON is replaced by a fixed message naming the command label as given,
    // quotes included.
    EXPECT_EQ(got[0].text, c.ok ? c.text : "Command \"cmd\" answered with text that is not JSON") << c.text;
  }
}

}  // namespace
}  // namespace lt::webview

#include "platform/webview/invoke.hpp"

#include <utility>

#include <simdjson.h>

#include "lcu/util/fatal.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/json/text.hpp"
#include "platform/webview/args.hpp"
#include "platform/tasks/task_pool.hpp"

namespace lt::webview {

Resolver::Resolver(Resolver&& other) noexcept
    : sink_(std::exchange(other.sink_, nullptr)), command_(std::move(other.command_)) {}

Resolver& Resolver::operator=(Resolver&& other) noexcept {
  if (this != &other) {
    if (sink_) send({false, "Command " + command_ + " ended without an answer"});
    sink_ = std::exchange(other.sink_, nullptr);
    command_ = std::move(other.command_);
  }
  return *this;
}

Resolver::~Resolver() {
  if (sink_) send({false, "Command " + command_ + " ended without an answer"});
}

void Resolver::send(Answer answer) {
  LT_EXPECT(sink_, "a command call was answered twice");
  Sink sink = std::exchange(sink_, nullptr);
  sink(std::move(answer));
}

namespace {

// Whether a text answer is JSON, checked before it travels (the page could not read it else).
// Answers run to megabytes (a collection): simdjson goes through them in milliseconds, where
// nlohmann's lexer takes tens. Its parser here is the call's own, so that its buffers (about
// ten times the text) go back at once instead of staying in a pool. A text it refuses gets the
// reader's verdict: numbers beyond 64 bits, for one, are JSON all the same.
bool is_json(std::string& text) {
  text.reserve(text.size() + simdjson::SIMDJSON_PADDING);  // read in place
  simdjson::dom::parser parser;
  if (parser.parse(text.data(), text.size(), false).error() == simdjson::SUCCESS) return true;
  return lcu::json::read<lcu::json::AnyValue>(text).has_value();
}

}  // namespace

void Resolver::resolve(JsonText json) {
  if (!json.from_writer && !is_json(json.text)) {
    send({false, "Command " + command_ + " answered with text that is not JSON"});
    return;
  }
  send({true, std::move(json.text)});
}

void Resolver::resolve(const nlohmann::json& value) { send({true, lcu::json::compact_text(value)}); }

void Resolver::reject(std::string message) { send({false, std::move(message)}); }

void start_call_task(Invoke& call, CallWork work) { start_call_task(call, std::move(work), TaskPool::shared()); }

void start_call_task(Invoke& call, CallWork work, TaskPool& pool) {
  auto owned = std::make_shared<Invoke>(std::move(call));
  auto started = pool.start([work = std::move(work), owned] { work(owned); });
  if (!started) {
    owned->resolver.reject("Command " + quote_input(owned->command) + " could not be started: " + started.error());
  }
}

}  // namespace lt::webview

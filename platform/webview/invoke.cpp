/*
 * Implements the resolver, which sends one answer through its sink, and the helper that moves a
 * call into a pool task. The first send clears the sink, so a second send fails LT_EXPECT. A
 * resolver destroyed or overwritten while it still holds a sink rejects, naming its command.
 * start_call_task moves the call into a shared_ptr owned by the task, and rejects at once if the
 * pool refuses it.
 */
#include "platform/webview/invoke.hpp"

#include <utility>

#include "lcu/util/fatal.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/json/text.hpp"
#include "platform/webview/args.hpp"
#include "platform/tasks/task_pool.hpp"

namespace lt::webview {

// The source is left with a null sink, so its destructor sends nothing.
Resolver::Resolver(Resolver&& other) noexcept
    : sink_(std::exchange(other.sink_, nullptr)), command_(std::move(other.command_)) {}

Resolver& Resolver::operator=(Resolver&& other) noexcept {
  if (this != &other) {
    // The call this resolver still holds is rejected before it takes over another, so that call is
    // not lost.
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
  // The sink is taken out before it is called, so answered() is already true while the answer is
  // delivered.
  Sink sink = std::exchange(sink_, nullptr);
  sink(std::move(answer));
}

void Resolver::resolve(JsonText json) {
  // Checked before it travels: the page could not read a text that is not JSON.
  if (!json.from_writer && !lcu::json::is_json(json.text)) {
    send({false, "Command " + command_ + " answered with text that is not JSON"});
    return;
  }
  send({true, std::move(json.text)});
}

void Resolver::resolve(const nlohmann::json& value) { send({true, lcu::json::compact_text(value)}); }

void Resolver::reject(std::string message) { send({false, std::move(message)}); }

void start_call_task(Invoke& call, CallWork work) { start_call_task(call, std::move(work), TaskPool::shared()); }

void start_call_task(Invoke& call, CallWork work, TaskPool& pool) {
  // The caller's Invoke keeps only a moved-from resolver, so the rejection below goes through the
  // owned copy.
  auto owned = std::make_shared<Invoke>(std::move(call));
  auto started = pool.start([work = std::move(work), owned] { work(owned); });
  if (!started) {
    owned->resolver.reject("Command " + quote_input(owned->command) + " could not be started: " + started.error());
  }
}

}  // namespace lt::webview

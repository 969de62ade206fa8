#include "platform/webview/invoke.hpp"

#include <exception>
#include <thread>

#include "lcu/util/fatal.hpp"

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

void Resolver::resolve(JsonText json) {
  if (!nlohmann::json::accept(json.text)) {
    send({false, "Command " + command_ + " answered with text that is not JSON"});
    return;
  }
  send({true, std::move(json.text)});
}

void Resolver::resolve(const nlohmann::json& value) {
  send({true, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

void Resolver::reject(std::string message) { send({false, std::move(message)}); }

void spawn_task_function(std::function<void()> work) {
  std::thread([work = std::move(work)] {
    try {
      work();
    } catch (const std::exception& e) {
      lcu::fatal(std::string("fatal: exception escaped a command task: ") + e.what());
    } catch (...) {
      lcu::fatal("fatal: exception escaped a command task");
    }
  }).detach();
}

}  // namespace lt::webview

#pragma once
// One call of the page: command name, argument object, caller, and the resolver through which
// exactly one answer goes back. A resolver may be answered from any thread; the answer reaches
// the page on the main thread. A resolver dropped without an answer rejects the call, so a
// call never hangs on the page.
#include <functional>
#include <memory>
#include <type_traits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lcu/util/result.hpp"

namespace lt::webview {

// JSON text already written (members in declared order), passed to the page unchanged. It is
// checked before it travels, unless `from_writer` says the program's own JSON writer made it:
// that text is JSON by construction, and checking a collection (megabytes) took tens of
// milliseconds and parser buffers of twelve times its size.
struct JsonText {
  std::string text;
  bool from_writer = false;
};

// What travels back: ok with JSON text, or an error text.
struct Answer {
  bool ok = false;
  std::string text;
};

class Resolver {
 public:
  using Sink = std::function<void(Answer)>;

  Resolver() = default;
  Resolver(Sink sink, std::string command) : sink_(std::move(sink)), command_(std::move(command)) {}
  Resolver(Resolver&& other) noexcept;
  Resolver& operator=(Resolver&& other) noexcept;
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;
  ~Resolver();

  // Resolves with JSON text; text that is not valid JSON rejects instead (the page could not
  // read it).
  void resolve(JsonText json);
  void resolve(const nlohmann::json& value);
  void reject(std::string message);

  // Resolves with the value or rejects with the error text.
  template <typename T>
  void answer(lcu::Result<T, std::string>&& result) {
    if (result)
      resolve(std::move(*result));
    else
      reject(std::move(result.error()));
  }

  bool answered() const noexcept { return !sink_; }
  // The command name used in the text of a call dropped without an answer.
  void set_command(std::string command) { command_ = std::move(command); }

 private:
  void send(Answer answer);
  Sink sink_;
  std::string command_;
};

struct Invoke {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::string window;  // label of the calling window
  std::string origin;  // origin of the calling page
  Resolver resolver;
};

class TaskPool;

// Runs `work` as a task on `pool` (the shared task pool when not given); the call moves into
// the task, which keeps it alive as long as it holds the pointer. A task that cannot be started
// rejects the call with "Command NAME could not be started: REASON" instead.
using CallWork = std::function<void(const std::shared_ptr<Invoke>& call)>;
void start_call_task(Invoke& call, CallWork work);
void start_call_task(Invoke& call, CallWork work, TaskPool& pool);

}  // namespace lt::webview

#pragma once
// Task<T>: a coroutine of the async runtime. A command body that waits for a lock (an
// AsyncMutex) is written as one, so that while it waits it is a suspended frame in the lock's
// queue instead of a blocked worker thread:
//
//   Task<lcu::Result<Token, std::string>> access_token(WebsiteClient& client) {
//     auto held = co_await client.token_lock.lock();   // the worker is free while this waits
//     ...blocking work as usual, on whichever worker resumed the task...
//     co_return token;
//   }                                                   // `held` lets the next waiter in
//
// A Task starts only when awaited (`co_await access_token(c)` inside another Task) or handed to
// `run_detached`; the command set does that for command bodies (commands.hpp). Blocking calls
// (network, files) stay ordinary calls: they keep their worker, which is what workers are for.
//
// Mind the usual coroutine rule: a coroutine lambda's captures live in the lambda object, not in
// the coroutine, so a coroutine body takes what it needs as parameters and captures nothing.
// And one rule of g++ 12 (12.2, at -O0 to -O2 alike): an aggregate initialised in place
// within a statement that holds a co_await is destroyed twice, so whatever it owns (a
// shared_ptr, a string) is released twice. That covers a braced temporary (`Holder{sp}`,
// `Payload{}`), a braced argument (`f({sp})`), a variable braced around the co_await
// (`Agg a{x, co_await f()}`), one initialised with parentheses (`Agg(x, y)`), and every lambda
// (a closure is such an aggregate): one that captures by value releases its captures twice.
// Make such an object in a statement of its own before the co_await and pass it by name. Objects
// of classes with constructors, values that calls return and the co_await's own result, also
// inside a larger expression (`(co_await f()).member`), are destroyed once. The build refuses
// the braced forms and lambdas capturing by value in such a statement (tools/coawait_check).
// An exception escaping a Task is a fault of the program and ends the process.
#include <condition_variable>
#include <coroutine>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "lcu/util/fatal.hpp"

namespace lt::webview {

namespace detail {

struct TaskPromiseBase {
  std::coroutine_handle<> continuation;  // who awaits this task, if anyone

  std::suspend_always initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> done) noexcept {
      std::coroutine_handle<> next = done.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }

  void unhandled_exception() noexcept { lcu::fatal("fatal: exception escaped a task"); }
};

}  // namespace detail

template <typename T>
class Task;

namespace detail {

template <typename T>
struct TaskPromise : TaskPromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  void return_value(T v) { value.emplace(std::move(v)); }
  T take() { return std::move(*value); }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void take() noexcept {}
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;

  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~Task() {
    if (handle_) handle_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
    return handle_;
  }
  T await_resume() { return handle_.promise().take(); }

 private:
  friend promise_type;
  explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  std::coroutine_handle<promise_type> handle_;
};

namespace detail {

template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

}  // namespace detail

template <typename T>
struct is_task : std::false_type {};
template <typename T>
struct is_task<Task<T>> : std::true_type {};

namespace detail {

// A coroutine nobody awaits: it runs until it first waits and frees itself at its end.
struct Detached {
  struct promise_type {
    Detached get_return_object() noexcept { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { lcu::fatal("fatal: exception escaped a task"); }
  };
};

}  // namespace detail

// Runs `task` on the calling thread until it first waits, then wherever it is resumed, and
// hands its result to `done` (`done()` for Task<void>). Nobody waits for it.
template <typename T, typename Done>
detail::Detached run_detached(Task<T> task, Done done) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(task);
    done();
  } else {
    done(co_await std::move(task));
  }
}

// Runs `task` to its end and gives its result, blocking the calling thread meanwhile. For
// threads of their own and tests; never on a worker of the pool or on the main loop, whose
// blocking is exactly what tasks avoid.
template <typename T>
T run_blocking(Task<T> task) {
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<T> result;
  run_detached(std::move(task), [&](T value) {
    std::lock_guard lock(mutex);
    result.emplace(std::move(value));
    cv.notify_all();
  });
  std::unique_lock lock(mutex);
  cv.wait(lock, [&] { return result.has_value(); });
  return std::move(*result);
}

}  // namespace lt::webview

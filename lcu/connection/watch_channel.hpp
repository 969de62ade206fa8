#pragma once
// A single-value watch channel: one sender publishes the newest value of something (the
// connection status), any number of receivers wait for "something newer than what I saw" and
// then read the newest value. A receiver that is busy while several values are published sees
// only the last one; that is the point: the readers want the current state, not a history.
//
// The sender replaces the value only when it differs (operator==), so republishing the same
// state wakes nobody. Dropping the sender closes the channel; waiting receivers wake and learn
// it once they have read every version published before the close.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace lcu::watch {

namespace detail {

template <typename T>
struct Shared {
  explicit Shared(T initial) : value(std::move(initial)) {}

  std::mutex mutex;
  std::condition_variable_any changed;
  T value;
  std::uint64_t version = 0;
  bool closed = false;
};

}  // namespace detail

// What a receiver's wait ended with.
enum class WaitResult {
  Changed,  // a version newer than the last one seen is there
  Closed,   // the sender is gone and every version has been seen
  Stopped,  // the caller's stop token was triggered
};

template <typename T>
class Receiver;

template <typename T>
class Sender {
 public:
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      close();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() { close(); }

  // Stores `value` and wakes every receiver, unless it equals the current value. Returns
  // whether the value changed.
  bool send(T value) {
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->value == value) return false;
      shared_->value = std::move(value);
      ++shared_->version;
    }
    shared_->changed.notify_all();
    return true;
  }

  // A copy of the current value.
  T current() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->value;
  }

  std::uint64_t version() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->version;
  }

  // A new receiver that has already seen the current version: it wakes only for later changes.
  Receiver<T> subscribe() const {
    std::lock_guard lock(shared_->mutex);
    return Receiver<T>(shared_, shared_->version);
  }

 private:
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> channel(U initial);

  explicit Sender(std::shared_ptr<detail::Shared<T>> shared) : shared_(std::move(shared)) {}

  void close() noexcept {
    if (!shared_) return;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->closed = true;
    }
    shared_->changed.notify_all();
    shared_.reset();
  }

  std::shared_ptr<detail::Shared<T>> shared_;
};

template <typename T>
class Receiver {
 public:
  // Copies share the channel but remember their own last-seen version.
  Receiver(const Receiver&) = default;
  Receiver& operator=(const Receiver&) = default;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;

  // Blocks until a version newer than the last one seen exists, the channel closes, or `stop`
  // is triggered. A pending change is reported before a close.
  WaitResult wait_changed(std::stop_token stop = {}) {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, stop, [&] { return shared_->version != seen_ || shared_->closed; });
    return outcome_locked();
  }

  // As wait_changed, but gives up after `timeout` and then reports nullopt.
  template <typename Rep, typename Period>
  std::optional<WaitResult> wait_changed_for(std::chrono::duration<Rep, Period> timeout, std::stop_token stop = {}) {
    std::unique_lock lock(shared_->mutex);
    bool ready =
        shared_->changed.wait_for(lock, stop, timeout, [&] { return shared_->version != seen_ || shared_->closed; });
    if (!ready && !stop.stop_requested()) return std::nullopt;
    return outcome_locked();
  }

  // Whether a version newer than the last one seen exists, without waiting.
  bool has_changed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->version != seen_;
  }

  // A copy of the newest value; marks its version as seen, in one step under the lock so no
  // change can slip between reading and marking.
  T borrow_and_update() {
    std::lock_guard lock(shared_->mutex);
    seen_ = shared_->version;
    return shared_->value;
  }

  // A copy of the newest value without marking it seen.
  T current() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->value;
  }

 private:
  friend class Sender<T>;
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> channel(U initial);

  Receiver(std::shared_ptr<detail::Shared<T>> shared, std::uint64_t seen) : shared_(std::move(shared)), seen_(seen) {}

  WaitResult outcome_locked() const {
    if (shared_->version != seen_) return WaitResult::Changed;
    if (shared_->closed) return WaitResult::Closed;
    return WaitResult::Stopped;
  }

  std::shared_ptr<detail::Shared<T>> shared_;
  std::uint64_t seen_;
};

// A new channel holding `initial` at version 0, with one receiver that has seen it.
template <typename T>
std::pair<Sender<T>, Receiver<T>> channel(T initial) {
  auto shared = std::make_shared<detail::Shared<T>>(std::move(initial));
  Receiver<T> receiver(shared, 0);
  return {Sender<T>(std::move(shared)), std::move(receiver)};
}

}  // namespace lcu::watch

#pragma once
// A stand-in for the GTK + WebKitGTK engine, for tests of the desktop shell's core without a
// window. It records what the core asks of the window (creation, page load, scripts, opened
// links) and keeps work sent to the main loop until the test runs it: `drain` is one turn of the
// main loop, `pump_until` turns it until a condition holds. The thread that creates it counts
// as the main thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/webview/engine.hpp"

namespace testsupport {

class FakeEngine final : public lt::webview::Engine {
 public:
  void create_window() override { events.push_back("window"); }
  void load_page() override { events.push_back("load"); }
  void run_loop() override {}
  void dispatch(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    cv_.notify_all();
  }
  bool on_main_thread() const override { return std::this_thread::get_id() == main_; }
  void eval(const std::string& script) override { scripts.push_back(script); }
  lcu::Result<void, std::string> open_external(const std::string& uri) override {
    opened.push_back(uri);
    return {};
  }

  // One turn of the main loop: runs what other threads sent over, in order.
  void drain() {
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

  // Runs the main loop until `done` holds; false when it did not within `limit`.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(5), [&] { return !queue_.empty(); });
      }
      drain();
    }
    return true;
  }

  // Main thread only, like the engine's own calls.
  std::vector<std::string> events;   // "window", "load"
  std::vector<std::string> scripts;  // evaluated in the page, in order
  std::vector<std::string> opened;   // links handed to the system

 private:
  std::thread::id main_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};

// The values a script of the shell hands to the page, in order: each travels as a string
// literal in `JSON.parse("...")`.
inline std::vector<nlohmann::json> values_in_script(const std::string& script) {
  std::vector<nlohmann::json> values;
  const std::string marker = "JSON.parse(\"";
  for (size_t at = script.find(marker); at != std::string::npos; at = script.find(marker, at)) {
    size_t begin = at + marker.size() - 1, end = begin + 1;
    while (end < script.size() && script[end] != '"') end += script[end] == '\\' ? 2 : 1;
    std::string text = nlohmann::json::parse(script.substr(begin, end + 1 - begin)).get<std::string>();
    values.push_back(nlohmann::json::parse(text));
    at = end;
  }
  return values;
}

}  // namespace testsupport

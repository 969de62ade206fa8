#pragma once
// The command line of the test tools: flags take their value as "--flag=value" or as the next
// argument; a problem ends the program through the tool's usage function.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

class ToolArgs {
 public:
  using Usage = std::function<void(const std::string& problem)>;  // must not return

  ToolArgs(int argc, char** argv, Usage usage);

  // Moves to the next argument; false after the last.
  bool next();
  std::string_view arg() const { return arg_; }    // as given
  std::string_view name() const { return name_; }  // up to "=", or the whole argument
  bool has_inline_value() const { return inline_value_.has_value(); }
  // The value after "=", else the next argument (taken); a missing value is a usage problem.
  std::string value();
  // The argument after this one, if any, without taking it.
  std::optional<std::string_view> peek() const;
  void skip() { ++index_; }

  // A decimal whole number of at most `max`, else a usage problem naming `what`.
  std::uint64_t number(std::string_view text, std::uint64_t max, std::string_view what) const;

 private:
  [[noreturn]] void fail(const std::string& problem) const;

  int argc_;
  char** argv_;
  Usage usage_;
  int index_ = 0;
  std::string_view arg_;
  std::string_view name_;
  std::optional<std::string> inline_value_;
};

// Prints "TOOL: PROBLEM" and "usage: SYNOPSIS" on stderr and ends the program with status 2.
[[noreturn]] void exit_with_usage(std::string_view tool, std::string_view synopsis, const std::string& problem);

// Writes a test root's PEM text to `path`, replacing the file whole (a peer reading it never
// sees half of it); false when it cannot.
bool write_root_pem(const std::string& path, std::string_view pem);

// Lines on stdout, each written whole and flushed at once, from any thread: how the loopback
// servers tell the test their port and the requests they answer.
class StdoutLines {
 public:
  void say(const std::string& line);

 private:
  std::mutex mutex_;
};

}  // namespace testsupport

#pragma once
// A program of our own build started as a child process for a test or a benchmark (a fake
// peer run out of the test's process), its standard output read line by line.
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  // Starts `program` with `args` (after the program itself as argv[0]) and this process's
  // environment; throws std::runtime_error when it cannot be started.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args);
  // Stops the child (SIGTERM) and reaps it, unless that was done already.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of its standard output without the line feed ("" at end of output).
  std::string read_line();
  // Sends SIGTERM, waits for the child and gives its waitpid status.
  int terminate();

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

}  // namespace testsupport

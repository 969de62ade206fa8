/*
 * Starts a program with posix_spawn with its standard output piped back to the test, reads that
 * output line by line, and ends the program with SIGTERM on terminate or on destruction.
 */
#include "testsupport/child_process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child writes its standard output into the pipe and does not keep the read end open.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string argv0 = program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(argv0.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, argv0.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that reading sees end of file once the child exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv0);
  }
  out_ = fdopen(fds[0], "r");
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) terminate();
  if (out_) fclose(out_);
}

std::string ChildProcess::read_line() {
  char buf[256];
  // Lines longer than 255 characters come back in pieces; end of file or a failed read gives an
  // empty string.
  if (!out_ || !fgets(buf, sizeof buf, out_)) return {};
  std::string line(buf);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

int ChildProcess::terminate() {
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  // Setting pid_ to -1 keeps the destructor from signalling the already reaped process again.
  pid_ = -1;
  return status;
}

}  // namespace testsupport

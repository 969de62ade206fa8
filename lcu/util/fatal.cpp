/*
 * Writes a message to stderr with raw write calls and then aborts. It also installs a terminate
 * handler that reports an uncaught exception's text before doing the same.
 */
#include "lcu/util/fatal.hpp"

#include <cstdlib>
#include <exception>
#include <unistd.h>

namespace lcu {

namespace {
void write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}
}  // namespace

void fatal(std::string_view message) noexcept {
  // write(2) only: this may run in a signal-unsafe state or while stdio's lock is held.
  write_all(STDERR_FILENO, message);
  write_all(STDERR_FILENO, "\n");
  std::abort();
}

void install_fatal_terminate_handler() noexcept {
  std::set_terminate([] {
    if (auto ex = std::current_exception()) {
      try {
        // Rethrowing is the only way to reach the exception's type and its what() text.
        std::rethrow_exception(ex);
      } catch (const std::exception& e) {
        write_all(STDERR_FILENO, "fatal: uncaught exception: ");
        fatal(e.what());
      } catch (...) {
        fatal("fatal: uncaught exception of unknown type");
      }
    }
    // Also reached when terminate runs with no active exception.
    fatal("fatal: std::terminate called");
  });
}

}  // namespace lcu

#pragma once
// The one way this program dies on a broken expectation: the message goes to stderr and the
// process ends at once, on any thread. Nothing unwinds, so no lock is left held by a dead thread
// and no caller ever sees a half-done operation reported as a failure.
#include <string_view>

namespace lcu {

[[noreturn]] void fatal(std::string_view message) noexcept;

// Routes std::terminate (an escaped exception, a joinable thread destroyed, ...) to `fatal`.
void install_fatal_terminate_handler() noexcept;

}  // namespace lcu

// Checks an internal invariant in every build type (unlike assert).
#define LT_EXPECT(cond, message)        \
  do {                                  \
    if (!(cond)) ::lcu::fatal(message); \
  } while (false)

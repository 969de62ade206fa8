/*
 * Lowers this process's soft file-size limit for a scope, ignoring SIGXFSZ meanwhile, and on
 * destruction restores the old limit and then the old handler.
 */
#include "testsupport/file_size_limit.hpp"

#include <cstdio>
#include <cstdlib>

namespace lcu {
namespace {

// Aborts after perror, so a test never goes on without the limit it asked for.
void require(bool ok, const char* what) {
  if (ok) return;
  std::perror(what);
  std::abort();
}

}  // namespace

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  require(::sigaction(SIGXFSZ, &ignore, &old_action_) == 0, "sigaction(SIGXFSZ)");
  require(::getrlimit(RLIMIT_FSIZE, &old_limit_) == 0, "getrlimit(RLIMIT_FSIZE)");
  // Only the soft limit changes and the hard limit is kept; a request above the hard limit makes
  // setrlimit fail, which aborts.
  rlimit small = old_limit_;
  small.rlim_cur = bytes;
  require(::setrlimit(RLIMIT_FSIZE, &small) == 0, "setrlimit(RLIMIT_FSIZE)");
}

// The limit is restored before the handler, so SIGXFSZ stays ignored while the small limit still
// holds.
ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &old_limit_);
  ::sigaction(SIGXFSZ, &old_action_, nullptr);
}

}  // namespace lcu

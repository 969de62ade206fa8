#pragma once
// A smaller limit on the size of files this process writes, for tests of writes that fail
// part-way. While it holds, a write past the limit fails with EFBIG ("File too large") instead of
// ending the process by SIGXFSZ; both are restored when it goes.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace lcu {

class ScopedFileSizeLimit {
 public:
  // A failure to change the limit or the signal ends the process.
  explicit ScopedFileSizeLimit(std::uint64_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  struct sigaction old_action_ {};
  rlimit old_limit_{};
};

}  // namespace lcu

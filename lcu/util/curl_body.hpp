#pragma once
// An answer's body as a libcurl write callback collects it, bounded: bytes beyond the limit end
// the transfer (the callback takes none of them, a write error for libcurl) and mark the body
// too large, so that the caller can tell that apart from any other failed transfer.
#include <cstddef>
#include <string>

namespace lcu::curl {

struct LimitedBody {
  std::string bytes;
  std::size_t limit = 0;
  bool too_large = false;

  // Whether `n` more bytes fit; marks the body too large when they do not.
  bool admits(std::size_t n) noexcept {
    if (n > limit - bytes.size()) {
      too_large = true;
      return false;
    }
    return true;
  }
};

// CURLOPT_WRITEFUNCTION for a LimitedBody passed as CURLOPT_WRITEDATA.
inline std::size_t append_limited(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* body = static_cast<LimitedBody*>(user);
  const std::size_t n = size * count;
  if (!body->admits(n)) return 0;
  try {
    body->bytes.append(data, n);
  } catch (...) {
    return 0;
  }
  return n;
}

}  // namespace lcu::curl

#pragma once

#include <cstddef>
#include <string_view>

namespace lcu {

// Told of an answer's body while it arrives, on the thread that receives it, so that reading can
// start before the last byte is in.
class BodyWatcher {
 public:
  virtual ~BodyWatcher() = default;
  // The body so far, in a buffer that stays where it is until the answer is complete; `total` is
  // the length the answer announced. Only a 2xx answer that announced its length is told.
  virtual void received(std::string_view so_far, std::size_t total) = 0;
  // The request failed after bytes were told: they are about to go. Returns once nothing uses
  // them any more.
  virtual void abandoned() = 0;
};

}  // namespace lcu

#pragma once
// Errors travel as values. `Result<T, E>` is tl::expected (std::expected is C++23 and clang 14,
// our fuzzing and sanitizer compiler, cannot build libstdc++'s <expected>).
#include <tl/expected.hpp>

namespace lcu {

template <typename T, typename E>
using Result = tl::expected<T, E>;

template <typename E>
tl::unexpected<std::decay_t<E>> fail(E&& error) {
  return tl::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

}  // namespace lcu

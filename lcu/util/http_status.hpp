#pragma once
// The one test of an HTTP status that every caller means by "it worked": 200..299. A redirect
// is not a success here: none of our clients follows one into a body it would then read.

namespace lcu {

constexpr bool is_success_status(long status) noexcept { return status >= 200 && status <= 299; }

}  // namespace lcu

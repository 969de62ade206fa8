#include "lcu/util/os_error.hpp"

#include <cstring>

#include "lcu/util/decimal.hpp"

namespace lcu {

namespace {

// strerror_r comes in two flavours: GNU (returns the message, maybe not in buf) and XSI
// (returns 0 and fills buf). Overloads pick whichever this C library declares.
[[maybe_unused]] const char* message_from(char* gnu_result, const char*, int) { return gnu_result; }
[[maybe_unused]] const char* message_from(int xsi_result, const char* buf, int) {
  return xsi_result == 0 ? buf : nullptr;
}

}  // namespace

std::string os_error_message(int error_number) {
  char buf[256] = {};
  const char* text = message_from(::strerror_r(error_number, buf, sizeof buf), buf, error_number);
  if (text == nullptr || *text == '\0') {
    return "Unknown error " + decimal_text(static_cast<std::int64_t>(error_number));
  }
  return text;
}

std::string os_error_text(int error_number) {
  return os_error_message(error_number) + " (os error " + decimal_text(static_cast<std::int64_t>(error_number)) + ")";
}

}  // namespace lcu

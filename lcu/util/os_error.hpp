#pragma once
// The text of an operating-system error as the program shows it: the system's own message for
// the error number followed by " (os error N)", e.g. "No such file or directory (os error 2)".
#include <string>

namespace lcu {

// Only the system's message ("No such file or directory"); "Unknown error N" for unknown codes.
std::string os_error_message(int error_number);

// The system's message followed by " (os error N)".
std::string os_error_text(int error_number);

}  // namespace lcu

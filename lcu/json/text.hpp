#pragma once
// A value's JSON text as nlohmann-json writes it, for the places that hand a small value on as
// text (an event's payload, a command's answer, a message). The text is compact and never
// throws: a string holding invalid UTF-8 (a name from the client, a path from the system) comes
// out with U+FFFD in place of the bad bytes instead of failing the whole answer.
#include <nlohmann/json.hpp>

#include <string>

namespace lcu::json {

inline std::string compact_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The same with every character beyond ASCII written as a \uXXXX escape.
inline std::string compact_ascii_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace lcu::json

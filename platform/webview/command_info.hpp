#pragma once
// What a command set (commands.hpp) records of each command as it is added, in the order of
// adding: the page's typed bindings are described from these records, so the command set is the
// one list of commands. Plain data; it needs nothing of the desktop shell.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lcu/json/type_meta.hpp"

namespace lt::webview {

struct CommandArg {
  std::string name;  // the JSON key
  // None: a C++ type the typed bindings cannot describe (nlohmann::json, a test's own type).
  std::optional<lcu::meta::FieldType> type;
};

struct CommandInfo {
  enum class Value : std::uint8_t {
    Nothing,      // answers null
    Described,    // answers a value of the type `value`
    Undescribed,  // answers JSON of no declared type (JsonText, nlohmann::json)
  };

  std::string name;
  std::optional<std::string> doc;
  std::vector<CommandArg> args;  // the JSON parameters only, in parameter order
  Value value_kind = Value::Nothing;
  std::optional<lcu::meta::FieldType> value;  // Described only
  bool async = false;
};

}  // namespace lt::webview

#pragma once
// What the page is told about the back end's behaviour: one description per command (name,
// German documentation, the JSON arguments, the result, synchronous or not) and the two typed
// events with their payload types, collected into the typed-binding registry once at start-up.
//
//   const lt::backend::Registry registry = lt::backend::build_registry();
//   registry.commands;                          // 15 descriptions, in command-table order
//   registry.events.name_of<StatusChanged>();   // "status-changed"
//
// A command or event name given twice ends the process (lcu::fatal).
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "backend/type_registry.hpp"
#include "lcu/json/type_meta.hpp"

namespace lt::backend {

// ---- the tables -------------------------------------------------------------------------------

// Parameters the framework supplies itself; they are recognised by their role and never
// described to the page.
enum class ParamRole : std::uint8_t { Json, State, App };

struct ParamSpec {
  ParamRole role = ParamRole::Json;
  std::string_view name;          // the JSON key (Json only)
  lcu::meta::FieldType type;      // Json only
};

struct CommandSpec {
  std::string_view function;  // the function that implements it
  std::string_view name;      // the name the page calls; the description carries this one
  std::vector<ParamSpec> params;
  std::optional<lcu::meta::FieldType> value;  // none: answers nothing (null)
  bool async = false;
  std::optional<std::string_view> doc;
};

struct EventSpec {
  std::string_view name;
  lcu::meta::TypeMetaFn payload;
  std::type_index payload_type;
};

// The application's 15 commands, in their fixed order.
const std::vector<CommandSpec>& command_table();
// "status-changed" with StatusChanged, then "dump-progress" with DumpProgress.
const std::vector<EventSpec>& event_table();

// ---- the descriptions ---------------------------------------------------------------------------

struct ArgumentEntry {
  std::string name;
  TypeRef type;
};

struct CommandDescription {
  std::string name;
  std::optional<std::string> doc;
  std::vector<ArgumentEntry> args;  // JSON arguments only, in parameter order
  // An asynchronous command's result is the command result of its value and text; a
  // synchronous one's is its value type itself.
  TypeRef result;
  bool async = false;
  std::optional<std::string> deprecation;  // none for every command
};

struct EventDescription {
  std::string name;
  std::string payload_path;  // registered path of the payload type
  std::type_index payload_type;
};

// From payload type to event name; events are kept ordered by name.
class EventMap {
 public:
  void add(EventDescription event);

  // The event name for a payload type; an unregistered payload type is a fault of the program
  // and ends the process.
  const std::string& name_of(std::type_index payload_type) const;
  template <class T>
  const std::string& name_of() const {
    return name_of(std::type_index(typeid(T)));
  }
  const EventDescription* find(std::string_view name) const;

  // In event-name order.
  const std::map<std::string, EventDescription, std::less<>>& by_name() const { return events_; }

 private:
  std::map<std::string, EventDescription, std::less<>> events_;
};

// The registry of commands, events and types.
struct Registry {
  TypeRegistry types;
  std::vector<CommandDescription> commands;
  EventMap events;
};

// The 15 descriptions, in table order, registering every type they name. A name given twice
// ends the process.
std::vector<CommandDescription> collect_command_types(TypeRegistry& types,
                                                      const std::vector<CommandSpec>& table);

// Commands first, then the events (each name once, else the process ends), then each event's
// payload type. The one-argument-free form uses the application's tables.
Registry build_registry(const std::vector<CommandSpec>& commands,
                        const std::vector<EventSpec>& events);
Registry build_registry();

}  // namespace lt::backend

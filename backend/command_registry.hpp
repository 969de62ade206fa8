#pragma once
// What the page is told about the back end's behaviour: one description per command (name,
// German documentation, the JSON arguments, the result, synchronous or not) and the two typed
// events with their payload types, collected into the typed-binding registry once at start-up.
// The commands are described from what the command set recorded of them (backend/commands.hpp
// builds the application's registry).
//
//   const lt::backend::Registry registry = lt::backend::build_registry();  // commands.hpp
//   registry.commands;                          // in the command set's order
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
#include "platform/webview/command_info.hpp"

namespace lt::backend {

// ---- the events -------------------------------------------------------------------------------

struct EventSpec {
  std::string_view name;
  lcu::meta::TypeMetaFn payload;
  std::type_index payload_type;
};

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

// One description per recorded command, in their order, registering every type they name. A
// name given twice ends the process, as does an argument or value of a type the page's bindings
// cannot describe (JSON of no declared type).
std::vector<CommandDescription> collect_command_types(TypeRegistry& types,
                                                      const std::vector<webview::CommandInfo>& commands);

// Commands first, then the events (each name once, else the process ends), then each event's
// payload type.
Registry build_registry(const std::vector<webview::CommandInfo>& commands, const std::vector<EventSpec>& events);

}  // namespace lt::backend

/*
 * Builds what the page's typed bindings are made from. collect_command_types turns each recorded
 * command into a CommandDescription and registers its argument and result types in a shared
 * TypeRegistry. build_registry fills that same TypeRegistry with the commands first and then the
 * payloads from a list of EventSpec, which become EventDescriptions in an EventMap keyed by name.
 * A repeated name or a type that cannot be described is reported through lcu::fatal.
 */
#include "backend/command_registry.hpp"

#include <set>
#include <utility>

#include "backend/app_types.hpp"
#include "lcu/util/fatal.hpp"
#include "lcu/json/record_meta.hpp"

namespace lt::backend {

const std::vector<EventSpec>& event_table() {
  // A function-local static, built on the first call, so every caller gets the same vector; its
  // order is the order in which build_registry registers the payload types.
  static const std::vector<EventSpec> table = {
      EventSpec{"status-changed", &lcu::meta::describe<StatusChanged>, std::type_index(typeid(StatusChanged))},
      EventSpec{"dump-progress", &lcu::meta::describe<DumpProgress>, std::type_index(typeid(DumpProgress))},
  };
  return table;
}

std::vector<CommandDescription> collect_command_types(TypeRegistry& types,
                                                      const std::vector<webview::CommandInfo>& commands) {
  std::vector<CommandDescription> out;
  out.reserve(commands.size());
  for (const auto& command : commands) {
    CommandDescription d;
    for (const auto& arg : command.args) {
      // An empty optional is an argument whose type could not be described, so no binding could be
      // written for it.
      if (!arg.type) {
        lcu::fatal("the argument `" + arg.name + "` of the command `" + command.name +
                   "` has a type the page's bindings cannot describe");
      }
      d.args.push_back(ArgumentEntry{arg.name, types.register_field_type(*arg.type)});
    }
    // Unit is the default so that Value::Nothing needs no assignment; only Described replaces it.
    TypeRef value = TypeRef::unit();
    switch (command.value_kind) {
      case webview::CommandInfo::Value::Nothing:
        break;
      case webview::CommandInfo::Value::Described:
        value = types.register_field_type(*command.value);
        break;
      case webview::CommandInfo::Value::Undescribed:
        lcu::fatal("the command `" + command.name + "` answers JSON of no declared type");
    }
    // For example, an asynchronous command with a text value gets the command result with text
    // inside, while a synchronous one keeps text as it is.
    d.result = command.async ? types.register_command_result(std::move(value)) : std::move(value);
    d.name = command.name;
    d.doc = command.doc;
    d.async = command.async;
    out.push_back(std::move(d));
  }

  // The names are checked only after every command is described, so a repeated command's types are
  // already registered when fatal is reached; the string_views point into `out`, which does not
  // change again before return.
  std::set<std::string_view> seen;
  for (const auto& d : out) {
    if (!seen.insert(d.name).second) {
      lcu::fatal("command `" + d.name + "` is registered twice");
    }
  }
  return out;
}

void EventMap::add(EventDescription event) {
  std::string name = event.name;
  // The name is copied first because `event` is moved into the map; emplace keeps the first entry
  // when a name repeats.
  events_.emplace(std::move(name), std::move(event));
}

const std::string& EventMap::name_of(std::type_index payload_type) const {
  // A linear scan in name order; if two events shared a payload type, the first name would win.
  for (const auto& [name, event] : events_) {
    if (event.payload_type == payload_type) return event.name;
  }
  lcu::fatal(std::string("no event is registered for the payload type ") + payload_type.name());
}

const EventDescription* EventMap::find(std::string_view name) const {
  auto it = events_.find(name);
  return it == events_.end() ? nullptr : &it->second;
}

Registry build_registry(const std::vector<webview::CommandInfo>& commands, const std::vector<EventSpec>& events) {
  Registry registry;
  registry.commands = collect_command_types(registry.types, commands);

  // Used only to find repeated names; the keys view strings owned by the caller's `events`.
  std::map<std::string_view, const EventSpec*, std::less<>> by_name;
  for (const auto& event : events) {
    if (!by_name.emplace(event.name, &event).second) {
      lcu::fatal("event `" + std::string(event.name) + "` is registered twice");
    }
  }
  for (const auto& event : events) {
    const TypeEntry& payload = registry.types.register_type(event.payload());
    registry.events.add(EventDescription{std::string(event.name), payload.path, event.payload_type});
  }
  return registry;
}

}  // namespace lt::backend

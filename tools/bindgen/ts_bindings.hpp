#pragma once
// Renders the page's TypeScript bindings module from the typed-binding registry: `commands`
// (one async method per command, in table order, named in lower camel case, the JSON arguments
// in order and then an optional options value), `events` (one typed event per event, in
// event-name order) and one `export type` per registered type, in name order, with the German
// documentation texts as doc comments.
#include <string>

#include "backend/command_registry.hpp"
#include "lcu/util/result.hpp"

namespace lt::bindgen {

// The whole module text, or why the registry cannot be rendered (a 64-bit integer not
// declared as a plain number, two types with the same name, a reference to no entry).
lcu::Result<std::string, std::string> render_typescript(const lt::backend::Registry& registry);

}  // namespace lt::bindgen

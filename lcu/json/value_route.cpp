// The value route: an already parsed nlohmann value replayed as the engine's events.
#include <exception>
#include <type_traits>

#include "lcu/json/engine.hpp"
#include "lcu/json/reader.hpp"

namespace lcu::json::detail {

namespace {

// Replays v depth first as engine events: a scalar is one value event; a container is a value
// event, then its keys and elements, then end_container. The first false from the engine stops the
// walk and is passed up.
template <class J>
bool walk(J& v, Engine& engine, std::string& scratch) {
  using json = nlohmann::json;
  Event e;
  switch (v.type()) {
    case json::value_t::null:
      e.kind = EventKind::Null;
      return engine.value(e);
    case json::value_t::boolean:
      e.kind = EventKind::Bool;
      e.boolean = *v.template get_ptr<const json::boolean_t*>();
      return engine.value(e);
    case json::value_t::number_integer:
      e.kind = EventKind::Int;
      e.integer = *v.template get_ptr<const json::number_integer_t*>();
      return engine.value(e);
    case json::value_t::number_unsigned:
      e.kind = EventKind::Uint;
      e.unsigned_integer = *v.template get_ptr<const json::number_unsigned_t*>();
      return engine.value(e);
    case json::value_t::number_float:
      e.kind = EventKind::Float;
      e.floating = *v.template get_ptr<const json::number_float_t*>();
      return engine.value(e);
    case json::value_t::string:
      e.kind = EventKind::String;
      // A const value cannot give its string away, so the string is copied into scratch; that one
      // buffer serves the whole walk and is overwritten by the next string, so the event's pointer
      // holds only until value() returns.
      if constexpr (std::is_const_v<J>) {
        scratch = *v.template get_ptr<const json::string_t*>();
        e.string = &scratch;
      } else {
        e.string = v.template get_ptr<json::string_t*>();  // consumed: moved out
      }
      e.text = *e.string;
      return engine.value(e);
    case json::value_t::object: {
      e.kind = EventKind::Object;
      if (!engine.value(e)) return false;
      for (auto it = v.begin(); it != v.end(); ++it) {
        // it.key() is const, so the key is copied to give Key a mutable string to point at.
        std::string key = it.key();
        if (!engine.key(Key{key, &key}) || !walk(it.value(), engine, scratch)) return false;
      }
      return engine.end_container();
    }
    case json::value_t::array: {
      e.kind = EventKind::Array;
      if (!engine.value(e)) return false;
      for (auto& element : v) {
        if (!walk(element, engine, scratch)) return false;
      }
      return engine.end_container();
    }
    case json::value_t::binary:
    case json::value_t::discarded:
      break;
  }
  return engine.fail("invalid type: binary or discarded value");
}

template <class J>
std::optional<JsonError> run_walk(J& value, Slot root) {
  Engine engine(root);
  std::string scratch;
  try {
    if (walk(value, engine, scratch)) return std::nullopt;
  } catch (const std::exception& ex) {
    engine.fail_hard(std::string("cannot read JSON: ") + ex.what());
  }
  return JsonError{std::move(engine.error()), 0, 0};
}

}  // namespace

std::optional<JsonError> run_value(const nlohmann::json& value, Slot root) { return run_walk(value, root); }
// Inside the function the rvalue reference names a non-const lvalue, so J is nlohmann::json and
// strings are handed over from the value instead of being copied into scratch.
std::optional<JsonError> run_value(nlohmann::json&& value, Slot root) { return run_walk(value, root); }

}  // namespace lcu::json::detail

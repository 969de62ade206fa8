#pragma once
// One JSON value as the reader meets it, and where it goes: what the consumers of each member
// kind (consumers.hpp) take from the engine (engine.hpp), which callers of the reader never
// compile. Nothing here is for callers: they use reader.hpp.
#include <cstdint>
#include <string>
#include <string_view>

namespace lcu::json::detail {

enum class EventKind : std::uint8_t { Null, Bool, Int, Uint, Float, String, Object, Array };

// One JSON value as the reader meets it. For Object/Array it is the opening of the container.
struct Event {
  explicit Event(EventKind k = EventKind::Null) : kind(k) {}
  EventKind kind;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string_view text;          // String: the decoded text
  std::string* string = nullptr;  // String: the same text when the reader holds it in a string
                                  // a consumer may move from; null otherwise
};

class Engine;
using ConsumeFn = bool (*)(void* dst, const Event& event, Engine& engine);

// Where the next value goes: consume == nullptr reads the value over.
struct Slot {
  ConsumeFn consume = nullptr;
  void* dst = nullptr;
};

}  // namespace lcu::json::detail

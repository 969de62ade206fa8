#pragma once
// The routes that feed the engine: a text, tokenized by simdjson and read again by nlohmann's
// SAX parser when that fails, or an already parsed value. Nothing here is for callers: they use
// reader.hpp.
//
// Two tokenizers feed the engine the same events. simdjson reads every text first: it validates
// the whole text (UTF-8, structure, depth) into a parsed document, which a walk then replays.
// When that fails anywhere (simdjson refuses the text, or the engine refuses a value),
// nlohmann's SAX parser reads the text again from the start: it decides texts that simdjson
// refuses but JSON allows (numbers beyond 64 bits, beyond the double range), and it knows the
// line and column of the failure. Its messages are the error texts.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lcu/json/event.hpp"
#include "lcu/json/read_types.hpp"

namespace lcu::json::detail {

// Drivers: nothing on success, else the error. A failed text read may have delivered values
// twice (the second reading finds the error's position): its results are to be dropped.
std::optional<JsonError> run_text(Text text, Slot root);
// The two tokenizers of run_text alone, for comparing them: simdjson (false when it does not
// read the text, whose results are then to be dropped) and nlohmann's SAX parser.
bool run_text_fast(Text text, Slot root);
std::optional<JsonError> run_text_reference(std::string_view text, Slot root);
std::optional<JsonError> run_value(const nlohmann::json& value, Slot root);
std::optional<JsonError> run_value(nlohmann::json&& value, Slot root);

// The fast route, else the ordinary reading: whether `fast` (a simdjson reading) read the text.
// Whatever it throws (a consumer's allocation failure, say) counts as not reading it: the
// ordinary reading that follows meets the same failure and reports it.
template <class Fast>
bool fast_route_read(Fast&& fast) noexcept {
  try {
    return fast();
  } catch (...) {
    return false;
  }
}

}  // namespace lcu::json::detail

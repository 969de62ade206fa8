#pragma once
// Cutting one large JSON array or object text into a few texts of the same kind, each holding a
// run of the top-level elements (or members) in order, so that big answers can be read on
// several threads. Only the top-level structure is looked at; every piece still has to pass the
// full reader, and the text is valid exactly when every piece is.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lcu::json {

// Up to `parts` pieces ("[...]" or "{...}"), cut at top-level commas near equal sizes. Nothing
// when the text is not plainly one array or object surrounded by JSON white space, when it has
// fewer than two elements, or when an element is empty (a stray comma): the caller then reads
// the whole text, which reports the fault as usual.
std::optional<std::vector<std::string>> split_top_level(std::string_view text, std::size_t parts);

// How many pieces a text of `size` bytes is worth cutting into on this machine: 1 (read it
// whole) for small texts, else up to the hardware threads, at most 8.
std::size_t pieces_for(std::size_t size);

}  // namespace lcu::json

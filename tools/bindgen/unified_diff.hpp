#pragma once
// A unified diff of two texts by lines (three lines of context), for telling a developer how
// a checked-in generated file differs from what the generator makes now.
#include <string>
#include <string_view>

namespace lt::bindgen {

// Empty when the texts are equal; otherwise "--- old_name", "+++ new_name" and the hunks.
std::string unified_diff(std::string_view old_text, std::string_view new_text, std::string_view old_name,
                         std::string_view new_name);

}  // namespace lt::bindgen

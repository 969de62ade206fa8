#pragma once
// The one-line summary of a dumped body's shape, shown per endpoint in the manifest and on the
// page: what kind of value came back and, for an object, its first keys.
#include <string>

#include <nlohmann/json.hpp>

#include "lcu/json/packed_value.hpp"

namespace lcu::dump {

// "null", "bool", "number", "string", "array[N]" with the element count, or "object{K1, K2}"
// with the first eight keys in ascending byte order, followed by ", …" when there are nine or
// more ("object{}" for an empty object).
std::string summarize_shape(const nlohmann::json& value);
std::string summarize_shape(const json::PackedJson& value);

}  // namespace lcu::dump

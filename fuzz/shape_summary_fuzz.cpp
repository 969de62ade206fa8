// The shape of arbitrary JSON, as a dump describes bodies and token claims:
// - the one-line summary names the kind, the element count of an array and, for an object, its
//   first eight keys in byte order with the ellipsis from nine keys on;
// - the full description mirrors the value: the same kinds, array lengths, object keys and the
//   keys of a first object element, to any depth.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lcu/dump/jwt_redaction.hpp"
#include "lcu/dump/shape_summary.hpp"
#include "lcu/json/reader.hpp"

namespace {

using nlohmann::json;

std::string expected_summary(const json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "bool";
  if (value.is_number()) return "number";
  if (value.is_string()) return "string";
  if (value.is_array()) return "array[" + std::to_string(value.size()) + "]";
  std::vector<std::string> keys;
  for (const auto& item : value.items()) keys.push_back(item.key());
  std::sort(keys.begin(), keys.end());
  std::string out = "object{";
  for (std::size_t i = 0; i < keys.size() && i < 8; ++i) out += (i ? ", " : "") + keys[i];
  if (keys.size() > 8) out += ", \u2026";
  return out + "}";
}

void check_description(const json& value, const json& shape) {
  const std::string& type = shape.at("type").get_ref<const std::string&>();
  if (value.is_array()) {
    if (type != "array" || shape.at("len") != value.size() || shape.size() != 3) std::abort();
    json keys = json::array();
    if (!value.empty() && value.front().is_object()) {
      for (const auto& item : value.front().items()) keys.push_back(item.key());
    }
    if (shape.at("elementKeys") != keys) std::abort();
  } else if (value.is_object()) {
    const json& fields = shape.at("fields");
    if (type != "object" || fields.size() != value.size() || shape.size() != 2) std::abort();
    for (const auto& item : value.items()) check_description(item.value(), fields.at(item.key()));
  } else {
    const char* expected = value.is_null()      ? "null"
                           : value.is_boolean() ? "bool"
                           : value.is_number()  ? "number"
                                                : "string";
    if (type != expected || shape.size() != 1) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = lcu::json::parse_value(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  if (lcu::dump::summarize_shape(*value) != expected_summary(*value)) std::abort();
  check_description(*value, lcu::dump::describe_shape(*value));
  return 0;
}

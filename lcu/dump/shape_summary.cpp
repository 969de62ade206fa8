#include "lcu/dump/shape_summary.hpp"

namespace lcu::dump {
namespace {

constexpr std::size_t kShownKeys = 8;

}  // namespace

std::string summarize_shape(const nlohmann::json& value) {
  if (value.is_boolean()) return "bool";
  if (value.is_number()) return "number";
  if (value.is_string()) return "string";
  if (value.is_array()) return "array[" + std::to_string(value.size()) + "]";
  if (value.is_object()) {
    std::string out = "object{";
    std::size_t shown = 0;
    for (const auto& item : value.items()) {
      if (shown == kShownKeys) {
        out += ", \u2026";
        break;
      }
      if (shown++ > 0) out += ", ";
      out += item.key();
    }
    return out + "}";
  }
  return "null";
}

}  // namespace lcu::dump

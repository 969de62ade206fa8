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

std::string summarize_shape(const json::PackedJson& value) {
  const auto root = value.root();
  switch (value.kind(root)) {
    case json::PackedJson::Kind::Boolean:
      return "bool";
    case json::PackedJson::Kind::Unsigned:
    case json::PackedJson::Kind::Signed:
    case json::PackedJson::Kind::Float:
      return "number";
    case json::PackedJson::Kind::String:
      return "string";
    case json::PackedJson::Kind::Array:
      return "array[" + std::to_string(json::PackedJson::size(root)) + "]";
    case json::PackedJson::Kind::Object: {
      std::string out = "object{";
      const auto members = value.children(root);
      for (std::size_t i = 0; i < members.size(); i += 2) {
        if (i / 2 == kShownKeys) {
          out += ", \u2026";
          break;
        }
        if (i > 0) out += ", ";
        out += value.string(members[i]);
      }
      return out + "}";
    }
    case json::PackedJson::Kind::Null:
      break;
  }
  return "null";
}

}  // namespace lcu::dump

#pragma once
// How the commands' enumeration arguments are read from the page's argument object: the exact
// lowercase wire form, anything else rejected with the JSON reader's reason, e.g.
//   unknown variant `fr`, expected `de` or `en`
#include <array>
#include <string_view>
#include <utility>

#include "backend/app_types.hpp"
#include "platform/webview/args.hpp"

namespace lt::webview {

template <>
struct ArgDecoder<lt::backend::Language> {
  static Decoded<lt::backend::Language> decode(const nlohmann::json& v) {
    using lt::backend::Language;
    return decode_string_enum(v, std::array{std::pair{std::string_view("de"), Language::De},
                                            std::pair{std::string_view("en"), Language::En}});
  }
};

template <>
struct ArgDecoder<lt::backend::ExportFormat> {
  static Decoded<lt::backend::ExportFormat> decode(const nlohmann::json& v) {
    using lt::backend::ExportFormat;
    return decode_string_enum(v, std::array{std::pair{std::string_view("json"), ExportFormat::Json},
                                            std::pair{std::string_view("csv"), ExportFormat::Csv}});
  }
};

// The target as its string, or as an object whose single member is named after it and holds
// null ({"login": null}); a member holding anything else, or an object with no or several
// members, is refused.
template <>
struct ArgDecoder<lt::backend::WebTarget> {
  static Decoded<lt::backend::WebTarget> decode(const nlohmann::json& v) {
    using lt::backend::WebTarget;
    constexpr std::array variants{std::pair{std::string_view("home"), WebTarget::Home},
                                  std::pair{std::string_view("profile"), WebTarget::Profile},
                                  std::pair{std::string_view("login"), WebTarget::Login}};
    if (v.is_object()) {
      if (v.size() != 1) return lcu::fail(invalid_value_reason(v, "map with a single key"));
      auto target = decode_string_enum(nlohmann::json(v.begin().key()), variants);
      if (target && !v.begin().value().is_null()) return lcu::fail(invalid_type_reason(v.begin().value(), "unit"));
      return target;
    }
    if (!v.is_string()) return lcu::fail(invalid_type_reason(v, "string or map"));
    return decode_string_enum(v, variants);
  }
};

}  // namespace lt::webview

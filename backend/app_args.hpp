#pragma once
// How the commands' enumeration arguments are read from the page's argument object: the exact
// wire form from the enumeration's table (lcu/json/record.hpp), anything else rejected with the
// JSON reader's reason, e.g.
//   unknown variant `fr`, expected `de` or `en`
#include <type_traits>

#include "backend/app_types.hpp"
#include "lcu/json/record.hpp"
#include "platform/webview/args.hpp"

namespace lt::webview {

template <typename E>
struct ArgDecoder<E, std::enable_if_t<lcu::json::Enumeration<E>>> {
  static Decoded<E> decode(const nlohmann::json& v) {
    static constexpr auto kCodes = lcu::json::wire_code_table<E>();
    return decode_string_enum(v, kCodes);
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

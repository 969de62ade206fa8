#pragma once
// Decoding of a command's named JSON arguments into typed values, before the command runs.
// A failure is the exact rejection text the page receives:
//   invalid args `lang` for command `set_language`: command set_language missing required key lang
//   invalid args `lang` for command `set_language`: unknown variant `fr`, expected `de` or `en`
// Keys that no parameter names are ignored; a missing or null std::optional<T> is absent.
#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lcu/util/result.hpp"

namespace lt::webview {

// Caller input as the framework's texts quote it (a command name, a string value): at most
// kQuotedInputChars characters, then "…" when there was more. A 50 MB name must not come back
// as a 50 MB text.
inline constexpr size_t kQuotedInputChars = 200;
std::string quote_input(std::string_view input);

// What a value decoder answers: the value, or the JSON reader's reason why not.
template <typename T>
using Decoded = lcu::Result<T, std::string>;

// "invalid type: string \"x\", expected a boolean"
std::string invalid_type_reason(const nlohmann::json& got, std::string_view expected);
// "invalid value: integer `-1`, expected u32"
std::string invalid_value_reason(const nlohmann::json& got, std::string_view expected);
// "unknown variant `fr`, expected `de` or `en`"
std::string unknown_variant_reason(std::string_view got, const std::string_view* variants, size_t count);

std::string invalid_args_text(std::string_view command, std::string_view arg, std::string_view reason);
std::string missing_key_text(std::string_view command, std::string_view arg);

// How a type is read from JSON. Specialise for the application's own types; a string
// enumeration can use `decode_string_enum`.
template <typename T, typename = void>
struct ArgDecoder;

template <>
struct ArgDecoder<bool> {
  static Decoded<bool> decode(const nlohmann::json& v) {
    if (v.is_boolean()) return v.get<bool>();
    return lcu::fail(invalid_type_reason(v, "a boolean"));
  }
};

template <>
struct ArgDecoder<std::string> {
  static Decoded<std::string> decode(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    return lcu::fail(invalid_type_reason(v, "a string"));
  }
};

template <>
struct ArgDecoder<double> {
  static Decoded<double> decode(const nlohmann::json& v) {
    if (v.is_number()) return v.get<double>();
    return lcu::fail(invalid_type_reason(v, "f64"));
  }
};

// The whole argument value as it came (for commands that read a free-form object).
template <>
struct ArgDecoder<nlohmann::json> {
  static Decoded<nlohmann::json> decode(const nlohmann::json& v) { return v; }
};

template <typename T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<T, uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<T, uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<T, uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<T, uint64_t>)
    return "u64";
  else if constexpr (std::is_same_v<T, int8_t>)
    return "i8";
  else if constexpr (std::is_same_v<T, int16_t>)
    return "i16";
  else if constexpr (std::is_same_v<T, int32_t>)
    return "i32";
  else
    return "i64";
}

// Integers: only integral JSON numbers within the type's range (1.0 and 1e3 are not integers
// to the reader; they are floating point).
template <typename T>
struct ArgDecoder<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Decoded<T> decode(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
      auto u = v.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
      return lcu::fail(invalid_value_reason(v, integer_name<T>()));
    }
    if (v.is_number_integer()) {
      auto i = v.get<int64_t>();
      if constexpr (std::is_signed_v<T>) {
        if (i >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
            i <= static_cast<int64_t>(std::numeric_limits<T>::max()))
          return static_cast<T>(i);
      }
      return lcu::fail(invalid_value_reason(v, integer_name<T>()));
    }
    return lcu::fail(invalid_type_reason(v, integer_name<T>()));
  }
};

template <typename T>
struct ArgDecoder<std::optional<T>> {
  static Decoded<std::optional<T>> decode(const nlohmann::json& v) {
    if (v.is_null()) return std::optional<T>{};
    return ArgDecoder<T>::decode(v).map([](T&& x) { return std::optional<T>(std::move(x)); });
  }
};

// A string enumeration: the value must be one of the wire names, compared byte for byte.
template <typename E, size_t N>
Decoded<E> decode_string_enum(const nlohmann::json& v, const std::array<std::pair<std::string_view, E>, N>& variants) {
  if (!v.is_string()) return lcu::fail(invalid_type_reason(v, "a string"));
  const auto& s = v.get_ref<const std::string&>();
  for (const auto& [name, value] : variants)
    if (name == s) return value;
  std::array<std::string_view, N> names;
  for (size_t i = 0; i < N; ++i) names[i] = variants[i].first;
  return lcu::fail(unknown_variant_reason(s, names.data(), N));
}

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

// One named argument of `command` from the argument object `args`.
template <typename T>
Decoded<T> decode_arg(std::string_view command, const nlohmann::json& args, std::string_view name) {
  const nlohmann::json* value = nullptr;
  if (args.is_object()) {
    auto it = args.find(name);
    if (it != args.end()) value = &*it;
  }
  if (!value) {
    if constexpr (is_optional<T>::value)
      return T{};
    else
      return lcu::fail(missing_key_text(command, name));
  }
  auto decoded = ArgDecoder<T>::decode(*value);
  if (!decoded) return lcu::fail(invalid_args_text(command, name, decoded.error()));
  return decoded;
}

// All named arguments in parameter order; the first failure is the answer.
template <typename... Ts>
lcu::Result<std::tuple<Ts...>, std::string> decode_args(std::string_view command, const nlohmann::json& args,
                                                        const std::array<std::string_view, sizeof...(Ts)>& names) {
  std::tuple<std::optional<Ts>...> slots;
  std::string error;
  auto step = [&]<size_t I>(std::integral_constant<size_t, I>) {
    if (!error.empty()) return;
    using T = std::tuple_element_t<I, std::tuple<Ts...>>;
    auto r = decode_arg<T>(command, args, names[I]);
    if (!r)
      error = std::move(r.error());
    else
      std::get<I>(slots).emplace(std::move(*r));
  };
  [&]<size_t... I>(std::index_sequence<I...>) { (step(std::integral_constant<size_t, I>{}), ...); }
  (std::index_sequence_for<Ts...>{});
  if (!error.empty()) return lcu::fail(std::move(error));
  return [&]<size_t... I>(std::index_sequence<I...>) { return std::tuple<Ts...>(std::move(*std::get<I>(slots))...); }
  (std::index_sequence_for<Ts...>{});
}

}  // namespace lt::webview

/*
 * Builds the error texts the page receives when a command's arguments cannot be read. A private
 * describer names an unexpected JSON value by kind, showing scalars and truncated strings but not
 * the contents of arrays or objects. The reason builders wrap that description, and
 * `invalid_args_text` puts a reason after the command and argument names.
 */
#include "platform/webview/args.hpp"

#include "lcu/json/text.hpp"
#include "lcu/util/utf8.hpp"

namespace lt::webview {

namespace {

// How the reader names a value it did not expect.
std::string describe(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_integer:
      return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::string:
      // The string is first cut by `quote_input`, then written as JSON text, so quotes and control
      // characters in page input come out escaped.
      return "string " + lcu::json::compact_text(quote_input(v.get_ref<const std::string&>()));
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace

// Input text is cut to the first `kQuotedInputChars` code points. An ellipsis is appended only
// when something was actually cut, so a short input comes back unchanged.
std::string quote_input(std::string_view input) {
  std::string_view kept = lcu::utf8::first_code_points(input, kQuotedInputChars);
  std::string out(kept);
  if (kept.size() < input.size()) out += "\u2026";
  return out;
}

std::string invalid_type_reason(const nlohmann::json& got, std::string_view expected) {
  return "invalid type: " + describe(got) + ", expected " + std::string(expected);
}

std::string invalid_value_reason(const nlohmann::json& got, std::string_view expected) {
  return "invalid value: " + describe(got) + ", expected " + std::string(expected);
}

// Only the received name is cut; the variant names are written in full. For example, two variants
// give "`a` or `b`", three give "one of `a`, `b`, `c`", and zero gives "nothing".
std::string unknown_variant_reason(std::string_view got, const std::string_view* variants, size_t count) {
  std::string out = "unknown variant `" + quote_input(got) + "`, expected ";
  if (count == 0) return out + "nothing";
  if (count == 1) return out + "`" + std::string(variants[0]) + "`";
  if (count == 2) return out + "`" + std::string(variants[0]) + "` or `" + std::string(variants[1]) + "`";
  out += "one of ";
  for (size_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += "`" + std::string(variants[i]) + "`";
  }
  return out;
}

std::string invalid_args_text(std::string_view command, std::string_view arg, std::string_view reason) {
  std::string out = "invalid args `";
  out += arg;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return out;
}

// For example, command `add` and argument `b` give "invalid args `b` for command `add`: command
// add missing required key b".
std::string missing_key_text(std::string_view command, std::string_view arg) {
  std::string reason = "command ";
  reason += command;
  reason += " missing required key ";
  reason += arg;
  return invalid_args_text(command, arg, reason);
}

}  // namespace lt::webview

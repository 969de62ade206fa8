/*
 * Pulls a port and a token out of one process's argument list. Each argument is first trimmed of
 * white space and then of double quotes. Every position is then tested against the port flag and,
 * failing that, the token flag, with the following argument offered as a separate value. The last
 * accepted value of each flag is kept, and a result comes back only when both were found.
 */
#include "lcu/connection/command_line.hpp"

#include <vector>

#include "lcu/util/decimal.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu {
namespace {

// Drops any run of quotes at each end on its own. For example, `""x"` gives first = 2 and last =
// 2, so the result is "x". All-quote or empty text gives an empty view.
std::string_view trim_double_quotes(std::string_view text) noexcept {
  const auto first = text.find_first_not_of('"');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of('"');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string_view clean_argument(std::string_view argument) noexcept {
  return trim_double_quotes(utf8::trim_white_space(argument));
}

std::optional<std::string_view> cmdline_flag_value(std::string_view argument, std::optional<std::string_view> next,
                                                   std::string_view flag) noexcept {
  // This is only a prefix match; the check on `rest` below rejects "--app-portal=1" and
  // "--app-portx".
  if (argument.substr(0, flag.size()) != flag) return std::nullopt;
  const std::string_view rest = argument.substr(flag.size());
  if (!rest.empty()) {
    if (rest.front() != '=') return std::nullopt;
    return trim_double_quotes(rest.substr(1));
  }
  // A following argument that starts with "--" counts as another flag, so it is not taken as the
  // value; an empty following argument is returned as "".
  if (!next || next->substr(0, 2) == "--") return std::nullopt;
  return next;
}

std::optional<CommandLineCredentials> credentials_from_command_line(std::span<const std::string> arguments) {
  std::vector<std::string_view> cleaned;
  cleaned.reserve(arguments.size());
  // The views point into `arguments`, which outlive this call; the token is copied into a
  // std::string before returning.
  for (const std::string& argument : arguments) cleaned.push_back(clean_argument(argument));

  std::optional<std::uint16_t> port;
  std::optional<std::string_view> token;
  for (std::size_t i = 0; i < cleaned.size(); ++i) {
    const std::optional<std::string_view> next =
        i + 1 < cleaned.size() ? std::optional<std::string_view>(cleaned[i + 1]) : std::nullopt;
    if (const auto value = cmdline_flag_value(cleaned[i], next, kAppPortFlag)) {
      // Each port flag replaces `port` with whatever parse_u16 yields, so an unparsable last value
      // leaves no port.
      port = parse_u16(*value);
    } else if (const auto value = cmdline_flag_value(cleaned[i], next, kAuthTokenFlag); value && !value->empty()) {
      token = value;
    }
  }
  if (!port || !token) return std::nullopt;
  return CommandLineCredentials{*port, std::string(*token)};
}

}  // namespace lcu

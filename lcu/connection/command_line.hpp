#pragma once
// Port and password of the League client's local API from the client process's command line
// ("--app-port" and "--remoting-auth-token", each as "--flag=value" or as two arguments).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lcu {

inline constexpr std::string_view kAppPortFlag = "--app-port";
inline constexpr std::string_view kAuthTokenFlag = "--remoting-auth-token";

// The argument without Unicode White_Space at both ends, then without every double quote at
// both ends.
std::string_view clean_argument(std::string_view argument) noexcept;

// The value of `flag` in `argument` (both already cleaned):
// - "FLAG=value": the value without every double quote at both ends;
// - "FLAG" with a next argument: that argument, unless it starts with "--" (then nothing);
// - anything else ("FLAGx...", "FLAG" last): nothing.
std::optional<std::string_view> cmdline_flag_value(std::string_view argument, std::optional<std::string_view> next,
                                                   std::string_view flag) noexcept;

struct CommandLineCredentials {
  std::uint16_t port = 0;
  std::string token;
  friend bool operator==(const CommandLineCredentials&, const CommandLineCredentials&) = default;
};

// Port and token of one process's arguments (valid UTF-8). The last "--app-port" decides, even
// one whose value does not parse; the last non-empty token wins. Nothing unless both are set.
std::optional<CommandLineCredentials> credentials_from_command_line(std::span<const std::string> arguments);

}  // namespace lcu

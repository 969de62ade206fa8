// The command-line route on arbitrary argument lists (NUL-separated, as /proc shows them, each
// repaired to UTF-8 as the scan does): never crashes, and a result always carries a token that
// was one of the arguments' values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/connection/command_line.hpp"
#include "lcu/util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  while (!bytes.empty()) {
    const auto end = bytes.find('\0');
    arguments.push_back(lcu::utf8::repair(bytes.substr(0, end)));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view cleaned = lcu::clean_argument(arguments[i]);
    if (cleaned.size() > arguments[i].size()) std::abort();
    const std::optional<std::string_view> next =
        i + 1 < arguments.size() ? std::optional<std::string_view>(arguments[i + 1]) : std::nullopt;
    if (const auto value = lcu::cmdline_flag_value(cleaned, next, lcu::kAppPortFlag)) {
      if (!cleaned.starts_with(lcu::kAppPortFlag)) std::abort();
    }
  }

  const auto found = lcu::credentials_from_command_line(arguments);
  if (!found) return 0;
  if (found->token.empty()) std::abort();
  bool seen = false;
  for (const std::string& argument : arguments) {
    seen = seen || argument.find(found->token) != std::string::npos;
  }
  if (!seen) std::abort();
  return 0;
}

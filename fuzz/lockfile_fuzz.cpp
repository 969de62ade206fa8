// Lockfile parsing on arbitrary bytes: never crashes, and whatever it accepts really has five
// colon-separated fields with a strict pid, port and a non-empty password.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lcu/connection/lockfile.hpp"
#include "lcu/util/decimal.hpp"
#include "lcu/util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto info = lcu::parse_lockfile(text);
  if (!info) return 0;

  const std::string_view trimmed = lcu::utf8::trim_white_space(text);
  std::size_t colons = 0;
  for (char c : trimmed) colons += c == ':';
  if (colons != 4) std::abort();
  if (info->password.empty()) std::abort();
  for (const std::string* field : {&info->name, &info->password, &info->protocol}) {
    if (field->find(':') != std::string::npos) std::abort();
  }
  const std::string rebuilt = info->name + ':' + lcu::decimal_text(std::uint64_t{info->pid}) + ':' +
                              lcu::decimal_text(std::uint64_t{info->port}) + ':' + info->password + ':' +
                              info->protocol;
  // Reparsing the canonical form gives the same record.
  if (lcu::parse_lockfile(rebuilt) != info) std::abort();
  return 0;
}

#include "testsupport/whole_file.hpp"

#include <fstream>
#include <system_error>

namespace testsupport {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  // A folder opens as a stream too, with a size of LLONG_MAX.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return std::nullopt;
  return bytes;
}

}  // namespace testsupport

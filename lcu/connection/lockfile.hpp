#pragma once
// The League client's lockfile: one line "name:pid:port:password:protocol" that the client
// writes while it runs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lcu {

struct LockfileInfo {
  std::string name;
  std::uint32_t pid = 0;
  std::uint16_t port = 0;
  std::string password;  // never empty
  std::string protocol;
  friend bool operator==(const LockfileInfo&, const LockfileInfo&) = default;
};

// A real lockfile is well under 100 bytes; anything bigger is not one.
inline constexpr std::size_t kMaxLockfileBytes = 64 * 1024;

// The text, White_Space trimmed at both ends, split at every ":" into exactly five fields (not
// trimmed one by one); the pid and port must be strict decimal numbers and the password must
// not be empty.
std::optional<LockfileInfo> parse_lockfile(std::string_view text);

// The whole file as UTF-8 text, or nothing when the path holds a NUL byte, or the file is not
// a regular file, cannot be read, is larger than kMaxLockfileBytes or is not valid UTF-8.
// Opened without blocking and checked after opening, so a FIFO or device named as a lockfile
// is passed over instead of hanging.
std::optional<std::string> read_lockfile_text(const std::filesystem::path& path);

}  // namespace lcu

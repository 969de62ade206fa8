#include "lcu/connection/lockfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "lcu/util/decimal.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu {

std::optional<LockfileInfo> parse_lockfile(std::string_view text) {
  text = utf8::trim_white_space(text);
  std::array<std::string_view, 5> fields;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    if (count == fields.size()) return std::nullopt;  // a sixth field
    const auto colon = text.find(':', start);
    fields[count++] = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (count != fields.size()) return std::nullopt;
  const auto pid = parse_u32(fields[1]);
  const auto port = parse_u16(fields[2]);
  if (!pid || !port || fields[3].empty()) return std::nullopt;
  return LockfileInfo{std::string(fields[0]), *pid, *port, std::string(fields[3]), std::string(fields[4])};
}

std::optional<std::string> read_lockfile_text(const std::filesystem::path& path) {
  // The system would stop reading the name at a NUL and open another file than the one named.
  if (path.native().find('\0') != std::string::npos) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

  // One byte more than allowed tells an over-long file from one of exactly the limit.
  std::string text(kMaxLockfileBytes + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  if (size > kMaxLockfileBytes) return std::nullopt;
  text.resize(size);
  if (!utf8::is_valid(text)) return std::nullopt;
  return text;
}

}  // namespace lcu

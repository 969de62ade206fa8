/*
 * Writes a file through a temporary file that is renamed over the target. The content goes to a
 * freshly created file in the same folder, which is optionally chmod'ed and fsynced, then closed
 * and renamed. TempFile owns the descriptor and unlinks the temporary on destruction unless keep()
 * was called after a successful rename, so each early failure removes it. write_file_in_steps
 * reports the failed step with its error number. write_file and FileInPieces report text instead,
 * and FileInPieces takes the content in several writes before commit.
 */
#include "lcu/util/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

#include "lcu/util/os_error.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu {
namespace detail {

// Removes a temporary file unless it was renamed into place.
class TempFile {
 public:
  TempFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~TempFile() {
    // close() sets fd_ to -1, so a descriptor already closed is not closed again here.
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // Closes the descriptor; the close's own error counts (data may only fail to land here).
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  int fd_;
  bool kept_ = false;
};

}  // namespace detail

namespace {

using detail::TempFile;

std::atomic<std::uint64_t> temp_counter{0};

// Fails with the error number.
Result<std::unique_ptr<TempFile>, int> create_temp_beside(const std::filesystem::path& target) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path temp = target;
    // The hidden name is made unique by the process id and a process-wide counter. Placing it
    // beside the target keeps the rename within one file system.
    temp.replace_filename("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                          std::to_string(temp_counter.fetch_add(1)) + ".part");
    // O_EXCL never opens an existing file. On EEXIST the loop tries the next counter value, any
    // other error fails at once, and after 100 taken names the result is EEXIST.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<TempFile>(std::move(temp), fd);
    if (errno != EEXIST) return fail(errno);
  }
  return fail(EEXIST);
}

// Writes all of `content`; the error number of a failed write, or 0 for one that took no byte.
std::optional<int> write_whole(int fd, std::string_view content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      // An interrupted write is retried. A write that takes no byte returns 0, which
      // write_error_text turns into its own message.
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    written += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::string write_error_text(int error) {
  return error == 0 ? std::string("failed to write whole buffer") : os_error_text(error);
}

}  // namespace

Result<void, WriteFailure> write_file_in_steps(const std::filesystem::path& path, std::string_view content,
                                               const WriteFileOptions& options) {
  auto failed = [](WriteStep step, int error) { return fail(WriteFailure{step, error}); };
  auto temp = create_temp_beside(path);
  if (!temp) return failed(WriteStep::Create, temp.error());
  TempFile& file = **temp;
  if (const auto error = write_whole(file.fd(), content)) return failed(WriteStep::Write, *error);
  // fchmod sets the exact mode, which the umask may have narrowed at open.
  if (options.mode && ::fchmod(file.fd(), static_cast<mode_t>(*options.mode)) != 0)
    return failed(WriteStep::Permissions, errno);
  // fsync comes before the rename, so with OnDisk the target never names data that is not yet on
  // disk.
  if (options.durability == Durability::OnDisk && ::fsync(file.fd()) != 0) return failed(WriteStep::Flush, errno);
  if (const int error = file.close(); error != 0) return failed(WriteStep::Close, error);
  if (::rename(file.path().c_str(), path.c_str()) != 0) return failed(WriteStep::Rename, errno);
  // The temporary is kept only after the rename succeeds; every earlier return leaves it to be
  // unlinked.
  file.keep();
  if (options.sync_folder) {
    // Syncing the folder makes the rename itself durable. A path with no folder part means the
    // current folder.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return {};
}

Result<void, std::string> write_file(const std::filesystem::path& path, std::string_view content,
                                     Durability durability) {
  auto written = write_file_in_steps(path, content, WriteFileOptions{durability, std::nullopt, false});
  if (written) return {};
  return fail(write_error_text(written.error().error));
}

FileInPieces::FileInPieces(std::filesystem::path path, std::unique_ptr<detail::TempFile> file, Durability durability)
    : path_(std::move(path)), file_(std::move(file)), durability_(durability) {}
FileInPieces::FileInPieces(FileInPieces&&) noexcept = default;
FileInPieces& FileInPieces::operator=(FileInPieces&&) noexcept = default;
FileInPieces::~FileInPieces() = default;

Result<FileInPieces, std::string> FileInPieces::create(const std::filesystem::path& path, Durability durability) {
  auto temp = create_temp_beside(path);
  if (!temp) return fail(os_error_text(temp.error()));
  return FileInPieces(path, std::move(*temp), durability);
}

Result<void, std::string> FileInPieces::write(std::string_view piece) {
  if (const auto error = write_whole(file_->fd(), piece)) return fail(write_error_text(*error));
  return {};
}

Result<void, std::string> FileInPieces::commit() {
  if (durability_ == Durability::OnDisk && ::fsync(file_->fd()) != 0) return fail(os_error_text(errno));
  if (const int error = file_->close(); error != 0) return fail(os_error_text(error));
  if (::rename(file_->path().c_str(), path_.c_str()) != 0) return fail(os_error_text(errno));
  file_->keep();
  return {};
}

// The native path bytes are made valid UTF-8 by utf8::repair.
std::string path_to_string(const std::filesystem::path& path) { return utf8::repair(path.native()); }

}  // namespace lcu

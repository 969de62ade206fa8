#pragma once
// Whole files written so that they appear complete or not at all: the bytes go to a temporary
// name in the target folder, reach the disk, and the temporary file is then renamed over the
// target. A failed or concurrent write never leaves a truncated or mixed file and never destroys
// an earlier complete one.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lcu/util/result.hpp"

namespace lcu {

// How far a written file must have got before the call returns.
enum class Durability {
  // On disk before the rename: the final name never points at a file that a crash of the
  // machine may still lose in part.
  OnDisk,
  // Handed to the system: a failed write still never leaves a partial file, but a crash of the
  // machine may lose the file (for files that are cheap to make again).
  Written,
};

// Writes `content` to `path` through a temporary file in the same folder that is renamed over
// `path` when complete. Every step is checked (write, flush to disk when asked, close, rename);
// errors are the I/O text ("... (os error N)").
Result<void, std::string> write_file(const std::filesystem::path& path, std::string_view content,
                                     Durability durability = Durability::OnDisk);

namespace detail {
class TempFile;
}

// A whole file written in pieces, with write_file's guarantees and error texts: the pieces go to
// a temporary file in the target's folder, which commit() renames over `path`; a file dropped
// without commit() leaves nothing behind. For a file too large to be held whole.
class FileInPieces {
 public:
  static Result<FileInPieces, std::string> create(const std::filesystem::path& path,
                                                  Durability durability = Durability::OnDisk);
  FileInPieces(FileInPieces&&) noexcept;
  FileInPieces& operator=(FileInPieces&&) noexcept;
  ~FileInPieces();

  Result<void, std::string> write(std::string_view piece);
  Result<void, std::string> commit();

 private:
  FileInPieces(std::filesystem::path path, std::unique_ptr<detail::TempFile> file, Durability durability);

  std::filesystem::path path_;
  std::unique_ptr<detail::TempFile> file_;
  Durability durability_;
};

// The step of a whole-file write that failed, with the system's error number (0 for a write
// that took no byte), for callers that word each step's failure themselves.
enum class WriteStep { Create, Write, Permissions, Flush, Close, Rename };
struct WriteFailure {
  WriteStep step = WriteStep::Create;
  int error = 0;
};

struct WriteFileOptions {
  Durability durability = Durability::OnDisk;
  // The permission bits the file gets (a program replacing itself keeps its own); else those
  // a new file gets (0666 less the umask).
  std::optional<unsigned> mode;
  // Also flush the folder after the rename, so that the new name itself survives a crash. Best
  // effort: the file is in place either way.
  bool sync_folder = false;
};

// write_file with the options above, telling which step failed.
Result<void, WriteFailure> write_file_in_steps(const std::filesystem::path& path, std::string_view content,
                                               const WriteFileOptions& options);

// The path as display text; bytes that are not UTF-8 become U+FFFD.
std::string path_to_string(const std::filesystem::path& path);

}  // namespace lcu

#pragma once
// Whole files written so that they appear complete or not at all: the bytes go to a temporary
// name in the target folder, reach the disk, and the temporary file is then renamed over the
// target. A failed or concurrent write never leaves a truncated or mixed file and never destroys
// an earlier complete one.
#include <filesystem>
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

// The path as display text; bytes that are not UTF-8 become U+FFFD.
std::string path_to_string(const std::filesystem::path& path);

}  // namespace lcu

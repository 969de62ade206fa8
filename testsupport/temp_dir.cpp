/*
 * Creates a unique temporary folder with mkdtemp and removes it recursively on destruction. It
 * writes and reads whole files beneath it, and any failure ends the process through `fatal` rather
 * than throwing.
 */
#include "testsupport/temp_dir.hpp"

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

#include "lcu/util/fatal.hpp"
#include "lcu/util/os_error.hpp"
#include "testsupport/whole_file.hpp"

namespace lcu {

TempDir::TempDir(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so the pattern never begins with "/".
  std::string pattern =
      (base && *base ? std::string(base) : std::string("/tmp")) + "/" + std::string(prefix) + "-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder with mode 0700, so
  // `pattern` becomes the real path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    fatal("TempDir: mkdtemp " + pattern + ": " + os_error_text(errno));
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write_file(const std::filesystem::path& relative, std::string_view content) const {
  const auto full = path_ / relative;
  // A failure here is left to show up as a failed open of the stream, checked after close().
  std::error_code ec;
  std::filesystem::create_directories(full.parent_path(), ec);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  // Checked after close() so that an error while flushing is caught too.
  if (!out) fatal("TempDir: cannot write " + full.string());
  return full;
}

std::string TempDir::read_file(const std::filesystem::path& relative) const {
  const auto full = relative.is_absolute() ? relative : path_ / relative;
  auto bytes = testsupport::read_whole_file(full);
  if (!bytes) fatal("TempDir: cannot read " + full.string());
  return std::move(*bytes);
}

std::vector<std::string> entry_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // The throwing iterator: a missing or unreadable folder raises std::filesystem_error. Entries
  // come in unspecified order, hence the sort.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace lcu

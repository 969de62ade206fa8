#pragma once
// A fresh temporary folder for one test, removed with everything in it on destruction.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lcu {

class TempDir {
 public:
  // Creates $TMPDIR (or /tmp)/<prefix>-XXXXXX with mode 0700. A failure ends the process.
  explicit TempDir(std::string_view prefix = "lt-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

  // Writes `content` to path()/relative (creating parent folders) and returns the full path.
  std::filesystem::path write_file(const std::filesystem::path& relative, std::string_view content) const;
  // The whole file path()/relative (or an absolute path) as bytes; fails the process if unreadable.
  std::string read_file(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path path_;
};

// The names of the entries directly in `folder`, sorted byte-wise (hidden ones included).
std::vector<std::string> entry_names(const std::filesystem::path& folder);

}  // namespace lcu

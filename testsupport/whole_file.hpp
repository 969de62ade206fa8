#pragma once
// A file's bytes in one read. The fakes serve fixture files of megabytes on every request, and
// copying a stream through istreambuf_iterator a character at a time made the fake League
// client the busiest thread of a collection fetch.
#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace testsupport

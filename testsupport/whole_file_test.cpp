/*
 * Checks that read_whole_file gives back exactly what a temporary folder holds, for an empty file,
 * NUL, CR, LF and 0x1A bytes, and three mebibytes, and that a missing path and a folder both give
 * nothing.
 */
#include "testsupport/whole_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/temp_dir.hpp"

namespace {

TEST(ReadWholeFile, GivesEveryByteOfTheFile) {
  lcu::TempDir dir("whole-file");
  std::string large(3u << 20, '\0');
  // i * 7 % 251 cycles through 251 byte values, so a dropped or shifted block shows as a mismatch.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"binary", std::string("a\0b\xff\r\n\x1a", 7)},
      {"large", large},
  };
  for (const auto& c : cases) {
    const auto path = dir.write_file(c.name, c.bytes);
    const auto read = testsupport::read_whole_file(path);
    ASSERT_TRUE(read.has_value()) << c.name;
    EXPECT_TRUE(*read == c.bytes) << c.name << ": " << read->size() << " bytes read of " << c.bytes.size();
  }
}

TEST(ReadWholeFile, GivesNothingForWhatIsNotAReadableFile) {
  lcu::TempDir dir("whole-file");
  EXPECT_FALSE(testsupport::read_whole_file(dir.path() / "missing.json").has_value());
  EXPECT_FALSE(testsupport::read_whole_file(dir.path()).has_value());
}

}  // namespace

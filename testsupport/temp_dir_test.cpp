/*
 * Checks that each TempDir gets its own private folder, and that binary files round-trip under it.
 * It also checks that the folder is gone once the TempDir is destroyed.
 */
#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lcu {
namespace {

TEST(TempDir, PrivateFolderRemovedWithItsContent) {
  std::filesystem::path kept;
  {
    TempDir a("lt-tempdir");
    TempDir b("lt-tempdir");
    EXPECT_NE(a.path(), b.path());
    ASSERT_TRUE(std::filesystem::is_directory(a.path()));
    struct stat st {};
    ASSERT_EQ(::stat(a.path().c_str(), &st), 0);
    // mkdtemp's 0700 mode: only the owner may enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The embedded NUL checks that the full byte count is written and read back, not a C-string
    // prefix.
    const auto file = a.write_file("deep/er/file.bin", std::string("x\0y", 3));
    EXPECT_EQ(file, a / "deep/er/file.bin");
    EXPECT_EQ(a.read_file("deep/er/file.bin"), std::string("x\0y", 3));
    EXPECT_EQ(a.read_file(file), std::string("x\0y", 3));
    kept = a.path();
  }
  // Runs after `a` left scope, so its destructor has already removed the folder and its deep file.
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace lcu

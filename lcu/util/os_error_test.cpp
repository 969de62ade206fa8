/*
 * Checks that os_error_text gives the system's message followed by the number, both for known and
 * unknown codes and for the errno left by a real failed open.
 */
#include "lcu/util/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "testsupport/temp_dir.hpp"

namespace lcu {
namespace {

TEST(OsError, SystemMessageThenCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(EISDIR), "Is a directory (os error 21)");
  EXPECT_EQ(os_error_text(99999), "Unknown error 99999 (os error 99999)");
  EXPECT_EQ(os_error_message(ENOENT), "No such file or directory");
}

TEST(OsError, TextOfARealFailure) {
  TempDir dir;
  errno = 0;
  const int fd = ::open((dir / "missing" / "file").c_str(), O_RDONLY);
  // errno is copied at once, before any later call can overwrite it.
  const int err = errno;
  ASSERT_EQ(fd, -1);
  EXPECT_EQ(os_error_text(err), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace lcu

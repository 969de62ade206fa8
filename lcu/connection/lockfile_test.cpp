/*
 * Tests the lockfile parser against a table of texts, and the reader against real files made in a
 * temporary directory: plain, empty, at and over the size limit, invalid UTF-8, a symlink, a
 * directory, a missing name, a character device, an unreadable file and a FIFO. Each reader case
 * expects either the exact text or nullopt.
 */
#include "lcu/connection/lockfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "testsupport/temp_dir.hpp"

namespace lcu {
namespace {

TEST(ParseLockfile, AcceptsFiveFieldsWithPidPortAndPassword) {
  struct Case {
    std::string text;
    std::optional<LockfileInfo> info;
  };
  // The nullopt rows cover a missing or extra field, an empty password, a port above 65535, a pid
  // beyond uint32, a minus sign, and spaces inside a number, which fail because fields are never
  // trimmed one by one.
  const Case cases[] = {
      {"LeagueClient:1234:51234:pass-word:https", LockfileInfo{"LeagueClient", 1234, 51234, "pass-word", "https"}},
      // White space around the whole text goes, including Unicode White_Space.
      {"\r\n\t LeagueClient:1:2:p:https \n\n", LockfileInfo{"LeagueClient", 1, 2, "p", "https"}},
      {"\xe2\x80\xa8n:1:2:p:https\xc2\x85", LockfileInfo{"n", 1, 2, "p", "https"}},
      // An empty last field still counts, and the name may be empty.
      {":1:2:p:", LockfileInfo{"", 1, 2, "p", ""}},
      {"n:+007:0:p:https", LockfileInfo{"n", 7, 0, "p", "https"}},
      {"n:4294967295:65535:p:https", LockfileInfo{"n", 4294967295u, 65535, "p", "https"}},
      {"n:1:2:p: https ", LockfileInfo{"n", 1, 2, "p", " https"}},
      {"n:1:2:p", std::nullopt},
      {"n:1:2:p:https:extra", std::nullopt},
      {"n:1:2::https", std::nullopt},
      {"n:1:5 1:p:https", std::nullopt},
      {"n: 1:2:p:https", std::nullopt},
      {"n:1:65536:p:https", std::nullopt},
      {"n:4294967296:2:p:https", std::nullopt},
      {"n:-1:2:p:https", std::nullopt},
      {"n:1:+:p:https", std::nullopt},
      {"n:1::p:https", std::nullopt},
      {"", std::nullopt},
  };
  // Streaming the text names the failing row in the output.
  for (const Case& c : cases) EXPECT_EQ(parse_lockfile(c.text), c.info) << c.text;
}

TEST(ReadLockfileText, ReadsOnlyRegularValidUtf8FilesUpToTheLimit) {
  TempDir dir("lt-lockfile");
  const auto plain = dir.write_file("plain", "LeagueClient:1:2:p:https");
  const auto empty = dir.write_file("empty", "");
  // A file of exactly kMaxLockfileBytes is still read; one byte more fills the reader's extra
  // buffer byte and yields nullopt.
  const auto at_limit = dir.write_file("at_limit", std::string(kMaxLockfileBytes, 'x'));
  const auto over_limit = dir.write_file("over_limit", std::string(kMaxLockfileBytes + 1, 'x'));
  const auto bad_utf8 = dir.write_file("bad_utf8", "n:1:2:p\xff:https");
  const auto link = dir / "link";
  // open follows the symlink, so it yields the target's text.
  std::filesystem::create_symlink(plain, link);
  std::filesystem::create_directory(dir / "folder");

  EXPECT_EQ(read_lockfile_text(plain), "LeagueClient:1:2:p:https");
  EXPECT_EQ(read_lockfile_text(link), "LeagueClient:1:2:p:https");
  EXPECT_EQ(read_lockfile_text(empty), "");
  EXPECT_EQ(read_lockfile_text(at_limit)->size(), kMaxLockfileBytes);
  EXPECT_EQ(read_lockfile_text(over_limit), std::nullopt);
  EXPECT_EQ(read_lockfile_text(bad_utf8), std::nullopt);
  EXPECT_EQ(read_lockfile_text(dir / "folder"), std::nullopt);
  EXPECT_EQ(read_lockfile_text(dir / "missing"), std::nullopt);
  // /dev/zero would never end a read; fstat reports a character device and S_ISREG refuses it
  // before any read.
  EXPECT_EQ(read_lockfile_text("/dev/zero"), std::nullopt);
  // A NUL inside the name (a manual path may hold one) names no file, not the part before it.
  EXPECT_EQ(read_lockfile_text(std::filesystem::path(plain.native() + std::string("\0.bak", 5))), std::nullopt);
}

TEST(ReadLockfileText, UnreadableFileIsPassedOver) {
  // Root ignores the zero mode, so the open would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir("lt-lockfile");
  const auto secret = dir.write_file("secret", "n:1:2:p:https");
  ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
  EXPECT_EQ(read_lockfile_text(secret), std::nullopt);
}

// A FIFO with no writer would block a plain open for ever.
TEST(ReadLockfileText, FifoIsPassedOverWithoutBlocking) {
  TempDir dir("lt-lockfile");
  const auto fifo = dir / "lockfile";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Runs on another thread so that a blocking open shows up as a timeout.
  auto result = std::async(std::launch::async, [&] { return read_lockfile_text(fifo); });
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Release the blocked reader so the test ends with a failure instead of hanging.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "reading a FIFO blocked";
  }
  EXPECT_EQ(result.get(), std::nullopt);
}

}  // namespace
}  // namespace lcu

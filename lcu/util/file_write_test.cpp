// The whole-file write: replacement, failures part-way, unwritable targets, concurrent writers;
// and the same for a file written in pieces.
#include "lcu/util/file_write.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/file_size_limit.hpp"
#include "testsupport/temp_dir.hpp"

namespace lcu {
namespace {

namespace fs = std::filesystem;

// Rewriting with longer and then empty content leaves exactly the last content, and no temporary
// file beside the target.
TEST(WriteFile, ReplacesAndLeavesNothingElse) {
  TempDir dir("lt-file-write");
  const fs::path target = dir / "lol-trovanta-20240501-1234.csv";
  ASSERT_TRUE(write_file(target, "first"));
  ASSERT_TRUE(write_file(target, "second, longer content"));
  EXPECT_EQ(dir.read_file(target), "second, longer content");
  // An empty write still replaces the target and leaves an empty file, not the earlier content.
  ASSERT_TRUE(write_file(target, ""));
  EXPECT_EQ(dir.read_file(target), "");
  EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"lol-trovanta-20240501-1234.csv"});
}

TEST(WriteFile, FailedWriteKeepsTheEarlierFile) {
  TempDir dir("lt-file-write");
  const fs::path target = dir / "export.json";
  ASSERT_TRUE(write_file(target, "complete earlier export"));
  // The file size limit makes the write fail part-way.
  auto limit = std::make_optional<ScopedFileSizeLimit>(4096);
  // Both durabilities run into the 4096-byte limit part-way through 100000 bytes. The limit sits
  // in an optional so that reset lifts it before the checks read the folder.
  auto on_disk = write_file(target, std::string(100000, 'x'));
  auto written = write_file(target, std::string(100000, 'y'), Durability::Written);
  limit.reset();
  // Each route reports the system's I/O text, not a message of its own.
  for (const auto& result : {on_disk, written}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "File too large (os error 27)");
  }
  // Neither failed write reached the target, and neither left its temporary file behind.
  EXPECT_EQ(dir.read_file(target), "complete earlier export");
  EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"export.json"});
}

TEST(WriteFile, UnwritableTargets) {
  TempDir dir("lt-file-write");
  fs::create_directories(dir / "taken");
  dir.write_file("file", "x");
  // The three cases are a folder at the target name, a file used as a folder, and a folder that
  // does not exist. The folder and the file stay as they were.
  EXPECT_EQ(write_file(dir / "taken", "content").error(), "Is a directory (os error 21)");
  EXPECT_EQ(write_file(dir / "file/export.csv", "content").error(), "Not a directory (os error 20)");
  EXPECT_EQ(write_file(dir / "missing/export.csv", "content").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"file", "taken"}));
}

TEST(WriteFile, ConcurrentWritersNeverMix) {
  TempDir dir("lt-file-write");
  const fs::path target = dir / "same-minute.csv";
  // The two contents differ in size (1048576 and 524288 bytes), so a file mixed from both would
  // show in its size.
  const std::string a(1 << 20, 'a');
  const std::string b(1 << 19, 'b');
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([&, i] {
      // Odd-numbered writers write a, even ones b; eight threads write five rounds each over the
      // same name.
      for (int round = 0; round < 5; ++round) EXPECT_TRUE(write_file(target, i % 2 ? a : b));
    });
  }
  for (auto& w : writers) w.join();
  const std::string content = dir.read_file(target);
  // On failure the size is printed, which tells a mix or a truncation apart from either whole
  // content.
  EXPECT_TRUE(content == a || content == b) << content.size();
  EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"same-minute.csv"});
}

// The step-wise form tells which step failed, with the system's error number, and gives the
// file the permission bits asked for.
TEST(WriteFileInSteps, NamesTheFailedStepAndKeepsTheAskedMode) {
  TempDir dir("lt-file-write");
  fs::create_directories(dir / "taken");
  // The options are on-disk durability, mode 0640, and a flush of the folder after the rename.
  const WriteFileOptions options{Durability::OnDisk, 0640u, true};
  struct Case {
    fs::path target;
    WriteStep step;
    int error;
  };
  for (const Case& c :
       {Case{dir / "missing/program", WriteStep::Create, ENOENT}, Case{dir / "taken", WriteStep::Rename, EISDIR}}) {
    auto written = write_file_in_steps(c.target, "content", options);
    ASSERT_FALSE(written) << c.target;
    EXPECT_EQ(written.error().step, c.step) << c.target;
    EXPECT_EQ(written.error().error, c.error) << c.target;
  }
  {
    // 100000 bytes under a 4096-byte limit fail at the Write step with EFBIG.
    ScopedFileSizeLimit limit(4096);
    auto written = write_file_in_steps(dir / "big", std::string(100000, 'x'), options);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().step, WriteStep::Write);
    EXPECT_EQ(written.error().error, EFBIG);
  }
  // After the three failures the folder holds only "taken".
  EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"taken"});

  ASSERT_TRUE(write_file_in_steps(dir / "program", "new program", options));
  EXPECT_EQ(dir.read_file(dir / "program"), "new program");
  // The file gets 0640 exactly, whatever the umask would have given it.
  EXPECT_EQ(fs::status(dir / "program").permissions(), fs::perms(0640));
}

TEST(FileInPieces, AppearsWholeOnCommitAndNotAtAllOtherwise) {
  TempDir dir("lt-file-write");
  const fs::path target = dir / "body.json";
  ASSERT_TRUE(write_file(target, "earlier"));
  {
    auto file = FileInPieces::create(target, Durability::Written);
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file->write("{\n  "));
    ASSERT_TRUE(file->write("\"a\": 1"));
    // The pieces written so far go only to the temporary file.
    EXPECT_EQ(dir.read_file(target), "earlier");  // nothing shows before the commit
    ASSERT_TRUE(file->write("\n}"));
    ASSERT_TRUE(file->commit());
  }
  EXPECT_EQ(dir.read_file(target), "{\n  \"a\": 1\n}");
  {
    // Dropped without a commit, as after a failed piece: the earlier file stays, nothing else.
    auto file = FileInPieces::create(target, Durability::Written);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("half"));
  }
  // The first 4000 bytes fit under the limit; the second piece would bring the file to 8000 bytes
  // and fails.
  auto limit = std::make_optional<ScopedFileSizeLimit>(4096);
  auto file = FileInPieces::create(target);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write(std::string(4000, 'x')));
  const auto failed = file->write(std::string(4000, 'x'));
  limit.reset();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "File too large (os error 27)");
  // Replacing file drops the uncommitted one from the failed write. The create in a missing folder
  // fails at once with the system's text.
  file = FileInPieces::create(dir / "missing" / "x.json");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "No such file or directory (os error 2)");
  // The committed content survives both the dropped file and the failed one.
  EXPECT_EQ(dir.read_file(target), "{\n  \"a\": 1\n}");
  EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"body.json"});
}

TEST(PathToString, InvalidBytesBecomeReplacementCharacters) {
  // A path that is all UTF-8 comes back unchanged.
  EXPECT_EQ(path_to_string(fs::path("/home/ana/Downloads/lol.csv")), "/home/ana/Downloads/lol.csv");
  // Each of the two bytes that are not UTF-8 becomes one replacement character of its own.
  EXPECT_EQ(path_to_string(fs::path("/home/\xff\xfe/x")), "/home/\xEF\xBF\xBD\xEF\xBF\xBD/x");
}

}  // namespace
}  // namespace lcu

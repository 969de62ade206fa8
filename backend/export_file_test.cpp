// The export's file: its name from the export time, and the folder it goes to.
#include "backend/export_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backend/export_test_support.hpp"
#include "lcu/util/time_text.hpp"
#include "testsupport/temp_dir.hpp"

namespace lt::backend {
namespace {

using namespace export_test;

// Each instant goes through at(), then is formatted in UTC by rfc3339_text, and that text is then
// turned into the CSV name.
TEST(ExportTime, TextAndFileNames) {
  struct Case {
    const char* instant;
    const char* text;
    const char* csv_name;
  };
  // Fractions keep their digits without trailing zeros (".500" becomes ".5"). 23:59:59.9 is not
  // rounded up, and "+02:00" is shifted to UTC, so the name shows 1234 rather than 1434.
  const std::vector<Case> cases = {
      {"2024-05-01T12:34:56Z", "2024-05-01T12:34:56Z", "lol-trovanta-20240501-1234.csv"},
      {"2024-05-01T12:34:56.1234567Z", "2024-05-01T12:34:56.1234567Z", "lol-trovanta-20240501-1234.csv"},
      {"2024-05-01T12:34:56.500Z", "2024-05-01T12:34:56.5Z", "lol-trovanta-20240501-1234.csv"},
      {"2024-05-01T12:34:56.000000001Z", "2024-05-01T12:34:56.000000001Z", "lol-trovanta-20240501-1234.csv"},
      {"2024-12-31T23:59:59.9Z", "2024-12-31T23:59:59.9Z", "lol-trovanta-20241231-2359.csv"},
      {"2025-01-01T00:00:00.9Z", "2025-01-01T00:00:00.9Z", "lol-trovanta-20250101-0000.csv"},
      {"2024-05-01T14:34:56+02:00", "2024-05-01T12:34:56Z", "lol-trovanta-20240501-1234.csv"},  // always UTC
      {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z", "lol-trovanta-19700101-0000.csv"},
  };
  for (const auto& c : cases) {
    const std::string text = lcu::rfc3339_text(at(c.instant));
    EXPECT_EQ(text, c.text) << c.instant;
    EXPECT_EQ(export_file_name(text, ExportFormat::Csv), c.csv_name) << c.instant;
  }
  EXPECT_EQ(export_file_name("2024-05-01T12:34:56Z", ExportFormat::Json), "lol-trovanta-20240501-1234.json");
  // An empty text leaves both digit parts empty around the dash.
  EXPECT_EQ(export_file_name("", ExportFormat::Json), "lol-trovanta--.json");
  EXPECT_EQ(export_file_name("2024-05", ExportFormat::Csv), "lol-trovanta-202405-.csv");
  EXPECT_EQ(take_digits("a1b2c3", 2), "12");
  // A full-width digit is skipped; only '0' to '9' count.
  EXPECT_EQ(take_digits("１2", 5), "2");  // only ASCII digits
}

TEST(ExportFolder, DownloadsElseExportsUnderAppData) {
  lcu::TempDir dir("lt-export");
  // A real Downloads folder, and next to it a plain file where a folder is expected.
  fs::create_directories(dir / "Downloads");
  dir.write_file("not-a-folder", "x");
  struct Case {
    const char* what;
    std::optional<fs::path> downloads;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"downloads exists", dir / "Downloads", dir / "Downloads"},
      {"no downloads folder configured", std::nullopt, dir / "data/app/exports"},
      {"downloads folder missing", dir / "Gone", dir / "data/app/exports"},
      {"downloads is a file", dir / "not-a-folder", dir / "data/app/exports"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The env gets the case's Downloads path and "data/app" as its app-data folder.
    auto folder = export_folder(env_with(c.downloads, dir / "data/app"));
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, c.expected);
    // Afterwards the expected folder exists in every case, whether it was found or created.
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
  // A missing Downloads path is never created; the fallback is used instead.
  EXPECT_FALSE(fs::exists(dir / "Gone"));

  ExportEnv no_app_data = env_with(std::nullopt, {});
  // The app-data error text comes back from export_folder unchanged.
  no_app_data.app_data_dir = []() -> lcu::Result<fs::path, std::string> {
    return lcu::fail(std::string("no home folder"));
  };
  EXPECT_EQ(export_folder(no_app_data).error(), "no home folder");
  // A folder that cannot be made: its parent is a file.
  EXPECT_EQ(export_folder(env_with(std::nullopt, dir / "not-a-folder/app")).error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace lt::backend

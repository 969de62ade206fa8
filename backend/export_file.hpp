#pragma once
// Where the export's file goes and under which name: the Downloads folder (or "exports" under
// the application-data folder) and "lol-trovanta-YYYYMMDD-HHMM" with the format's extension.
//
// The file appears complete or not at all: it is written under a temporary name in the target
// folder and renamed over the final name once every byte is on disk, so a failed or concurrent
// export never leaves a truncated or mixed file and never destroys an earlier complete one.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backend/app_types.hpp"
#include "lcu/util/result.hpp"
#include "lcu/util/time_text.hpp"

namespace lt::backend {

// The first `count` ASCII digits of `text`, in order; fewer when the text has fewer.
std::string take_digits(std::string_view text, std::size_t count);

// "lol-trovanta-YYYYMMDD-HHMM.csv" / ".json" from the export time text.
std::string export_file_name(std::string_view exported_at, ExportFormat format);

// What the export takes from the machine: the clock and the two folders.
struct ExportEnv {
  std::function<lcu::SysTime()> now;
  std::function<std::optional<std::filesystem::path>()> downloads_dir;
  std::function<lcu::Result<std::filesystem::path, std::string>()> app_data_dir;
};
// The system clock and the user's folders.
ExportEnv system_export_env();

// The folder the file goes to: the Downloads folder when it is an existing directory, else
// "exports" under the application-data folder; created with its parents when missing.
lcu::Result<std::filesystem::path, std::string> export_folder(const ExportEnv& env);

// Writes `content` as the export of `format` made at `exported_at` into the export folder,
// replacing a file of the same name: the file's full path as text, or the error's text.
lcu::Result<std::string, std::string> write_export_file(const ExportEnv& env, std::string_view exported_at,
                                                        ExportFormat format, std::string_view content);

}  // namespace lt::backend

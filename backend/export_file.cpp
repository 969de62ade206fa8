/*
 * Names and places the export file. The name comes from the first twelve digits of the export time
 * text. The folder is the env's Downloads path when it is a directory, else "exports" under app
 * data. write_export_file joins the two and hands the content to lcu::write_file.
 */
#include "backend/export_file.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "lcu/util/file_write.hpp"
#include "lcu/util/os_error.hpp"
#include "platform/folders.hpp"

namespace lt::backend {

// Non-digits are skipped, and the scan stops once `count` digits are collected.
std::string take_digits(std::string_view text, std::size_t count) {
  std::string digits;
  for (const char c : text) {
    if (digits.size() == count) break;
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

std::string export_file_name(std::string_view exported_at, ExportFormat format) {
  // Twelve digits are date plus hours and minutes; "2024-05-01T12:34:56Z" gives "202405011234",
  // and seconds are dropped.
  const std::string digits = take_digits(exported_at, 12);
  // The date part takes up to eight digits: "202405011234" becomes "20240501-1234", and "2024-05"
  // gives "202405-" with an empty time part.
  const std::size_t split = std::min<std::size_t>(digits.size(), 8);
  std::string name = "lol-trovanta-";
  name.append(digits, 0, split).append("-").append(digits, split).append(".").append(export_format_code(format));
  return name;
}

ExportEnv system_export_env() {
  return ExportEnv{
      [] { return std::chrono::system_clock::now(); },
      [] { return lt::platform::downloads_dir(); },
      [] { return lt::platform::app_data_dir(); },
  };
}

lcu::Result<std::filesystem::path, std::string> export_folder(const ExportEnv& env) {
  std::filesystem::path folder;
  std::error_code ec;
  // The error_code form keeps a missing or unreadable path from throwing, so it falls through to
  // app data.
  if (auto downloads = env.downloads_dir(); downloads && std::filesystem::is_directory(*downloads, ec)) {
    folder = std::move(*downloads);
  } else {
    auto app_data = env.app_data_dir();
    if (!app_data) return lcu::fail(std::move(app_data.error()));
    folder = std::move(*app_data) / "exports";
  }
  // Cleared because is_directory may have set it; only the creation's result is checked below.
  ec.clear();
  // An existing folder is not an error, and missing parents are created too.
  std::filesystem::create_directories(folder, ec);
  if (ec) return lcu::fail(lcu::os_error_text(ec.value()));
  return folder;
}

lcu::Result<std::string, std::string> write_export_file(const ExportEnv& env, std::string_view exported_at,
                                                        ExportFormat format, std::string_view content) {
  auto folder = export_folder(env);
  if (!folder) return lcu::fail(std::move(folder.error()));
  const std::filesystem::path path = *folder / export_file_name(exported_at, format);
  if (auto written = lcu::write_file(path, content); !written) return lcu::fail(std::move(written.error()));
  return lcu::path_to_string(path);
}

}  // namespace lt::backend

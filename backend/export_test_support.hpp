#pragma once
// What the export's tests share: the CSV header texts, a fixed clock and folders, reading a
// written file back, and reading a CSV file as Python's csv module does, the way a spreadsheet
// user's tools read it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/export_file.hpp"
#include "lcu/util/time_text.hpp"

namespace lt::backend::export_test {

namespace fs = std::filesystem;
using nlohmann::json;

inline constexpr std::string_view kBom = "\xEF\xBB\xBF";
inline constexpr std::string_view kHeaderDe =
    "Kategorie;ID;Name;Champion;Seltenheit;Legacy;Kaufdatum;Preis;Währung;Preisquelle";
inline constexpr std::string_view kHeaderEn =
    "Category;ID;Name;Champion;Rarity;Legacy;Purchase date;Price;Currency;Price source";

inline lcu::SysTime at(std::string_view rfc3339) { return *lcu::parse_rfc3339(rfc3339); }

inline std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every row of a CSV file as Python's csv module reads it (";" delimiter, the BOM read as part of
// the UTF-8-SIG encoding, strict quoting).
inline std::vector<std::vector<std::string>> python_csv_rows(const fs::path& file) {
  const std::string command =
      "python3 -c 'import csv, json, sys\n"
      "with open(sys.argv[1], newline=\"\", encoding=\"utf-8-sig\") as f:\n"
      "    print(json.dumps(list(csv.reader(f, delimiter=\";\", strict=True))))' '" +
      file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return {};
  std::string output;
  std::array<char, 65536> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), n);
  const json rows = json::parse(output, nullptr, false);
  EXPECT_TRUE(rows.is_array()) << output;
  return rows.is_array() ? rows.get<std::vector<std::vector<std::string>>>() : std::vector<std::vector<std::string>>{};
}

inline ExportEnv env_with(std::optional<fs::path> downloads, fs::path app_data,
                          lcu::SysTime now = at("2024-05-01T12:34:56.5Z")) {
  return ExportEnv{[now] { return now; }, [downloads] { return downloads; },
                   [app_data]() -> lcu::Result<fs::path, std::string> { return app_data; }};
}

}  // namespace lt::backend::export_test

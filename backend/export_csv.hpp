#pragma once
// The export as a CSV file for spreadsheets: ";" between cells, CR LF after every line, the
// header in the UI language, and cells that no spreadsheet runs as a formula.
#include <span>
#include <string>
#include <string_view>

#include "backend/export_rows.hpp"

namespace lt::backend {

// One CSV cell: a leading "=", "+", "-", "@", TAB or CR gets a "'" in front (so spreadsheets do
// not run it as a formula); then a cell holding ";", '"', LF or CR is quoted with '"' doubled.
std::string escape_csv_cell(std::string_view cell);

// The CSV file: UTF-8 byte order mark, the header in the UI language, one line per row, ";"
// between cells and CR LF after every line.
std::string render_csv(std::span<const ExportRow> rows);

}  // namespace lt::backend

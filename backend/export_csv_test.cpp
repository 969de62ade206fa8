// The export's CSV file: cells, the header in both languages, and whole files read back with
// Python's csv module.
#include "backend/export_csv.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/export_test_support.hpp"
#include "lcu/collection/skin_table.hpp"
#include "lcu/util/ui_language.hpp"
#include "testsupport/temp_dir.hpp"

namespace lt::backend {
namespace {

using namespace export_test;
using lcu::model::ItemCategory;
using lcu::pricing::Currency;
using lcu::pricing::PriceSource;

// Only the first character decides the guard, and quoting follows it. For example, "-a;b" gets "'"
// and is then quoted for its ';', while "x=1-2" and "a,b" stay as they are because ',' is not the
// separator.
TEST(EscapeCsvCell, FormulaPrefixThenQuoting) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Annie", "Annie"},
      {"=1+2", "'=1+2"},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+49", "'+49"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab"},
      {"\rReturn", "\"'\rReturn\""},
      {"a;b", "\"a;b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"-a;b", "\"'-a;b\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"crlf\r\n", "\"crlf\r\n\""},
      {"a,b", "a,b"},
      {" lead", " lead"},
      {"x=1-2", "x=1-2"},
      {"K'Sante", "K'Sante"},
      {"Gótica", "Gótica"},
  };
  // The input cell is streamed with a failure, so the failing case is named.
  for (const auto& [cell, expected] : cases) EXPECT_EQ(escape_csv_cell(cell), expected) << cell;
}

// Runs once per UI language, each under a scope that sets it for the body.
TEST(RenderCsv, EmptyExportIsBomHeaderAndLineEnd) {
  for (auto [language, header] : {std::pair{lcu::kUiGerman, kHeaderDe}, std::pair{lcu::kUiEnglish, kHeaderEn}}) {
    lcu::ScopedUiLanguage scoped(language);
    // Both headers are 81 bytes; the German one reaches that because its 'ä' takes two bytes in
    // UTF-8.
    EXPECT_EQ(header.size(), 81u);
    // With no rows, the file is the byte order mark, the header and one CR LF.
    EXPECT_EQ(render_csv({}), std::string(kBom) + std::string(header) + "\r\n");
  }
}

// The second row has id -5 and the name "=cmd", so both get the guard. Its empty rarity and false
// legacy give empty cells, which leaves seven separators after the name.
TEST(RenderCsv, RowCellsInBothLanguages) {
  const std::vector<ExportRow> rows = {
      {ItemCategory::ChampionSkin, 7001, "Wicked LeBlanc", "LeBlanc", "epic", true, "2015-01-01T00:00:00Z", 1350,
       Currency::MythicEssence, PriceSource::Catalog},
      {ItemCategory::Emote, -5, "=cmd", {}, "", false, {}, {}, {}, {}},
  };
  {
    lcu::ScopedUiLanguage de(lcu::kUiGerman);
    // Apart from the header, only the legacy word ("ja" or "yes") differs between the two
    // languages.
    EXPECT_EQ(render_csv(rows), std::string(kBom) + std::string(kHeaderDe) +
                                    "\r\nCHAMPION_SKIN;7001;Wicked LeBlanc;LeBlanc;epic;ja;2015-01-01T00:00:00Z;1350;"
                                    "MYTHIC_ESSENCE;CATALOG\r\nEMOTE;'-5;'=cmd;;;;;;;\r\n");
  }
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  EXPECT_EQ(render_csv(rows), std::string(kBom) + std::string(kHeaderEn) +
                                  "\r\nCHAMPION_SKIN;7001;Wicked LeBlanc;LeBlanc;epic;yes;2015-01-01T00:00:00Z;1350;"
                                  "MYTHIC_ESSENCE;CATALOG\r\nEMOTE;'-5;'=cmd;;;;;;;\r\n");
}

// Names a spreadsheet user may well meet, written and read back by a well-kept CSV reader.
TEST(RenderCsv, PythonCsvReadsBackEveryCell) {
  // Each name exercises one case: quotes, separators, CR, LF or CR LF inside a cell, each guard
  // character, an empty cell, multi-byte text, and surrounding spaces.
  const std::vector<std::string> names = {
      "Plain",
      "K'Sante",
      "Say \"hi\"",
      "a;b;c",
      "two\nlines",
      "crlf\r\nline",
      "\rstarts with CR",
      "=HYPERLINK(\"http://x\";\"y\")",
      "+1",
      "-1",
      "@me",
      "\ttab",
      "trailing quote\"",
      "\"",
      ";",
      "",
      "Gótica 安妮 ✓",
      " spaced ",
      "comma, fine",
  };
  std::vector<ExportRow> rows;
  // Ids start at -3, so the first three ids also carry the guard once formatted, and the later
  // ones do not.
  std::int64_t id = -3;
  for (const auto& name : names) {
    ExportRow row;
    row.category = ItemCategory::Emote;
    row.item_id = id++;
    row.name = name;
    // The name is copied into three more text columns so that each escaped cell is checked in
    // several positions.
    row.champion = name;
    row.rarity = name;
    row.purchase_date = name;
    rows.push_back(row);
  }
  lcu::TempDir dir("lt-export");
  const fs::path file = dir.write_file("nasty.csv", render_csv(rows));
  const auto read = python_csv_rows(file);
  // One header line plus one record per row; a line break inside a quoted cell must not split a
  // record.
  ASSERT_EQ(read.size(), rows.size() + 1);
  // No language is scoped in this test, and the expected header is the German one.
  EXPECT_EQ(read[0], (std::vector<std::string>{"Kategorie", "ID", "Name", "Champion", "Seltenheit", "Legacy",
                                               "Kaufdatum", "Preis", "Währung", "Preisquelle"}));
  // The guard "'" is written into the cell itself, so the reader gets it back as part of the text.
  auto shown = [](const std::string& cell) {  // the formula guard is part of the cell
    const bool guard = !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
    return guard ? "'" + cell : cell;
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    // The columns the loop leaves unset (legacy, price, currency, price source) read back empty.
    const std::vector<std::string> expected = {"EMOTE",
                                               shown(lcu::collection::format_id(row.item_id)),
                                               shown(row.name),
                                               shown(row.name),
                                               shown(row.name),
                                               "",
                                               shown(row.name),
                                               "",
                                               "",
                                               ""};
    EXPECT_EQ(read[i + 1], expected) << "row " << i;
  }
}

}  // namespace
}  // namespace lt::backend

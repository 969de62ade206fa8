/*
 * Turns export rows into CSV text. Every cell passes through escape_csv_cell. An absent value
 * leaves an empty cell between its separators. The file begins with the byte order mark and the
 * header, and the UI language is read once for the header and for the legacy word.
 */
#include "backend/export_csv.hpp"

#include <cstdint>
#include <optional>

#include "lcu/collection/skin_table.hpp"
#include "lcu/util/decimal.hpp"
#include "lcu/util/ui_language.hpp"

namespace lt::backend {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kHeaderDe =
    "Kategorie;ID;Name;Champion;Seltenheit;Legacy;Kaufdatum;Preis;Währung;Preisquelle";
constexpr std::string_view kHeaderEn =
    "Category;ID;Name;Champion;Rarity;Legacy;Purchase date;Price;Currency;Price source";

// Every written cell goes through the escape, so the formula guard and quoting apply to all
// columns alike.
void append_cell(std::string& out, std::string_view cell) { out += escape_csv_cell(cell); }

template <class T>
void append_optional(std::string& out, const std::optional<T>& value, std::string_view (*code)(T)) {
  if (value) append_cell(out, code(*value));
}

}  // namespace

std::string escape_csv_cell(std::string_view cell) {
  std::string text;
  // Room for the guard and two quotes; doubled quotes may grow it further.
  text.reserve(cell.size() + 3);
  if (!cell.empty()) {
    const char first = cell.front();
    // The guard comes before the quoting check, so "\rReturn" first becomes "'\rReturn" and is
    // then quoted because it holds CR.
    if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r') text += '\'';
  }
  text.append(cell);
  if (text.find_first_of(";\"\n\r") == std::string::npos) return text;
  std::string quoted;
  quoted.reserve(text.size() + 8);
  quoted += '"';
  for (const char c : text) {
    // Each '"' is doubled, so say "hi" becomes "say ""hi""" inside the outer quotes.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string render_csv(std::span<const ExportRow> rows) {
  // One reading of the language for the whole file, so a switch during the export cannot give
  // a file in two languages.
  const bool german = lcu::ui_is_german();
  std::string out;
  // Only a reservation from rough sizes; the string still grows past it when rows are longer.
  out.reserve(kBom.size() + 90 + rows.size() * 96);
  out.append(kBom).append(german ? kHeaderDe : kHeaderEn).append("\r\n");
  for (const ExportRow& row : rows) {
    append_cell(out, lcu::model::item_category_code(row.category));
    out += ';';
    append_cell(out, lcu::collection::format_id(row.item_id));
    out += ';';
    append_cell(out, row.name);
    out += ';';
    if (row.champion) append_cell(out, *row.champion);
    out += ';';
    if (row.rarity) append_cell(out, *row.rarity);
    out += ';';
    // The legacy word is written only for true and uses the language read above; false leaves the
    // cell empty.
    if (row.legacy) append_cell(out, german ? "ja" : "yes");
    out += ';';
    if (row.purchase_date) append_cell(out, *row.purchase_date);
    out += ';';
    // The column order here must match the header's ten names.
    if (row.price) append_cell(out, lcu::decimal_text(static_cast<std::uint64_t>(*row.price)));
    out += ';';
    append_optional(out, row.currency, &lcu::pricing::currency_code);
    out += ';';
    append_optional(out, row.price_source, &lcu::pricing::price_source_code);
    out.append("\r\n");
  }
  return out;
}

}  // namespace lt::backend

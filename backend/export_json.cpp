/*
 * Serializes the export document through its json_record description with an indented writer and
 * returns the text.
 */
#include "backend/export_json.hpp"

#include <utility>

#include "lcu/json/record_writer.hpp"
#include "lcu/json/writer.hpp"

namespace lt::backend {

std::string render_json(const ExportDocument& document) {
  lcu::json::JsonWriter out(lcu::json::JsonWriter::Layout::Indented);
  lcu::json::write_value(out, document);
  return std::move(out).take();
}

}  // namespace lt::backend

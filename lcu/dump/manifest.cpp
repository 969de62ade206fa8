#include "lcu/dump/manifest.hpp"

#include <chrono>
#include <utility>

#include "lcu/util/file_write.hpp"
#include "lcu/json/writer.hpp"
#include "lcu/json/record_writer.hpp"
#include "lcu/util/time_text.hpp"

namespace lcu::dump {

Result<nlohmann::json, LcuError> written_value(const std::function<void(json::JsonWriter&)>& write) {
  json::JsonWriter out;
  write(out);
  // The writer's own output, so nothing but its nesting bounds the depth; no read limit applies.
  auto value = nlohmann::json::parse(out.text(), nullptr, false);
  if (value.is_discarded()) return fail(LcuError::Json{"the written value does not read back as JSON"});
  return value;
}

Result<nlohmann::json, LcuError> serialize_manifest(const DumpManifest& manifest) {
  return written_value([&manifest](json::JsonWriter& out) { json::write_value(out, manifest); });
}

Result<std::string, LcuError> pretty_json_text(const nlohmann::json& value) {
  try {
    return value.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return fail(LcuError::Json{e.what()});
  }
}

Result<void, LcuError> write_dump_text(const std::filesystem::path& path, std::string_view text) {
  // A dump is made again in seconds: its files need not wait for the disk, which would cost
  // more than the whole rest of the dump.
  if (auto written = write_file(path, text, Durability::Written); !written) {
    return fail(LcuError::Io{std::nullopt, std::move(written.error())});
  }
  return {};
}

Result<void, LcuError> write_pretty_json(const std::filesystem::path& path, const nlohmann::json& value) {
  auto text = pretty_json_text(value);
  if (!text) return fail(std::move(text.error()));
  return write_dump_text(path, *text);
}

Result<void, LcuError> write_pretty_json(const std::filesystem::path& path, const json::PackedJson& value) {
  // What the tree would refuse to write fails before the file is begun, as it would.
  if (auto refused = json::ill_formed_text_error(value)) return fail(LcuError::Json{std::move(*refused)});
  auto file = FileInPieces::create(path, Durability::Written);
  if (!file) return fail(LcuError::Io{std::nullopt, std::move(file.error())});
  auto written = json::write_pretty(value, [&file](std::string_view piece) { return file->write(piece); });
  if (written) written = file->commit();
  if (!written) return fail(LcuError::Io{std::nullopt, std::move(written.error())});
  return {};
}

std::string format_dump_stamp() { return format_compact_utc(std::chrono::system_clock::now()); }

}  // namespace lcu::dump

/*
 * Locates the account fixtures the build writes and reads the document served for a target. The
 * target is looked up in the account's index.json, and each read or lookup failure raises an
 * exception.
 */
#include "testsupport/test_accounts.hpp"

#include <stdexcept>
#include <utility>

#include "testsupport/whole_file.hpp"

namespace testsupport {
namespace {

std::string read_whole(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) throw std::runtime_error("test account: cannot read " + path.string());
  return std::move(*bytes);
}

}  // namespace

std::filesystem::path account_folder(std::string_view name) {
  // LT_BINARY_DIR is a compile-time macro, so the path points into the build tree this binary was
  // built in.
  return std::filesystem::path(LT_BINARY_DIR) / "fixtures" / name;
}

FakeLeagueClientOptions account_options(std::string_view name) {
  FakeLeagueClientOptions options;
  options.fixtures = account_folder(name);
  return options;
}

std::string account_document_text(const std::filesystem::path& folder, const std::string& target) {
  // Malformed JSON in the index makes parse throw nlohmann's parse error.
  const auto index = nlohmann::json::parse(read_whole(folder / "index.json"));
  const auto found = index.find(target);
  if (found == index.end()) throw std::runtime_error("test account: no document for " + target);
  // An entry is the file's name, or an object with it under "file" (and a status, a delay, ...).
  const nlohmann::json& file = found->is_object() ? found->at("file") : *found;
  return read_whole(folder / file.get<std::string>());
}

nlohmann::json account_document(const std::filesystem::path& folder, const std::string& target) {
  return nlohmann::json::parse(account_document_text(folder, target));
}

}  // namespace testsupport

#pragma once
// The realistic accounts the build writes under <build>/fixtures/<name> (tools/account_fixture):
// where they are, a fake League client serving one, and the documents it serves, so that a test
// can work out what it expects from the same files.
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "testsupport/fake_league_client.hpp"

namespace testsupport {

// <build>/fixtures/<name>: "typical", "maxed", ...
std::filesystem::path account_folder(std::string_view name);

// Options for a fake League client that serves the account `name`.
FakeLeagueClientOptions account_options(std::string_view name);

// The bytes the fake serves for `target` ("path?query" as in the account's index.json), read
// from the file the index names for it. Throws when the index has no such target.
std::string account_document_text(const std::filesystem::path& folder, const std::string& target);

// The same document read as JSON.
nlohmann::json account_document(const std::filesystem::path& folder, const std::string& target);

}  // namespace testsupport

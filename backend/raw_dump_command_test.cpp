// The run_raw_dump command's body: its refusals, the folder under the application's data, the
// progress it passes on, and the page's summary with its saturating 32-bit figures.
#include "backend/raw_dump_command.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/util/time_text.hpp"
#include "lcu/util/ui_language.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/temp_dir.hpp"
#include "testsupport/test_accounts.hpp"

namespace lt::backend {
namespace {

namespace fs = std::filesystem;
using lcu::dump::DumpEntry;
using lcu::dump::DumpManifest;
using lcu::dump::EndpointGroup;

// Worked numbers for the 32-bit clamp. Entry a holds 4'294'967'294 and 4'294'967'295, which both
// fit into 32 bits and come back unchanged. Entry b holds 5'000'000'000 twice, which is above
// 4'294'967'295, so both come back as 4'294'967'295 rather than the wrapped 705'032'704. ok_count
// counts the entries flagged ok (a and b, so 2), and total counts all four.
TEST(BuildDumpResult, CountsFactsAndRowsWithFiguresSaturatingAt32Bits) {
  DumpManifest manifest;
  manifest.anonymized = true;
  manifest.game_version = "14.1.1";
  lcu::PeerCertInfo peer;
  peer.subject = "C=US, O=Test, CN=127.0.0.1";
  manifest.tls_peer = peer;
  manifest.inventory_summary = {{lcu::model::ItemCategory::Emote, lcu::model::Game::Lol, 2, 1}};
  // Three default elements are enough here, since the summary's jwt_found is expected to equal
  // their number, not to depend on their contents.
  manifest.jwt.resize(3);
  manifest.entries = {
      DumpEntry{"a.ok", "/a", EndpointGroup::Meta, 200, true, 4'294'967'294, 4'294'967'295, "null", "a.ok.json",
                std::nullopt},
      DumpEntry{"b.big", "/b", EndpointGroup::Loot, 299, true, 5'000'000'000, 5'000'000'000, "text", "b.big.txt",
                std::nullopt},
      DumpEntry{"c.gone", "/c", EndpointGroup::Catalog, 404, false, 7, 9, "string", "c.gone.json", "HTTP 404"},
      DumpEntry{"d.none", "/d/{summonerId}", EndpointGroup::Collection, std::nullopt, false, 0, 0, std::nullopt,
                std::nullopt, "no summoner (not logged in?)"},
  };
  // The file-name member of each DumpEntry has no counterpart in DumpEntryView, as the expected
  // views below show. The statuses 299 and none pass through as given.
  const DumpResult result = build_dump_result(fs::path("/home/ana/.local/share/app/dumps/20240501-120000"), manifest);
  EXPECT_EQ(result.dir, "/home/ana/.local/share/app/dumps/20240501-120000");
  EXPECT_TRUE(result.anonymized);
  EXPECT_EQ(result.ok_count, 2u);
  EXPECT_EQ(result.total, 4u);
  EXPECT_EQ(result.game_version, "14.1.1");
  EXPECT_EQ(result.tls_subject, "C=US, O=Test, CN=127.0.0.1");
  EXPECT_EQ(result.jwt_found, 3u);
  EXPECT_EQ(result.inventory, manifest.inventory_summary);
  EXPECT_EQ(result.entries,
            (std::vector<DumpEntryView>{
                {"a.ok", "/a", 200, true, 4'294'967'294, 4'294'967'295, "null", std::nullopt},
                {"b.big", "/b", 299, true, 4'294'967'295, 4'294'967'295, "text", std::nullopt},
                {"c.gone", "/c", 404, false, 7, 9, "string", "HTTP 404"},
                {"d.none", "/d/{summonerId}", std::nullopt, false, 0, 0, std::nullopt, "no summoner (not logged in?)"},
            }));
  // Without a TLS peer the summary carries no subject at all, not an empty one.
  manifest.tls_peer.reset();
  EXPECT_EQ(build_dump_result("/x", manifest).tls_subject, std::nullopt);
}

// Each test gets its own temporary home. The events vector keeps every (done, total) pair the dump
// reports, in call order.
class RunRawDump : public ::testing::Test {
 protected:
  lcu::TempDir home{"lt-dump-command"};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> events;

  // The provider always succeeds with home/data. Nothing creates that folder beforehand, so a
  // successful dump must create it and its dumps subfolder itself.
  std::function<lcu::Result<fs::path, std::string>()> app_data() {
    return [this]() -> lcu::Result<fs::path, std::string> { return home / "data"; };
  }
  lcu::dump::DumpProgressFn record() {
    return [this](std::uint32_t done, std::uint32_t total) { events.emplace_back(done, total); };
  }
};

// A refusal's text follows the UI language in force at the moment of the call, not at start-up.
// The inner English scope ends before the later calls, so their text is German again.
TEST_F(RunRawDump, RefusalsInTheLanguageOfTheMoment) {
  lcu::ScopedUiLanguage german(lcu::kUiGerman);
  EXPECT_EQ(run_raw_dump(std::nullopt, {}, app_data(), record()).error(), "Nicht mit dem League Client verbunden");
  {
    lcu::ScopedUiLanguage english(lcu::kUiEnglish);
    EXPECT_EQ(run_raw_dump(std::nullopt, {}, app_data(), record()).error(), "Not connected to the League client");
  }
  // A client whose port answers nothing: the folder steps come first.
  testsupport::FakeLeagueClient server;
  const auto client = testsupport::client_for_fake(server);
  // The provider's own error text is returned unchanged as the command's error.
  auto no_data = []() -> lcu::Result<fs::path, std::string> { return lcu::fail(std::string("no data folder")); };
  EXPECT_EQ(run_raw_dump(client, {}, no_data, record()).error(), "no data folder");
  // A plain file named data blocks creating the folder beneath it. The OS error is passed on
  // behind a German prefix because the German scope is back in force.
  home.write_file("data", "a file where the folder belongs");
  EXPECT_EQ(run_raw_dump(client, {}, app_data(), record()).error(), "I/O-Fehler: Not a directory (os error 20)");
  // Across all four refusals no progress was reported and the fake client received no request.
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(RunRawDump, AQuickDumpUnderTheDataFolderWithItsProgressAndSummary) {
  testsupport::FakeLeagueClient server(testsupport::account_options("typical"));
  const auto client = testsupport::client_for_fake(server);
  // Flooring the start to whole seconds keeps the lower bound from lying after a stamp written
  // within the same second.
  const auto started = std::chrono::system_clock::now();
  auto result = run_raw_dump(client, RawDumpRequest{false, true}, app_data(), record());
  ASSERT_TRUE(result) << result.error();
  // One event per entry, with done counting 1 to 61 and total fixed at 61, the same as the
  // summary's total.
  ASSERT_EQ(events.size(), 61u);
  for (std::uint32_t i = 0; i < 61; ++i) EXPECT_EQ(events[i], std::make_pair(i + 1, 61u));

  const fs::path dir(result->dir);
  EXPECT_EQ(dir.parent_path(), home / "data" / "dumps");
  const std::string stamp = dir.filename().string();
  EXPECT_GE(stamp, lcu::format_compact_utc(std::chrono::floor<std::chrono::seconds>(started)));
  EXPECT_TRUE(fs::exists(dir / "manifest.json"));
  EXPECT_FALSE(result->anonymized);
  EXPECT_EQ(result->total, 61u);
  EXPECT_EQ(result->ok_count, 60u);  // the fixture's 404
  EXPECT_EQ(result->game_version, "13.24.550");
  EXPECT_TRUE(result->tls_subject.has_value());
  EXPECT_EQ(result->jwt_found, 6u);
  EXPECT_FALSE(result->inventory.empty());
  // The first and last ids pin down the order of the entries.
  EXPECT_EQ(result->entries.front().id, "account.chat-me");
  EXPECT_EQ(result->entries.back().id, "progress.mastery-score");

  // The page's answer reads as the bindings describe it.
  const auto answer = nlohmann::json::parse(to_json(*result));
  EXPECT_EQ(answer.at("entries").size(), 61u);
  // The JSON the page receives writes elapsedMs as an unsigned number.
  EXPECT_EQ(answer.at("entries")[0].at("elapsedMs").is_number_unsigned(), true);
}

}  // namespace
}  // namespace lt::backend

// Runs the fake-league-client program the way end-to-end tests do: as a copy named
// LeagueClientUx.exe with the League client's own arguments, or with a port of 0.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "lcu/connection/client.hpp"
#include "lcu/connection/command_line.hpp"
#include "lcu/connection/lockfile.hpp"
#include "platform/system_process_table.hpp"
#include "testsupport/child_process.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/temp_dir.hpp"
#include "testsupport/test_pki.hpp"

namespace {

namespace fs = std::filesystem;

// Runs curl_global_init once before the first test and curl_global_cleanup after the last; a
// failed init fails the setup.
class CurlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK); }
  void TearDown() override { curl_global_cleanup(); }
};
// Registered during static initialisation, so it is in place before the tests run; GoogleTest
// takes ownership of the object.
[[maybe_unused]] auto* const kCurlEnvironment = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

// Asks the kernel for a port by binding port 0 on the loopback address, reads the chosen number
// back, then closes the socket so the child can bind that port.
std::uint16_t free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

// Builds a client that trusts root_pem and uses the given port and password. A build error is
// thrown as a runtime_error carrying the formatted error text, which ends the test.
lcu::LcuClient client_with_root(std::uint16_t port, const std::string& password, const std::string& root_pem,
                                lcu::LcuClientOptions options = testsupport::test_client_options()) {
  options.root_pem = root_pem;
  auto client = lcu::build_lcu_client(
      lcu::LcuCredentials{port, password, lcu::CredentialSource{lcu::CredentialSource::ProcessCommandLine{}},
                          std::nullopt},
      options);
  if (!client) throw std::runtime_error(lcu::fmt_lcu_error(client.error()));
  return *client;
}

// Starts a copy named like the client, then checks it from three sides: the process table, the
// lockfile and a real request.
TEST(FakeLeagueClientProgram, RunsAsLeagueClientUxWithTheClientsOwnArguments) {
  lcu::TempDir dir("fake-lcu-program");
  dir.write_file("fixtures/index.json", R"({"/lol-summoner/v1/current-summoner": "me.json"})");
  dir.write_file("fixtures/me.json", R"({"gameName":"Tester","tagLine":"EUW"})");
  const fs::path install = dir / "Riot Games/League of Legends";
  fs::create_directories(install);
  const fs::path exe = install / "LeagueClientUx.exe";
  // The copy is run, not the original binary, so the name discovery sees is LeagueClientUx.exe.
  fs::copy_file(LT_FAKE_LEAGUE_CLIENT, exe);

  const std::uint16_t port = free_port();
  const std::string token = "tOk-en_Xy1";
  // Mixes the client's own "--app-port=" and "--remoting-auth-token=" forms with the unknown
  // "--no-proxy-server". Because the next argument starts with "--", it is not taken as that
  // flag's value, so --fixtures still parses.
  testsupport::ChildProcess child(
      exe, {"--app-port=" + std::to_string(port), "--remoting-auth-token=" + token, "--no-proxy-server",
            "--fixtures=" + (dir / "fixtures").string(), "--write-ca", (dir / "root.pem").string()});
  // The port line is printed only after the lockfile is written, so the checks below can read the
  // lockfile at once.
  ASSERT_EQ(child.read_line(), std::to_string(port));

  // Discovery's view: the name from the first argument, the credentials from the command line.
  const auto table = lt::platform::make_system_process_table();
  const auto details = table->process_details(static_cast<std::uint32_t>(child.pid()));
  ASSERT_TRUE(details);
  ASSERT_FALSE(details->cmd.empty());
  EXPECT_EQ(fs::path(details->cmd[0]).filename(), "LeagueClientUx.exe");
  const auto from_command_line = lcu::credentials_from_command_line(details->cmd);
  ASSERT_TRUE(from_command_line);
  EXPECT_EQ(from_command_line->port, port);
  EXPECT_EQ(from_command_line->token, token);

  // The lockfile beside the executable, as the client writes it.
  const auto lockfile = lcu::parse_lockfile(dir.read_file(install / "lockfile"));
  ASSERT_TRUE(lockfile);
  EXPECT_EQ(lockfile->port, port);
  EXPECT_EQ(lockfile->password, token);

  // A client that trusts the written root reads the fixture.
  const auto client = client_with_root(port, token, dir.read_file("root.pem"));
  const auto summoner = client.get_json<lcu::Summoner>("/lol-summoner/v1/current-summoner");
  ASSERT_TRUE(summoner) << lcu::fmt_lcu_error(summoner.error());
  EXPECT_EQ(summoner->game_name, "Tester");

  // Once stopped, the program removes its lockfile and exits with status 0.
  const int status = child.terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(install / "lockfile"));
}

TEST(FakeLeagueClientProgram, PortZeroPrintsTheChosenPortAndServesGivenCertificates) {
  lcu::TempDir dir("fake-lcu-program");
  dir.write_file("fixtures/index.json", R"({"/lol-patch/v1/game-version": "v.json"})");
  dir.write_file("fixtures/v.json", R"("14.1.1")");
  // The server certificate comes from the shared test PKI, so the client below trusts that PKI's
  // root instead of a written file.
  const auto cert = testsupport::TestPki::shared().server();
  dir.write_file("server.pem", cert.cert_pem());
  dir.write_file("server.key", cert.key_pem());

  testsupport::ChildProcess child(
      LT_FAKE_LEAGUE_CLIENT, {"--fixtures", (dir / "fixtures").string(), "--port", "0", "--password", "pw", "--cert",
                              (dir / "server.pem").string(), "--key", (dir / "server.key").string(), "--lockfile",
                              (dir / "lockfile").string()});
  const std::string line = child.read_line();
  // Checked before std::stoi, which throws on an empty string.
  ASSERT_FALSE(line.empty());
  const auto port = static_cast<std::uint16_t>(std::stoi(line));
  EXPECT_NE(port, 0);
  const auto lockfile = lcu::parse_lockfile(dir.read_file("lockfile"));
  ASSERT_TRUE(lockfile);
  EXPECT_EQ(lockfile->port, port);

  const auto client = client_with_root(port, "pw", testsupport::TestPki::shared().root.cert_pem());
  const auto version = client.get_json<std::string>("/lol-patch/v1/game-version");
  ASSERT_TRUE(version) << lcu::fmt_lcu_error(version.error());
  EXPECT_EQ(*version, "14.1.1");
}

TEST(FakeLeagueClientProgram, HoldLeavesOnePathUnansweredUntilTheClientGivesUp) {
  lcu::TempDir dir("fake-lcu-program");
  dir.write_file("fixtures/index.json",
                 R"({"/lol-patch/v1/game-version": "v.json", "/lol-honor-v2/v1/profile": "v.json"})");
  dir.write_file("fixtures/v.json", R"("14.1.1")");
  testsupport::ChildProcess child(LT_FAKE_LEAGUE_CLIENT,
                                  {"--fixtures", (dir / "fixtures").string(), "--password", "pw", "--write-ca",
                                   (dir / "root.pem").string(), "--no-lockfile", "--hold=/lol-honor-v2/v1/profile"});
  const auto port = static_cast<std::uint16_t>(std::stoi(child.read_line()));

  // A short time-out against an answer that never comes; the other path answers at once.
  lcu::LcuClientOptions options = testsupport::test_client_options();
  options.total_timeout = std::chrono::milliseconds(500);
  const auto client = client_with_root(port, "pw", dir.read_file("root.pem"), options);
  // The query does not matter for a held path: the request stays unanswered and ends in an Http
  // error after 500 ms.
  const auto held = client.get_json<std::string>("/lol-honor-v2/v1/profile?x=1");
  ASSERT_FALSE(held);
  EXPECT_TRUE(std::holds_alternative<lcu::LcuError::Http>(held.error().value)) << lcu::fmt_lcu_error(held.error());
  const auto version = client.get_json<std::string>("/lol-patch/v1/game-version");
  ASSERT_TRUE(version) << lcu::fmt_lcu_error(version.error());
  EXPECT_EQ(*version, "14.1.1");

  // Stopping wakes the held request: the program ends as usual.
  const int status = child.terminate();
  // Any status other than a clean exit 0 would mean the held request kept the program from ending.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

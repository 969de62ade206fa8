#pragma once
// A loopback HTTPS server that behaves like the League client's local API, for tests and for the
// `fake-league-client` program.
//
// Authentication: every request must carry "Authorization: Basic " + base64("riot:" + password)
// exactly; anything else answers 401 (and is still recorded).
//
// FIXTURE FOLDER FORMAT. The folder holds `index.json`, one JSON object mapping a request target
// to a file name relative to the folder:
//
//   { "/lol-summoner/v1/current-summoner": "summoner.json",
//     "/lol-inventory/v1/inventory?inventoryTypes=%5B%22CHAMPION%22%5D": "inventory.json" }
//
// A target is either the exact path plus "?" plus the raw query as the client sends it on the
// wire, or the path alone, which then matches that path with any query (or none). The exact
// target wins over the path-only entry. Unknown targets answer 404. The file is read when it is
// requested and served with status 200 as application/json. File names may not be absolute or
// climb out of the folder.
//
// Scripted replies (set_reply) take precedence over the fixture documents and use the same
// matching: an exact-target reply, then a path-only reply, then the exact document, then the
// path-only document.
//
// The server records every request it receives, in order (see requests()).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testsupport/loopback_https_server.hpp"
#include "testsupport/test_pki.hpp"

namespace testsupport {

struct FakeLeagueClientOptions {
  std::filesystem::path fixtures;  // folder with index.json; empty: no documents
  std::string password = "fake-remoting-token";
  std::string host = "127.0.0.1";  // any loopback address, or "::1"
  std::uint16_t port = 0;          // 0: a free port
  // The server certificate; unset: a fresh one from TestPki::shared().root.
  std::optional<TestCert> certificate;
  int min_tls_version = TLS1_2_VERSION;
  int max_tls_version = TLS1_3_VERSION;
  std::string signature_schemes;  // the server's own list ("" = OpenSSL's defaults)
  bool session_resumption = true;  // offer session tickets / a session cache
  bool keep_alive = true;          // false: "Connection: close" after every answer
};

class FakeLeagueClient {
 public:
  // Binds and starts serving; throws std::runtime_error when it cannot (tests fail loudly).
  explicit FakeLeagueClient(FakeLeagueClientOptions options = {});
  ~FakeLeagueClient();
  FakeLeagueClient(const FakeLeagueClient&) = delete;
  FakeLeagueClient& operator=(const FakeLeagueClient&) = delete;

  std::uint16_t port() const { return server_.port(); }
  const std::string& password() const { return options_.password; }
  const TestCert& certificate() const { return server_.certificate(); }

  // Scripts the answer for a target (exact "path?query") or a path (any query).
  void set_reply(const std::string& target_or_path, Reply reply) {
    server_.set_reply(target_or_path, std::move(reply));
  }
  void clear_replies() { server_.clear_replies(); }

  std::vector<RecordedRequest> requests() const { return server_.requests(); }
  std::vector<std::string> request_targets() const { return server_.request_targets(); }
  void clear_requests() { server_.clear_requests(); }

  // Stops serving and wakes every slow or trickling answer. Idempotent.
  void stop() { server_.stop(); }

 private:
  void handle(const httplib::Request& request, const RecordedRequest& record,
              httplib::Response& response);
  std::optional<std::filesystem::path> find_document(const std::string& target,
                                                     const std::string& path) const;

  FakeLeagueClientOptions options_;
  std::map<std::string, std::filesystem::path> documents_;
  // Last: it stops serving before the documents its handler reads go away.
  LoopbackHttpsServer server_;
};

// "Basic " + base64("riot:" + password): what the server expects.
std::string basic_authorization(std::string_view password);

}  // namespace testsupport

#pragma once
// A loopback HTTPS server that behaves like the League client's local API, for tests and for the
// `fake-league-client` program.
//
// Authentication: every request must carry "Authorization: Basic " + base64("riot:" + password)
// exactly; anything else answers 401 (and is still recorded).
//
// FIXTURE FOLDER FORMAT. The folder holds `index.json`, one JSON object mapping a request target
// to a file name relative to the folder, or to an answer described in full:
//
//   { "/lol-summoner/v1/current-summoner": "summoner.json",
//     "/lol-inventory/v1/inventory?inventoryTypes=%5B%22CHAMPION%22%5D": "inventory.json",
//     "/lol-statstones/v2/player-summary-self": {"file": "eternals.json", "status": 404},
//     "/lol-honor-v2/v1/profile": {"status": 204},
//     "/lol-catalog/v1/items/BUNDLES": {"file": "bundles.html", "contentType": "text/html"},
//     "/lol-loot/v1/player-loot-map": {"file": "loot-map.json", "delayMs": 400} }
//
// A target is either the exact path plus "?" plus the raw query as the client sends it on the
// wire, or the path alone, which then matches that path with any query (or none). The exact
// target wins over the path-only entry. Unknown targets answer 404. The file is read when it is
// requested and served with status 200 as application/json unless the entry says otherwise
// ("status", "contentType", "delayMs" before answering; no "file": an empty body). File names
// may not be absolute or climb out of the folder.
//
// The server counts the requests it is handling at the same time (max_in_flight), and can hold
// requests back until a number of them are in flight together (hold_until_in_flight), which
// shows a client's concurrency limit without depending on timing.
//
// Scripted replies (set_reply) take precedence over the fixture documents and use the same
// matching: an exact-target reply, then a path-only reply, then the exact document, then the
// path-only document.
//
// The server records every request it receives, in order (see requests()).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lcu/connection/client.hpp"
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
  std::string signature_schemes;            // the server's own list ("" = OpenSSL's defaults)
  bool session_resumption = true;           // offer session tickets / a session cache
  bool keep_alive = true;                   // false: "Connection: close" after every answer
  std::chrono::seconds idle_timeout{3600};  // see LoopbackHttpsOptions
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

  // The most requests handled at the same time since the start (or the last reset).
  std::size_t max_in_flight() const;
  void reset_max_in_flight();
  // Holds every request until `count` are in flight together, or until one has waited
  // `timeout`; from then on requests pass at once. The first `pass_first` requests from now on
  // are not held (a client's sequential requests before its parallel ones).
  void hold_until_in_flight(std::size_t count, std::chrono::milliseconds timeout, std::size_t pass_first = 0);

  // Holds every request for `path` (any query) until release_held(), stop() or the fake's end.
  void hold_path(std::string path);
  void release_held();
  // Waits until `count` requests in all have reached the handler since the start, or `timeout`;
  // false on the time-out.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout);

  std::vector<RecordedRequest> requests() const { return server_.requests(); }
  std::vector<std::string> request_targets() const { return server_.request_targets(); }
  void clear_requests() { server_.clear_requests(); }
  std::size_t open_connections() const { return server_.open_connections(); }

  // Stops serving and wakes every slow or trickling answer. Idempotent.
  void stop() {
    release_held();
    server_.stop();
  }

 private:
  void handle(const httplib::Request& request, const RecordedRequest& record, httplib::Response& response);
  struct Document {
    std::optional<std::filesystem::path> file;  // none: an empty body
    int status = 200;
    std::string content_type = "application/json";
    std::chrono::milliseconds delay{0};
  };
  const Document* find_document(const std::string& target, const std::string& path) const;
  static std::map<std::string, Document> load_index(const std::filesystem::path& folder);
  void enter(const std::string& path);
  void leave();

  FakeLeagueClientOptions options_;
  std::map<std::string, Document> documents_;
  mutable std::mutex in_flight_mutex_;
  std::condition_variable in_flight_cv_;
  std::size_t in_flight_ = 0;
  std::size_t max_in_flight_ = 0;
  std::size_t hold_count_ = 0;  // 0: nothing held
  std::size_t hold_passes_ = 0;
  std::chrono::milliseconds hold_timeout_{0};
  std::size_t entered_ = 0;  // requests that reached the handler
  std::optional<std::string> held_path_;
  // Last: it stops serving before the documents its handler reads go away.
  LoopbackHttpsServer server_;
};

// Options for a client of a fake: the test root, and time-outs far beyond what any request takes
// even under the sanitizers on a loaded machine. No test meets a time-out unless it is about one;
// those set their own short time-out against an answer that never comes.
lcu::LcuClientOptions test_client_options();

// A local API client for the fake: its port and password, the test root trusted, the
// credentials' source as given. Throws when the client cannot be built.
lcu::LcuClient client_for_fake(const FakeLeagueClient& fake, lcu::LcuClientOptions options = test_client_options(),
                               lcu::CredentialSource source = {});

}  // namespace testsupport

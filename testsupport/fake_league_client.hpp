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
#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "testsupport/test_pki.hpp"

namespace httplib {
class SSLServer;
struct Request;
struct Response;
}  // namespace httplib

namespace testsupport {

namespace reply {
// Status and body as given.
struct Answer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};
// A redirect to `location`.
struct Redirect {
  std::string location;
  int status = 302;
};
// Waits `delay` before answering like Answer.
struct Slow {
  std::chrono::milliseconds delay{0};
  int status = 200;
  std::string body;
};
// Sends the body `chunk` bytes at a time, `interval` apart: with its whole length announced, or
// in chunked transfer coding (no length known in advance).
struct Trickle {
  std::string body;
  std::size_t chunk = 1;
  std::chrono::milliseconds interval{100};
  bool chunked = false;
};
// Announces `declared_length` but sends only `body`, then drops the connection.
struct Truncated {
  std::string body;
  std::size_t declared_length = 0;
};
// Drops the connection without answering.
struct Close {};
}  // namespace reply

using Reply = std::variant<reply::Answer, reply::Redirect, reply::Slow, reply::Trickle,
                           reply::Truncated, reply::Close>;

// A 200 answer whose body is not the JSON it claims to be.
inline Reply malformed_body(std::string body = "{\"puuid\": ") {
  return reply::Answer{200, std::move(body), "application/json"};
}

struct RecordedRequest {
  std::string method;
  std::string target;  // as received on the wire: path plus "?" and the raw query
  std::string path;    // the target up to the first "?"
  std::vector<std::pair<std::string, std::string>> headers;
  bool authorized = false;
  bool tls_resumed = false;  // the connection resumed an earlier TLS session
  int tls_version = 0;       // TLS1_2_VERSION, TLS1_3_VERSION
  int remote_port = 0;       // the client's port: equal on one reused connection
  // The client's signature_algorithms as TLS code points, in the order it offered them.
  std::vector<std::uint16_t> peer_signature_schemes;

  // The first header of that name (case-insensitive), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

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

  std::uint16_t port() const { return port_; }
  const std::string& password() const { return options_.password; }
  const TestCert& certificate() const { return certificate_; }

  // Scripts the answer for a target (exact "path?query") or a path (any query).
  void set_reply(const std::string& target_or_path, Reply reply);
  void clear_replies();

  std::vector<RecordedRequest> requests() const;
  std::vector<std::string> request_targets() const;
  void clear_requests();

  // Stops serving and wakes every slow or trickling answer. Idempotent.
  void stop();

 private:
  bool configure_tls(SSL_CTX& ctx) const;
  void handle(const httplib::Request& request, httplib::Response& response);
  void answer(const Reply& reply, const httplib::Request& request, httplib::Response& response);
  std::optional<Reply> find_reply(const std::string& target, const std::string& path) const;
  std::optional<std::filesystem::path> find_document(const std::string& target,
                                                     const std::string& path) const;
  // Waits up to `delay`; false when the server is stopping.
  bool pause(std::chrono::milliseconds delay);

  FakeLeagueClientOptions options_;
  TestCert certificate_;
  std::string expected_authorization_;
  std::map<std::string, std::filesystem::path> documents_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::map<std::string, Reply> replies_;
  std::vector<RecordedRequest> requests_;
};

// "Basic " + base64("riot:" + password): what the server expects.
std::string basic_authorization(std::string_view password);

}  // namespace testsupport

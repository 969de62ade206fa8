#pragma once
// The loopback HTTPS server under the test fakes: a cpp-httplib SSLServer on a loopback port with
// a test certificate, answers scripted per target, and every request recorded in arrival order
// with its body exactly as it came (a gzip body stays gzip: cpp-httplib would otherwise decode
// it before anyone could see its bytes). A fake adds its own routes through the handler it
// passes in. It also counts the connections it accepted.
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
// Answers like Answer, every "{authorization}" in the body replaced by the request's
// Authorization header as it came (nothing when it had none): a server that echoes what it
// was sent.
struct EchoAuthorization {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};
}  // namespace reply

using Reply = std::variant<reply::Answer, reply::Redirect, reply::Slow, reply::Trickle, reply::Truncated, reply::Close,
                           reply::EchoAuthorization>;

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
  std::string body;          // as received: not decoded, whatever its content-encoding
  // The client's signature_algorithms as TLS code points, in the order it offered them.
  std::vector<std::uint16_t> peer_signature_schemes;

  // The first header of that name (case-insensitive), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

struct LoopbackHttpsOptions {
  std::string host = "127.0.0.1";  // any loopback address, or "::1"
  std::uint16_t port = 0;          // 0: a free port
  int min_tls_version = TLS1_2_VERSION;
  int max_tls_version = TLS1_3_VERSION;
  std::string signature_schemes;   // the server's own list ("" = OpenSSL's defaults)
  bool session_resumption = true;  // offer session tickets / a session cache
  bool keep_alive = true;          // false: "Connection: close" after every answer
  // How long a kept-alive connection may stay idle before the server closes it. Far longer than
  // any test, so whether a client reuses its connection never depends on the machine's speed;
  // stop() closes the open connections at once.
  std::chrono::seconds idle_timeout{3600};
  // Non-empty: RecordedRequest::authorized tells whether a request carried exactly one
  // Authorization header with exactly this value.
  std::string expected_authorization;
};

class LoopbackHttpsServer {
 public:
  // Called for every request once it is recorded (`record` is what was recorded).
  using Handler =
      std::function<void(const httplib::Request& request, const RecordedRequest& record, httplib::Response& response)>;

  // Binds and starts serving; throws std::runtime_error, its message starting with `name`, when
  // it cannot (tests fail loudly).
  LoopbackHttpsServer(std::string name, TestCert certificate, LoopbackHttpsOptions options, Handler handler);
  ~LoopbackHttpsServer();
  LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
  LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

  std::uint16_t port() const { return port_; }
  const TestCert& certificate() const { return certificate_; }

  // Scripts the answer for a target (exact "path?query") or a path (any query); the exact
  // target wins.
  void set_reply(const std::string& target_or_path, Reply reply);
  void clear_replies();
  // Answers `request` with its scripted reply, if one is set; false when none is.
  bool answer_scripted(const httplib::Request& request, const RecordedRequest& record, httplib::Response& response);

  std::vector<RecordedRequest> requests() const;
  std::vector<std::string> request_targets() const;
  void clear_requests();

  // TCP connections accepted so far (also those that never sent a request, e.g. a failed
  // handshake).
  std::size_t connection_count() const;

  // Waits up to `delay`; false when the server is stopping (a fake's slow answer uses it).
  bool pause(std::chrono::milliseconds delay);

  // TLS connections open right now (answering or idle).
  std::size_t open_connections() const;

  // Stops serving and wakes every slow or trickling answer. Idempotent.
  void stop();

 private:
  bool configure_tls(SSL_CTX& ctx);
  // The connection tracking behind stop(): a TLS connection is known from the start of its
  // handshake until its SSL object is freed, which happens before its socket is closed.
  static void on_tls_info(const SSL* ssl, int where, int value);
  static void on_ssl_free(void* parent, void* data, CRYPTO_EX_DATA* ex_data, int index, long argl, void* argp);
  static int connection_index();
  void track(SSL* ssl);
  void forget(SSL* ssl);
  void handle(const httplib::Request& request, httplib::Response& response);
  void answer(const Reply& reply, const httplib::Request& request, httplib::Response& response);

  std::string name_;
  TestCert certificate_;
  LoopbackHttpsOptions options_;
  Handler handler_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  std::shared_ptr<std::atomic<std::size_t>> accepted_connections_ = std::make_shared<std::atomic<std::size_t>>(0);

  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::map<std::string, Reply> replies_;
  std::vector<RecordedRequest> requests_;
  std::map<SSL*, int> connections_;  // the open connections and their sockets
};

}  // namespace testsupport

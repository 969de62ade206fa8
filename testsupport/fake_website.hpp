#pragma once
// A loopback HTTPS server that stands in for the Velmora website: answers scripted per method and
// path (status, body, extra headers, a delay, or a dropped connection), a log of every request
// with its headers and its body (a gzip body decoded, its raw bytes kept beside), and the number
// of connections it accepted. Unscripted requests answer 404 {"error":"not_found"}.
//
// Its certificate is issued by a test authority of its own (`root_pem()`); only a client told to
// trust that root (the test build, the tests) can talk to it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "testsupport/loopback_https_server.hpp"
#include "testsupport/test_pki.hpp"

namespace testsupport {

struct WebsiteReply {
  int status = 200;
  std::string body;                                          // sent as is
  std::vector<std::pair<std::string, std::string>> headers;  // added to the answer (e.g. Location)
  std::chrono::milliseconds delay{0};                        // waited before answering (cut short when the fake stops)
  bool drop = false;                                         // the connection is closed without an answer
  // Set: the answer announces this Content-Length but sends only `body`, then closes the
  // connection (status and headers arrive, the body never completes).
  std::optional<std::size_t> announced_length;
  // Set: `body` (16 KiB of blanks when empty) is sent over and over in chunked transfer coding,
  // with no end, until the client stops reading or the fake stops. Only a client that refuses
  // the answer while it arrives ever finishes.
  bool endless = false;
  std::string content_type = "application/json";
};

// `status` with `body` written as compact JSON.
WebsiteReply json_reply(int status, const nlohmann::json& body);
// An error answer as the website writes them: {"error": code}.
WebsiteReply error_reply(int status, std::string_view code);
// A redirect to `location`.
WebsiteReply redirect_reply(int status, std::string location);
// The connection closed without an answer.
WebsiteReply dropped_reply();

struct WebsiteRequest {
  std::string method;
  std::string path;    // the target up to the first "?"
  std::string target;  // as received: path, "?" and the raw query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string raw_body;      // as received
  std::string body;          // raw_body, gzip-decoded when its content-encoding is gzip
  bool body_decoded = true;  // false: a gzip body that does not decode (body is then empty)

  // The first header of that name (case-insensitive), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
  // The body as JSON, member order kept; null when it is not JSON.
  nlohmann::ordered_json json() const;
};

class FakeWebsite {
 public:
  using Handler = std::function<WebsiteReply(const WebsiteRequest& request)>;

  // Binds a free port on 127.0.0.1 and starts serving; throws std::runtime_error when it cannot.
  // Unset, the certificate is issued by the fake's own authority (root_pem()).
  explicit FakeWebsite(std::optional<TestCert> certificate = std::nullopt);
  ~FakeWebsite();
  FakeWebsite(const FakeWebsite&) = delete;
  FakeWebsite& operator=(const FakeWebsite&) = delete;

  std::uint16_t port() const { return server_.port(); }
  // "https://127.0.0.1:PORT": what the program takes as the website's base address.
  std::string base_url() const;
  static const std::string& root_pem();

  // Answers every later `method` request to `path` with `reply`.
  void answer(std::string_view method, std::string_view path, WebsiteReply reply);
  // Answers the next requests in turn; the last reply then answers every later one.
  void answer_in_turn(std::string_view method, std::string_view path, std::vector<WebsiteReply> replies);
  // Answers with what `handler` makes of each request (called on the server's threads).
  void answer_with(std::string_view method, std::string_view path, Handler handler);
  void clear_answers();

  std::vector<WebsiteRequest> requests() const;
  // Only those to `path`, in order.
  std::vector<WebsiteRequest> requests_to(std::string_view path) const;
  void clear_requests();
  // TCP connections accepted so far, whether or not a request followed.
  std::size_t connection_count() const { return server_.connection_count(); }

  // Stops serving and cuts every delay short. Idempotent.
  void stop() { server_.stop(); }

 private:
  struct Script {
    std::vector<WebsiteReply> in_turn;  // front first; the last one stays
    Handler handler;
  };
  void handle(const httplib::Request& request, const RecordedRequest& record, httplib::Response& response);

  mutable std::mutex mutex_;
  std::map<std::string, Script, std::less<>> scripts_;  // by "METHOD path"
  std::vector<WebsiteRequest> log_;
  // Last: it stops serving before the scripts its handler reads go away.
  LoopbackHttpsServer server_;
};

// Inflates a gzip stream; nothing when it is not one or is cut short.
std::optional<std::string> gunzip(std::string_view data);

}  // namespace testsupport

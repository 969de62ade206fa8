#pragma once
// The program's own HTTPS client for the outside world (the website, the community mirror):
// fixed settings chosen once at start-up, a fresh libcurl handle per request, so any number of
// threads may send at the same time. Requests go to https addresses only; each is the one
// outbound request of platform/https/ with these settings.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lcu/util/result.hpp"
#include "lt_settings.hpp"

namespace lt::backend {

inline constexpr std::string_view kDesktopUserAgent = "lol-trovanta-desktop/" LT_APP_VERSION;

struct HttpClientSettings {
  std::string user_agent = std::string(kDesktopUserAgent);
  // Connecting, sending and reading the whole answer.
  std::chrono::milliseconds total_timeout{60000};
  // 0: an answer with a redirect status is handed back unchanged, never followed.
  long max_redirects = 10;
  // A larger answer fails while it arrives, instead of exhausting memory.
  std::size_t max_body_bytes = std::size_t{256} * 1024 * 1024;
  // PEM certificates trusted in place of the system's roots (a test build's loopback fakes).
  std::optional<std::string> root_pem_override;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"; see HttpClient::send for what is refused
  std::optional<std::string> body;   // sent as is
};

// When a request must be done at the latest, however much of the settings' total time-out is
// left: a caller that sends several requests for one purpose (following redirects itself) gives
// them all one deadline. A request whose deadline has passed is not sent.
using HttpDeadline = std::optional<std::chrono::steady_clock::time_point>;

struct HttpResponse {
  std::uint16_t status = 0;
  std::string body;
  // False only from send_keeping_status: the status and headers arrived, the body did not come
  // whole (cut off, time-out, larger than the limit); `body` then holds what did come.
  bool body_complete = true;
  // With body_complete false: the body was cut off because it grew past max_body_bytes (or
  // announced a larger length), not because the transfer broke.
  bool body_too_large = false;
  std::vector<std::pair<std::string, std::string>> headers;  // of the last answer, names lower-cased
  std::string effective_url;                                 // after redirects

  // The first header of that (lower-case) name.
  std::optional<std::string> header(std::string_view lower_name) const;
};

class HttpClient {
 public:
  // Fails (with libcurl's reason) when this libcurl cannot do what the settings ask, e.g. has
  // no TLS.
  static lcu::Result<HttpClient, std::string> build(HttpClientSettings settings);

  const HttpClientSettings& settings() const { return *settings_; }

  // Sends one request and reads the whole answer. Any status is an answer; the error is the
  // transport's text (no connection, time-out, TLS, a non-https address, a body too large, a
  // header line that is not a valid header). A header is checked before anything is sent: a
  // name must be a token and a value may hold no control byte but tab, so a value can never
  // add a line of its own. The error text never quotes a header.
  lcu::Result<HttpResponse, std::string> send(const HttpRequest& request, HttpDeadline deadline = {}) const;
  // The same, except that an answer whose status line and headers arrived is an answer even
  // when its body then fails (see HttpResponse::body_complete).
  lcu::Result<HttpResponse, std::string> send_keeping_status(const HttpRequest& request,
                                                             HttpDeadline deadline = {}) const;
  lcu::Result<HttpResponse, std::string> get(const std::string& url) const {
    return send(HttpRequest{"GET", url, {}, {}});
  }

 private:
  explicit HttpClient(std::shared_ptr<const HttpClientSettings> settings) : settings_(std::move(settings)) {}
  lcu::Result<HttpResponse, std::string> perform(const HttpRequest& request, HttpDeadline deadline,
                                                 bool keep_status) const;
  std::shared_ptr<const HttpClientSettings> settings_;
};

}  // namespace lt::backend

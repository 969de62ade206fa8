#pragma once
// One request to the outside world over HTTPS, as the website's and the names mirror's client
// and the updater send it. What every such request carries is fixed here: https only, after a
// redirect too; no signals, so that any thread may send; loopback never through a proxy from
// the environment; the peer's certificate and name verified; the body bounded while it arrives.
// What differs (redirects, time-outs, the body's limit, the roots, what is sent) is the caller's
// to say, and each caller turns the outcome into its own texts.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lcu/util/curl_handles.hpp"
#include "lcu/util/result.hpp"

namespace lt::platform {

// What a caller fixes for its requests. The texts are only looked at while a handle is made.
struct OutboundSettings {
  std::string_view user_agent;  // empty: none sent
  // 0: an answer with a redirect status is handed back unchanged, never followed.
  long max_redirects = 0;
  // Connecting, sending and reading the whole answer; 0: no limit.
  std::chrono::milliseconds total_timeout{0};
  // Connecting alone; 0: libcurl's own.
  std::chrono::milliseconds connect_timeout{0};
  // 0: none. Otherwise the transfer fails once less than a byte a second has come for this
  // long: a large download may take long, a stalled one may not.
  std::chrono::seconds stall_timeout{0};
  // A larger body fails: refused before any of it is read when the answer announces its length,
  // cut off where it grows past the limit otherwise.
  std::size_t max_body_bytes = 0;
  // Non-empty: PEM certificates trusted in place of the system's roots.
  std::string_view roots_pem;
  // Non-empty: a PEM file read in place of the system's root bundle; the system's folder of
  // roots still counts.
  std::string_view roots_file;
};

// The headers and the body are the caller's, and must stay until the request returns.
struct OutboundRequest {
  std::string url;
  std::string method = "GET";
  std::span<const std::string> headers;  // "Name: value" lines, sent as given
  std::optional<std::string_view> body;  // sent as is
  // Told of each piece of the body once it is kept, on the sending thread, with the length the
  // answer announced (none in chunked transfer coding).
  std::function<void(std::string_view piece, std::optional<std::uint64_t> announced_length)> on_body;
};

// What came back: the whole answer, or what arrived of it before the transfer failed.
struct OutboundAnswer {
  long status = 0;                                           // the last answer's; 0 when none arrived
  std::vector<std::pair<std::string, std::string>> headers;  // the last answer's, names lower-cased
  // The last answer's header block ended, and it was a final answer (not 100 Continue).
  bool headers_complete = false;
  std::string body;
  std::optional<std::uint64_t> announced_length;
  std::string effective_url;  // after redirects
};

enum class OutboundFailure {
  None,
  Setup,     // nothing was sent: libcurl could not make the handle or refused a setting
  TooLarge,  // the body was announced or grew past max_body_bytes
  Transfer,  // no connection, a time-out, TLS, an address that is not https, a broken answer
};

struct OutboundOutcome {
  OutboundAnswer answer;
  OutboundFailure failure = OutboundFailure::None;
  std::string error;  // the reason, for Setup and Transfer: libcurl's own words
};

// A handle with the settings applied, for a request or to learn that libcurl takes them all.
lcu::Result<lcu::curl::EasyPtr, std::string> outbound_handle(const OutboundSettings& settings);

// Sends the request and reads the whole answer; any status is an answer.
OutboundOutcome send_outbound(const OutboundSettings& settings, const OutboundRequest& request);

}  // namespace lt::platform

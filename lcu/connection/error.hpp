#pragma once
// The one error type of the League client library: discovery, the local API client, the player
// identity read, the collection fetch and the raw dump's file writing all fail with it. It
// travels as a typed value and becomes one user-facing text (German or English, as the UI
// language says at that moment) only at a command boundary, through `fmt_lcu_error`.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace lcu {

class LcuError {
 public:
  // Discovery found no usable credentials.
  struct NotRunning {
    friend bool operator==(const NotRunning&, const NotRunning&) = default;
  };
  // An I/O failure. `text` is the error's complete display text; for an operating-system error
  // that is the system's message followed by " (os error N)" and `os_code` holds N.
  struct Io {
    std::optional<int> os_code;
    std::string text;
    friend bool operator==(const Io&, const Io&) = default;
  };
  // The client build's TLS or header setup failed; `text` says what.
  struct Tls {
    std::string text;
    friend bool operator==(const Tls&, const Tls&) = default;
  };
  // The HTTP client's own error text (sending, or reading the body).
  struct Http {
    std::string text;
    // The TLS peer verifier refused the server's certificate (the text alone cannot say so
    // reliably: it is the HTTP client's wording).
    bool peer_refused = false;
    friend bool operator==(const Http&, const Http&) = default;
  };
  // An answer outside 2xx. `body` (the first 500 code points, lossily decoded) is kept for
  // diagnosis; no user-facing text shows it.
  struct Status {
    std::uint16_t status = 0;
    std::string path;
    std::string body;
    friend bool operator==(const Status&, const Status&) = default;
  };
  // A local API path that failed its checks.
  struct InvalidPath {
    std::string path;
    friend bool operator==(const InvalidPath&, const InvalidPath&) = default;
  };
  // A text already in the user's language; shown unchanged.
  struct Message {
    std::string text;
    friend bool operator==(const Message&, const Message&) = default;
  };
  // The JSON reader's (or writer's) own error text.
  struct Json {
    std::string text;
    friend bool operator==(const Json&, const Json&) = default;
  };

  using Variant = std::variant<NotRunning, Io, Tls, Http, Status, InvalidPath, Message, Json>;

  // Implicit from every variant, so `return fail(LcuError::Http{text});` reads naturally.
  template <typename V, typename = std::enable_if_t<std::is_constructible_v<Variant, V&&> &&
                                                    !std::is_same_v<std::decay_t<V>, LcuError>>>
  LcuError(V&& v) : value(std::forward<V>(v)) {}  // NOLINT(google-explicit-constructor)

  // An operating-system error by its errno value: the system's message plus " (os error N)".
  static LcuError from_errno(int code);
  // A `Status` error; the raw body is decoded lossily and cut to its first 500 code points.
  static LcuError status(std::uint16_t status, std::string path, std::string_view raw_body);

  template <typename V>
  bool is() const noexcept {
    return std::holds_alternative<V>(value);
  }
  template <typename V>
  const V* get_if() const noexcept {
    return std::get_if<V>(&value);
  }

  friend bool operator==(const LcuError&, const LcuError&) = default;

  Variant value;
};

// The display text of `error` in the language `ui_language` selects now.
std::string fmt_lcu_error(const LcuError& error);
// Appends the display text to `out` (for callers that build a longer text).
void append_lcu_error(std::string& out, const LcuError& error);
// Writes the display text unpadded (width and fill of the stream do not apply); a failing
// stream keeps its error state for the caller.
std::ostream& operator<<(std::ostream& out, const LcuError& error);

// `text` as a quoted debug string: in double quotes, backslash and double quote escaped, tab,
// CR, LF and NUL as \t \r \n \0, every other unprintable character and every combining mark as
// \u{hex}; invalid UTF-8 shows as U+FFFD.
std::string quote_debug_string(std::string_view text);

}  // namespace lcu

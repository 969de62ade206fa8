#include "lcu/error.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>
#include <ostream>

#include "lcu/ui_language.hpp"

namespace lcu {
namespace {

// Calls `fn(code_point)` for each code point of `text`; an ill-formed sequence reads as U+FFFD.
template <typename Fn>
void for_each_code_point(std::string_view text, Fn&& fn) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (!fn(c < 0 ? UChar32{0xFFFD} : c)) return;
  }
}

void append_utf8(std::string& out, UChar32 c) {
  char buf[U8_MAX_LENGTH];
  std::int32_t n = 0;
  U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(buf), n, c);
  out.append(buf, static_cast<std::size_t>(n));
}

// Printable unless a control, format, surrogate, private-use, unassigned or separator
// character; the plain ASCII space is the one separator that prints as itself.
bool is_printable(UChar32 c) {
  if (c == 0x20) return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

void append_hex_escape(std::string& out, UChar32 c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const int digit = (c >> shift) & 0xF;
    if (digit != 0 || started || shift == 0) {
      out += kHex[digit];
      started = true;
    }
  }
  out += '}';
}

std::string os_error_text(int code) {
  char buf[256];
  // GNU strerror_r returns the message (possibly a static string, not `buf`).
  const char* message = strerror_r(code, buf, sizeof buf);
  std::string text = message != nullptr ? message : "Unknown error";
  text += " (os error ";
  text += std::to_string(code);
  text += ')';
  return text;
}

}  // namespace

LcuError LcuError::from_errno(int code) { return Io{code, os_error_text(code)}; }

LcuError LcuError::status(std::uint16_t status, std::string path, std::string_view raw_body) {
  std::string body;
  std::size_t count = 0;
  for_each_code_point(raw_body, [&](UChar32 c) {
    if (count == 500) return false;
    append_utf8(body, c);
    ++count;
    return true;
  });
  return Status{status, std::move(path), std::move(body)};
}

std::string quote_debug_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for_each_code_point(text, [&](UChar32 c) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        // Marks that extend the previous character would otherwise fuse with the quote or
        // the character before them and hide what was really in the text.
        if (!is_printable(c) || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) {
          append_hex_escape(out, c);
        } else {
          append_utf8(out, c);
        }
    }
    return true;
  });
  out += '"';
  return out;
}

void append_lcu_error(std::string& out, const LcuError& error) {
  const bool de = ui_is_german();
  struct Visitor {
    std::string& out;
    bool de;
    void operator()(const LcuError::NotRunning&) const {
      out += de ? "League Client läuft nicht (kein LeagueClientUx-Prozess, kein gültiges lockfile)"
                : "League client is not running (no LeagueClientUx process, no valid lockfile)";
    }
    void operator()(const LcuError::Io& e) const {
      out += de ? "I/O-Fehler: " : "I/O error: ";
      out += e.text;
    }
    void operator()(const LcuError::Tls& e) const {
      out += de ? "TLS-Setup fehlgeschlagen: " : "TLS setup failed: ";
      out += e.text;
    }
    void operator()(const LcuError::Http& e) const {
      out += de ? "HTTP-Fehler: " : "HTTP error: ";
      out += e.text;
    }
    void operator()(const LcuError::Status& e) const {
      out += de ? "LCU antwortet mit HTTP " : "LCU answered HTTP ";
      out += std::to_string(e.status);
      out += de ? " auf " : " for ";
      out += e.path;
    }
    void operator()(const LcuError::InvalidPath& e) const {
      out += de ? "ungültiger LCU-Pfad " : "invalid LCU path ";
      out += quote_debug_string(e.path);
      out += de ? " (muss mit '/' beginnen, keine Host-Angabe)" : " (must start with '/', no host)";
    }
    void operator()(const LcuError::Message& e) const { out += e.text; }
    void operator()(const LcuError::Json& e) const {
      out += de ? "JSON-Fehler: " : "JSON error: ";
      out += e.text;
    }
  };
  std::visit(Visitor{out, de}, error.value);
}

std::string fmt_lcu_error(const LcuError& error) {
  std::string out;
  append_lcu_error(out, error);
  return out;
}

std::ostream& operator<<(std::ostream& out, const LcuError& error) {
  const std::string text = fmt_lcu_error(error);
  std::ostream::sentry ok(out);
  if (ok && out.rdbuf()->sputn(text.data(), static_cast<std::streamsize>(text.size())) !=
                static_cast<std::streamsize>(text.size())) {
    out.setstate(std::ios_base::badbit);
  }
  return out;
}

}  // namespace lcu

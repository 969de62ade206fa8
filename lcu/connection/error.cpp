/*
 * Builds LcuError values and turns them into display text. Factory functions fill Io and Status.
 * append_lcu_error picks German or English on each call and writes one sentence per variant;
 * fmt_lcu_error and the stream operator wrap it. quote_debug_string renders paths for InvalidPath
 * with escapes, so control and invisible characters show as hex.
 */
#include "lcu/connection/error.hpp"

#include <unicode/uchar.h>

#include <ostream>

#include "lcu/util/os_error.hpp"
#include "lcu/util/ui_language.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu {
namespace {

// Printable unless a control, format, surrogate, private-use, unassigned or separator
// character; the plain ASCII space is the one separator that prints as itself.
bool is_printable(char32_t c) {
  // ICU classes U+0020 as a space separator, so it is let through before the switch would reject
  // it.
  if (c == 0x20) return true;
  switch (u_charType(static_cast<UChar32>(c))) {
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

void append_hex_escape(std::string& out, char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const auto digit = (c >> shift) & 0xF;
    if (digit != 0 || started || shift == 0) {
      out += kHex[digit];
      started = true;
    }
  }
  out += '}';
}

}  // namespace

LcuError LcuError::from_errno(int code) { return Io{code, os_error_text(code)}; }

LcuError LcuError::status(std::uint16_t status, std::string path, std::string_view raw_body) {
  // Truncation counts code points, so a body of 600 'ä' keeps 1000 bytes. Repair then replaces
  // invalid sequences, such as a trailing lone lead byte.
  return Status{status, std::move(path), utf8::repair(utf8::first_code_points(raw_body, 500))};
}

std::string quote_debug_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    const utf8::Step step = utf8::decode_step(text);
    text.remove_prefix(step.length);
    const char32_t c = step.code_point;
    switch (c) {
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\0':
        out += "\\0";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'"':
        out += "\\\"";
        break;
      default:
        // Marks that extend the previous character would otherwise fuse with the quote or
        // the character before them and hide what was really in the text.
        if (!is_printable(c) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND)) {
          append_hex_escape(out, c);
        } else {
          utf8::append(out, c);
        }
    }
  }
  out += '"';
  return out;
}

void append_lcu_error(std::string& out, const LcuError& error) {
  // The language is read once per call, so a single text never mixes languages.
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
    // Message text is already localised and is appended unchanged.
    void operator()(const LcuError::Message& e) const { out += e.text; }
    void operator()(const LcuError::Json& e) const {
      out += de ? "JSON-Fehler: " : "JSON error: ";
      out += e.text;
    }
  };
  // std::visit needs a handler for every alternative, so a new variant will not compile until it
  // has a text here.
  std::visit(Visitor{out, de}, error.value);
}

std::string fmt_lcu_error(const LcuError& error) {
  std::string out;
  append_lcu_error(out, error);
  return out;
}

std::ostream& operator<<(std::ostream& out, const LcuError& error) {
  const std::string text = fmt_lcu_error(error);
  // The sentry performs the stream's prefix checks. Writing straight to rdbuf bypasses the padding
  // that formatted output would apply.
  std::ostream::sentry ok(out);
  if (ok && out.rdbuf()->sputn(text.data(), static_cast<std::streamsize>(text.size())) !=
                static_cast<std::streamsize>(text.size())) {
    // A short write sets badbit, so the caller sees the failure.
    out.setstate(std::ios_base::badbit);
  }
  out.width(0);  // as every formatted output does: a width set for this item ends with it
  return out;
}

}  // namespace lcu

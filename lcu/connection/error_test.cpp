/*
 * Tests the display text of every LcuError variant in both languages and the debug quoting of
 * paths. They also cover truncation and repair of Status bodies, the errno factory, and how the
 * stream operator treats width and fill. ScopedUiLanguage sets the UI language for one scope.
 */
#include "lcu/connection/error.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lcu/util/ui_language.hpp"

namespace lcu {
namespace {

// name becomes the suffix of the test name through the lambda at the end of the instantiation.
struct TextCase {
  const char* name;
  LcuError error;
  std::string german;
  std::string english;
};

class ErrorTextTest : public ::testing::TestWithParam<TextCase> {};

// 0 selects German, while 1, 2 and 255 sample the other values, which must all give English.
TEST_P(ErrorTextTest, GermanAtZeroEnglishForEveryOtherValue) {
  const TextCase& c = GetParam();
  {
    ScopedUiLanguage lang(0);
    EXPECT_EQ(fmt_lcu_error(c.error), c.german);
  }
  for (std::uint8_t value : {1, 2, 255}) {
    ScopedUiLanguage lang(value);
    EXPECT_EQ(fmt_lcu_error(c.error), c.english) << "ui_language " << int(value);
  }
}

// One case per variant, with Status twice: once with a 900-byte body that must never show, and
// once with a short one.
INSTANTIATE_TEST_SUITE_P(
    Variants, ErrorTextTest,
    ::testing::Values(
        TextCase{"NotRunning", LcuError::NotRunning{},
                 "League Client läuft nicht (kein LeagueClientUx-Prozess, kein gültiges lockfile)",
                 "League client is not running (no LeagueClientUx process, no valid lockfile)"},
        TextCase{"Io", LcuError::Io{13, "Permission denied (os error 13)"},
                 "I/O-Fehler: Permission denied (os error 13)", "I/O error: Permission denied (os error 13)"},
        TextCase{"Tls", LcuError::Tls{"bad root"}, "TLS-Setup fehlgeschlagen: bad root", "TLS setup failed: bad root"},
        TextCase{"Http", LcuError::Http{"Couldn't connect to server"}, "HTTP-Fehler: Couldn't connect to server",
                 "HTTP error: Couldn't connect to server"},
        // The body never shows, however long; the status is the bare number.
        TextCase{"Status", LcuError::Status{404, "/lol-summoner/v1/current-summoner", std::string(900, 'x')},
                 "LCU antwortet mit HTTP 404 auf /lol-summoner/v1/current-summoner",
                 "LCU answered HTTP 404 for /lol-summoner/v1/current-summoner"},
        TextCase{"StatusServiceUnavailable", LcuError::Status{503, "/x", "Service Unavailable"},
                 "LCU antwortet mit HTTP 503 auf /x", "LCU answered HTTP 503 for /x"},
        TextCase{"InvalidPath", LcuError::InvalidPath{"http://evil\\\"x"},
                 "ungültiger LCU-Pfad \"http://evil\\\\\\\"x\" (muss mit '/' beginnen, keine "
                 "Host-Angabe)",
                 "invalid LCU path \"http://evil\\\\\\\"x\" (must start with '/', no host)"},
        TextCase{"Message", LcuError::Message{"Kein Riot-ID: \"x\""}, "Kein Riot-ID: \"x\"", "Kein Riot-ID: \"x\""},
        TextCase{"Json", LcuError::Json{"parse error at byte 3"}, "JSON-Fehler: parse error at byte 3",
                 "JSON error: parse error at byte 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected strings are C++ literals, so each backslash in the output appears doubled here.
TEST(QuoteDebugString, EscapesAsTheDebugFormDoes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"/plain/path?x=1&y='z'", "\"/plain/path?x=1&y='z'\""},
      {"a\\b", "\"a\\\\b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {std::string("t\tr\rn\n0\0", 8), "\"t\\tr\\rn\\n0\\0\""},
      {"\x1b[0m\x7f", "\"\\u{1b}[0m\\u{7f}\""},
      // Non-ASCII letters and symbols print as they are.
      {"/grüße/日本/€", "\"/grüße/日本/€\""},
      // A combining mark, a no-break space, a zero-width space, a line separator, a private-use
      // character and a C1 control are escaped.
      {"e\xcc\x81", "\"e\\u{301}\""},
      {"a\xc2\xa0"
       "b",
       "\"a\\u{a0}b\""},
      {"\xe2\x80\x8b\xe2\x80\xa8\xee\x80\x80\xc2\x85", "\"\\u{200b}\\u{2028}\\u{e000}\\u{85}\""},
      // An unassigned plane-16 code point uses all six hex digits.
      {"\xf4\x8f\xbf\xbf", "\"\\u{10ffff}\""},
      // Invalid UTF-8 reads as the replacement character, which prints.
      {"a\xff"
       "b",
       "\"a\xef\xbf\xbd"
       "b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quote_debug_string(c.in), c.out) << c.in;
}

// 600 two-byte letters cut to 500 leaves 1000 bytes. "ok\xc3" ends in a lead byte with no
// continuation, which becomes U+FFFD.
TEST(LcuErrorStatus, KeepsTheFirst500CodePointsLossily) {
  std::string body;
  for (int i = 0; i < 600; ++i) body += "ä";
  const LcuError long_body = LcuError::status(500, "/p", body);
  const auto* status = long_body.get_if<LcuError::Status>();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->body.size(), 1000u);  // 500 two-byte letters
  EXPECT_EQ(status->path, "/p");

  const LcuError broken_body = LcuError::status(500, "/p", "ok\xc3");
  const auto* broken = broken_body.get_if<LcuError::Status>();
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->body, "ok\xef\xbf\xbd");
}

// The expected text assumes the C library's English message for ENOENT (2).
TEST(LcuErrorFromErrno, CarriesTheSystemMessageAndCode) {
  const LcuError e = LcuError::from_errno(ENOENT);
  const auto* io = e.get_if<LcuError::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->os_code, ENOENT);
  EXPECT_EQ(io->text, "No such file or directory (os error 2)");
}

// Width 200 and fill '*' are set before the error is written; "!" following directly shows the
// width was reset too.
TEST(LcuErrorStream, IgnoresWidthAndFill) {
  ScopedUiLanguage lang(1);
  std::ostringstream out;
  out.width(200);
  out.fill('*');
  out << LcuError(LcuError::Http{"x"}) << "!";
  // The width neither pads the text nor stays behind to pad what follows it.
  EXPECT_EQ(out.str(), "HTTP error: x!");
}

// The test reads the shared global directly, so it passes only if no earlier test left a different
// value set.
TEST(UiLanguage, StartsGerman) { EXPECT_EQ(ui_language.load(), 0); }

}  // namespace
}  // namespace lcu

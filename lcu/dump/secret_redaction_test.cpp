// The client's password out of the texts of a dump: plain, and in base64 as the Basic value
// carries it or alone, wherever it stands in a text, a string value or an object key; each form
// also percent-encoded and JSON-escaped, character by character in any mix.
#include "lcu/dump/secret_redaction.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lcu/connection/client.hpp"

namespace lcu::dump {
namespace {

// Its base64 forms hold "+" and "/" (or "-" and "_") and padding.
const std::string kPassword = "s3cr3t~?>pw0rd";
const std::string kRedacted(kRedactedPassword);

TEST(SecretRedactor, EveryFormOfThePasswordIsReplacedWhereverItStands) {
  const SecretRedactor secrets(kPassword);
  struct Case {
    std::string text;
    std::string redacted;
  };
  const std::vector<Case> cases = {
      {kPassword, kRedacted},
      {lcu_authorization_value(kPassword), "Basic " + kRedacted},
      {"Authorization: Basic cmlvdDpzM2NyM3R+Pz5wdzByZA==\r\n", "Authorization: Basic " + kRedacted + "\r\n"},
      {"basic=cmlvdDpzM2NyM3R+Pz5wdzByZA&x", "basic=" + kRedacted + "&x"},  // unpadded
      {"u=cmlvdDpzM2NyM3R-Pz5wdzByZA==", "u=" + kRedacted},                 // URL-safe alphabet
      {"czNjcjN0fj8+cHcwcmQ=", kRedacted},                                  // the password alone
      {"czNjcjN0fj8-cHcwcmQ;", kRedacted + ";"},
      {"--remoting-auth-token=" + kPassword + " --app-port=1", "--remoting-auth-token=" + kRedacted + " --app-port=1"},
      {"riot:" + kPassword + "@127.0.0.1 and again " + kPassword,
       "riot:" + kRedacted + "@127.0.0.1 and again " + kRedacted},
      {"s3cr3t~?>pw0r", "s3cr3t~?>pw0r"},  // not the whole password
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(secrets.redact(text), c.text != c.redacted) << c.text;
    EXPECT_EQ(text, c.redacted) << c.text;
    EXPECT_EQ(secrets.redacted(c.text), c.redacted) << c.text;
  }
}

// Every character of `text` percent-encoded, hex digits in upper case.
std::string percent_all(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out += {'%', kHex[b >> 4], kHex[b & 0xF]};
  }
  return out;
}

// Every character of an ASCII `text` as a JSON "\u" escape, hex digits in lower case.
std::string json_escape_all(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out += {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
  }
  return out;
}

TEST(SecretRedactor, EachFormIsFoundPercentEncodedAndJsonEscapedInAnyMix) {
  const SecretRedactor secrets(kPassword);
  struct Case {
    std::string text;
    std::string redacted;
  };
  const std::vector<Case> cases = {
      // Percent-encoded as a URL encoder leaves it, hex digits in either case, or every byte.
      {"/x?token=s3cr3t~%3F%3Epw0rd&y=1", "/x?token=" + kRedacted + "&y=1"},
      {"s3cr3t%7e%3f%3epw0rd", kRedacted},
      {"a " + percent_all(kPassword) + " b", "a " + kRedacted + " b"},
      // A base64 form in a query string, its "+" and "=" encoded.
      {"auth=Basic%20cmlvdDpzM2NyM3R%2BPz5wdzByZA%3D%3D", "auth=Basic%20" + kRedacted},
      {"p=czNjcjN0fj8%2bcHcwcmQ%3d", "p=" + kRedacted},
      // JSON escapes in a text written as it came, either case, some characters or all.
      {R"({"launch":"--remoting-auth-token=s3cr3t~?\u003epw0rd"})",
       R"({"launch":"--remoting-auth-token=)" + kRedacted + R"("})"},
      {R"("s3cr3t\u007E\u003F\u003Epw0rd")", "\"" + kRedacted + "\""},
      {"[\"" + json_escape_all(kPassword) + "\"]", "[\"" + kRedacted + "\"]"},
      {R"("Basic cmlvdDpzM2NyM3R\u002bPz5wdzByZA\u003d\u003d")", "\"Basic " + kRedacted + "\""},
      // Both encodings in one run.
      {R"(s3cr3t%7E\u003f%3Epw0rd)", kRedacted},
      // Near misses stay as they are.
      {"s3cr3t~%3Gpw0rd", "s3cr3t~%3Gpw0rd"},
      {"s3cr3t~%3F%3pw0rd", "s3cr3t~%3F%3pw0rd"},
      {R"(s3cr3t~\u003\u003epw0rd)", R"(s3cr3t~\u003\u003epw0rd)"},
      {R"(s3cr3t~?\U003epw0rd)", R"(s3cr3t~?\U003epw0rd)"},
      {"s3cr3t~%3F%3Epw0r", "s3cr3t~%3F%3Epw0r"},
      {"100% \\ not a secret", "100% \\ not a secret"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(secrets.redact(text), c.text != c.redacted) << c.text;
    EXPECT_EQ(text, c.redacted) << c.text;
  }
}

TEST(SecretRedactor, CharactersBeyondAsciiAndThoseWithShortJsonEscapes) {
  // A quote, a backslash, a slash, a two-byte and a four-byte character.
  const std::string password = "p\"w\\/\xC3\xA9\xF0\x9F\x98\x80";
  const SecretRedactor secrets(password);
  const std::vector<std::string> written = {
      password,
      R"(p\"w\\\/\u00e9\uD83D\uDE00)",
      R"(p\u0022w\u005c\u002F\u00E9\ud83d\ude00)",
      "p\\\"w\\\\/\xC3\xA9\\uD83D\\uDE00",
      "p%22w%5C%2F%C3%A9%F0%9F%98%80",
      "p%22w%5c/%c3%a9\xF0\x9F\x98\x80",
  };
  for (const auto& text : written) {
    EXPECT_EQ(secrets.redacted("[" + text + "]"), "[" + kRedacted + "]") << text;
  }
  // Half a surrogate pair, or one byte of a character percent-encoded and the other not, is not
  // the character.
  for (const std::string& text :
       {std::string(R"(p\"w\\/\u00e9\uD83D)"), std::string("p%22w%5C%2F%C3\xA9\xF0\x9F\x98\x80")}) {
    EXPECT_EQ(secrets.redacted(text), text);
  }
}

TEST(SecretRedactor, StringsAndKeysOfAValue) {
  const SecretRedactor secrets(kPassword);
  nlohmann::json value = {{"authorization", lcu_authorization_value(kPassword)},
                          {kPassword, {{"args", {"--remoting-auth-token=" + kPassword, 8, nullptr}}}},
                          {"plain", "nothing secret"}};
  secrets.redact_strings(value);
  EXPECT_EQ(value, (nlohmann::json{{"authorization", "Basic " + kRedacted},
                                   {kRedacted, {{"args", {"--remoting-auth-token=" + kRedacted, 8, nullptr}}}},
                                   {"plain", "nothing secret"}}));
}

TEST(SecretRedactor, AnEmptyPasswordReplacesNothing) {
  const SecretRedactor secrets("");
  std::string text = "Basic cmlvdDo=";
  EXPECT_FALSE(secrets.redact(text));
  EXPECT_EQ(text, "Basic cmlvdDo=");
}

}  // namespace
}  // namespace lcu::dump

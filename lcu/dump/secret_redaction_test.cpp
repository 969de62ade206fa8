// The client's password out of the texts of a dump: plain, and in base64 as the Basic value
// carries it or alone, wherever it stands in a text, a string value or an object key.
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

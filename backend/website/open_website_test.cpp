// open_website against the fake website and an in-memory credential store, with an opener that
// records what it is asked to open.
#include "backend/website/open_website.hpp"

#include <gtest/gtest.h>

#include "backend/website/website_test_env.hpp"
#include "lcu/util/ui_language.hpp"

namespace lt::backend {
namespace {

using nlohmann::json;
using testing::WebsiteEnv;

// The lambda captures this, so an Opened must outlive every call of the opener it hands out; each
// test keeps it alive until run_blocking returns.
struct Opened {
  std::vector<std::string> urls;
  std::optional<std::string> failure;  // the opener fails with this text
  UrlOpener opener() {
    return [this](const std::string& url) -> lcu::Result<void, std::string> {
      urls.push_back(url);
      if (failure) return lcu::fail(*failure);
      return {};
    };
  }
};

// Each case checks both outcomes: a success must open exactly the expected address once, and a
// failure must open nothing.
TEST(OpenWebsite, OpensOnlyAddressesOfTheWebsite) {
  struct Case {
    const char* what;
    WebTarget target;
    std::optional<std::string> profile_path;  // the stored record's; none: not linked
    // Null means the answer has no "url" member; a non-string value such as 5 is sent as it
    // stands.
    std::optional<json> login_url;            // the web-login answer's "url" (BASE for the base address)
    std::string opened_or_error;              // BASE... when opened, else the error text
  };
  const Case cases[] = {
      {"home without a link", WebTarget::Home, std::nullopt, std::nullopt, "BASE"},
      {"home with a link", WebTarget::Home, "/u/x", std::nullopt, "BASE"},
      {"the profile", WebTarget::Profile, "/u/trovador-br1", std::nullopt, "BASE/u/trovador-br1"},
      {"an empty profile path", WebTarget::Profile, "", std::nullopt, "BASE"},
      {"a profile path without its slash", WebTarget::Profile, "u/x", std::nullopt, "Unexpected address"},
      {"a profile path that leaves the host", WebTarget::Profile, ".evil.example/x", std::nullopt,
       "Unexpected address"},
      {"the profile without a link", WebTarget::Profile, std::nullopt, std::nullopt, "No account linked yet"},
      {"the sign-in address", WebTarget::Login, "/u/x", json("BASE/login/once?t=abc"), "BASE/login/once?t=abc"},
      {"the sign-in address is the bare base address", WebTarget::Login, "/u/x", json("BASE"),
       "Website error 0 (unknown)"},
      {"the sign-in address on another host", WebTarget::Login, "/u/x", json("https://evil.example/login"),
       "Website error 0 (unknown)"},
      {"the sign-in address continuing the host name", WebTarget::Login, "/u/x", json("BASE.evil.example/x"),
       "Website error 0 (unknown)"},
      {"no sign-in address", WebTarget::Login, "/u/x", json(nullptr), "Website error 0 (unknown)"},
      {"the sign-in address not text", WebTarget::Login, "/u/x", json(5), "Website error 0 (unknown)"},
      {"sign-in without a link", WebTarget::Login, std::nullopt, json("BASE/login"), "No account linked yet."},
  };
  // Fixed English UI so the expected error texts match; the later test switches to German.
  lcu::ScopedUiLanguage en(lcu::kUiEnglish);
  for (const Case& c : cases) {
    WebsiteEnv env;
    const std::string base = env.website.base_url();
    // Only a leading "BASE" is replaced, so "BASE.evil.example/x" becomes the fake's address
    // followed by ".evil.example/x".
    auto based = [&](std::string text) {
      if (text.starts_with("BASE")) text.replace(0, 4, base);
      return text;
    };
    // No profile_path means no record is stored, so the device is not linked.
    if (c.profile_path) {
      Stored record = testing::lasting_record();
      record.profile_path = *c.profile_path;
      env.store_record(record);
    }
    if (c.login_url) {
      json answer = json::object();
      if (!c.login_url->is_null()) answer["url"] = c.login_url->is_string() ? json(based(*c.login_url)) : *c.login_url;
      env.website.answer("POST", "/api/v1/web-login", testsupport::json_reply(200, answer));
    }
    Opened opened;
    auto result = webview::run_blocking(open_website(*env.client, c.target, opened.opener()));
    const std::string expected = based(c.opened_or_error);
    // The expected text tells the two outcomes apart: one that begins with the base address means
    // opened, anything else is an error message.
    if (expected.starts_with(base)) {
      ASSERT_TRUE(result) << c.what << ": " << result.error();
      EXPECT_EQ(opened.urls, std::vector<std::string>{expected}) << c.what;
    } else {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error(), expected) << c.what;
      EXPECT_TRUE(opened.urls.empty()) << c.what;
    }
  }
}

// The first web-login gets 401. The refresh supplies access-2, and the retried web-login must
// carry it. The first request's body is the empty object "{}".
TEST(OpenWebsite, TheSignInAskesTheWebsiteWithTheTokenAndOnceMoreAfterA401) {
  WebsiteEnv env;
  env.store_record(testing::lasting_record());
  env.website.answer_in_turn("POST", "/api/v1/web-login",
                             {testsupport::error_reply(401, "expired"),
                              testsupport::json_reply(200, {{"url", env.website.base_url() + "/login/once"}})});
  env.website.answer("POST", "/api/v1/token/refresh",
                     testsupport::json_reply(200, {{"accessToken", "access-2"},
                                                   {"accessExpiresAt", testing::in_seconds(3600)},
                                                   {"refreshToken", "refresh-2"},
                                                   {"refreshExpiresAt", testing::in_seconds(86400)}}));
  Opened opened;
  // The Opened object is reused below with no failure set; the later cases fail before the opener
  // is called.
  ASSERT_TRUE(webview::run_blocking(open_website(*env.client, WebTarget::Login, opened.opener())));
  const auto logins = env.website.requests_to("/api/v1/web-login");
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[0].body, "{}");
  EXPECT_EQ(logins[0].header("authorization"), "Bearer access-1");
  EXPECT_EQ(logins[1].header("authorization"), "Bearer access-2");
  EXPECT_EQ(opened.urls, std::vector<std::string>{env.website.base_url() + "/login/once"});

  // The website unreachable, and a refused refresh (the record then goes).
  lcu::ScopedUiLanguage de(lcu::kUiGerman);
  WebsiteEnv down;
  down.store_record(testing::lasting_record());
  down.website.answer("POST", "/api/v1/web-login", testsupport::dropped_reply());
  // A dropped connection is reported as the website being unreachable, and the record stays.
  EXPECT_EQ(webview::run_blocking(open_website(*down.client, WebTarget::Login, opened.opener())).error(),
            "Die Website ist nicht erreichbar. Internetverbindung prüfen.");
  WebsiteEnv ended;
  ended.store_record(testing::lasting_record());
  ended.website.answer("POST", "/api/v1/web-login", testsupport::error_reply(401, "expired"));
  ended.website.answer("POST", "/api/v1/token/refresh", testsupport::error_reply(401, "revoked"));
  EXPECT_EQ(webview::run_blocking(open_website(*ended.client, WebTarget::Login, opened.opener())).error(),
            "Die Verknüpfung ist abgelaufen oder wurde gesperrt. Bitte neu verknüpfen.");
  // After the refused refresh the record is deleted, so the following Profile request reads as not
  // linked.
  EXPECT_EQ(ended.stored_text(), std::nullopt);
  EXPECT_EQ(webview::run_blocking(open_website(*ended.client, WebTarget::Profile, opened.opener())).error(),
            "Noch kein Account verknüpft");
}

// The secret address appears twice in the opener's message, and both copies must go.
TEST(OpenWebsite, AFailingOpenersTextIsPassedOnWithoutTheAddress) {
  WebsiteEnv env;
  env.store_record(testing::lasting_record());
  const std::string secret_url = env.website.base_url() + "/login/once?t=one-time-secret";
  env.website.answer("POST", "/api/v1/web-login", testsupport::json_reply(200, {{"url", secret_url}}));
  Opened opened;
  opened.failure = "could not open " + secret_url + ": no handler for " + secret_url;
  auto result = webview::run_blocking(open_website(*env.client, WebTarget::Login, opened.opener()));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "could not open : no handler for ");
  EXPECT_EQ(result.error().find("one-time-secret"), std::string::npos);
}

}  // namespace
}  // namespace lt::backend

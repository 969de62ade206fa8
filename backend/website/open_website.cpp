/*
 * Resolves a WebTarget to an address and hands it to the caller's UrlOpener. Home and Profile read
 * the offline account link, so they need no network. Login asks the website for a one-time sign-in
 * address through with_access_token. Every address is checked against client.base_url before it is
 * opened, and a failing opener's message has the address removed from it.
 */
#include "backend/website/open_website.hpp"

#include "backend/website/access_token.hpp"
#include "backend/website/account_status.hpp"
#include "backend/website/website_answer.hpp"
#include "lcu/util/ui_language.hpp"

namespace lt::backend {

namespace {

bool continues_with_slash(std::string_view url, std::string_view base) {
  return url.size() > base.size() && url.starts_with(base) && url[base.size()] == '/';
}

// `text` with every occurrence of `url` taken out.
std::string without_address(std::string text, std::string_view url) {
  // An empty url is found at every position, and erasing zero characters would never advance the
  // loop.
  if (url.empty()) return text;
  // The search resumes at the erasure point, so an occurrence formed where the two sides of the
  // gap meet is also removed.
  for (std::size_t at = text.find(url); at != std::string::npos; at = text.find(url, at)) text.erase(at, url.size());
  return text;
}

}  // namespace

webview::Task<lcu::Result<void, std::string>> open_website(WebsiteClient& client, WebTarget target, UrlOpener opener) {
  std::string url;
  switch (target) {
    case WebTarget::Home:
      url = (co_await read_account_link(client, false)).website;
      break;
    case WebTarget::Profile: {
      const AccountLink link = co_await read_account_link(client, false);
      // profile_url is empty only when no record is stored; an empty stored path still yields the
      // bare base address, which the check below accepts.
      if (!link.profile_url)
        co_return lcu::fail(std::string(lcu::pick_text("Noch kein Account verknüpft", "No account linked yet")));
      url = *link.profile_url;
      break;
    }
    case WebTarget::Login: {
      auto answer = co_await with_access_token(client, [&client](const std::string& token) {
        return post_json(client, kWebLoginPath, nlohmann::json::object(), token);
      });
      if (!answer) co_return lcu::fail(website_error_message(answer.error()));
      auto sign_in = string_member(*answer, "url");
      // Stricter than the final check: the bare base address is refused here too, and it and any
      // other bad answer get the "unknown" message.
      if (!sign_in || !continues_with_slash(*sign_in, client.base_url))
        co_return lcu::fail(website_error_message(new_website_error(kUnknownCode)));
      url = std::move(*sign_in);
      break;
    }
  }
  // Catches stored profile paths that do not begin with "/", such as "u/x" or ".evil.example/x".
  if (url != client.base_url && !continues_with_slash(url, client.base_url))
    co_return lcu::fail(std::string(lcu::pick_text("Unerwartete Adresse", "Unexpected address")));
  auto opened = opener(url);
  // A sign-in address carries a one-time secret, so every copy of it is cut from the opener's
  // message.
  if (!opened) co_return lcu::fail(without_address(std::move(opened.error()), url));
  co_return lcu::Result<void, std::string>{};
}

}  // namespace lt::backend

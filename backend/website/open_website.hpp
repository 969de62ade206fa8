#pragma once
// The body of `open_website`: the website's home page, the linked profile or a one-time sign-in
// address, handed to the system's URL opener; never an address outside the website.
#include <functional>
#include <string>

#include "backend/app_types.hpp"
#include "backend/website/website_client.hpp"
#include "lcu/util/result.hpp"
#include "platform/tasks/task.hpp"

namespace lt::backend {

// Opens an address in the default browser (AppHandle::open_url in the program).
using UrlOpener = std::function<lcu::Result<void, std::string>(const std::string& url)>;

// Home: the base address. Profile: the stored profile address ("No account linked yet" without
// a record). Login: the "url" of "/api/v1/web-login" (through with_access_token), which must
// continue the base address with "/" (else the generic text of "unknown"). Any address that is
// not the base address or does not continue it with "/" is "Unexpected address". A failing
// opener's text is passed on with the address taken out of it: a sign-in address is a secret.
webview::Task<lcu::Result<void, std::string>> open_website(WebsiteClient& client, WebTarget target, UrlOpener opener);

}  // namespace lt::backend

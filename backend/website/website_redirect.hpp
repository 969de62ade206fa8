#pragma once
// The website client follows redirects itself, and only within the website's own origin:
// libcurl would resend a POST body (a refresh token, a link secret, a snapshot) to any host on
// a 307 or 308, so its own redirect following stays off.
#include <optional>
#include <string>
#include <string_view>

#include "backend/http_client.hpp"

namespace lt::backend {

// At most this many redirects are followed for one request.
inline constexpr int kMaxWebsiteRedirects = 10;

// 301, 302, 303, 307 and 308.
bool is_followed_redirect(std::uint16_t status);

// `location` resolved against `current_url`, when the result has the scheme, host and port of
// `base_url` (the host compared without regard to case, a missing port as the scheme's
// default); nothing for another origin or an address that does not parse.
std::optional<std::string> same_origin_target(std::string_view base_url, std::string_view current_url,
                                              std::string_view location);

// The request that follows a redirect of `status` to `target`: 307 and 308 repeat the method
// and body; 301 and 302 turn a POST, and 303 anything but HEAD, into a GET without body and
// without the headers that described the body. Other headers stay (same origin).
HttpRequest redirected_request(HttpRequest request, std::uint16_t status, std::string target);

}  // namespace lt::backend

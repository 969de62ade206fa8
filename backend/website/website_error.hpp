#pragma once
// The error of every website operation, and the one line of text the page is shown for it.
//
// A code is either the server's (from an answer outside 2xx) or one of the client-side codes
// below, which carry status 0 and no findings. Only the command boundary turns an error into
// text, in the UI language of that moment.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lt::backend {

struct WebsiteError {
  std::string code;
  std::vector<std::string> findings;  // the "rule" texts of the server's findings, in its order
  std::uint16_t status = 0;           // the failed answer's HTTP status; 0 for client-side codes

  friend bool operator==(const WebsiteError&, const WebsiteError&) = default;
};

// Client-side codes.
inline constexpr std::string_view kNetworkCode = "network";       // nothing sent, or no answer
inline constexpr std::string_view kKeyringCode = "keyring";       // the record cannot be written
inline constexpr std::string_view kNotLinkedCode = "not_linked";  // no stored credentials
inline constexpr std::string_view kRelinkCode = "relink";         // the link ended; record deleted
inline constexpr std::string_view kNoPendingCode = "no_pending";  // no link in progress
inline constexpr std::string_view kUnknownCode = "unknown";       // an answer lacks what is needed
// An answer larger than any the website sends (kMaxWebsiteAnswerBytes); cut off while it came.
inline constexpr std::string_view kAnswerTooLargeCode = "answer_too_large";
// A token, link secret or credential record larger than any real one (see access_token.hpp);
// refused before anything is stored.
inline constexpr std::string_view kCredentialsTooLargeCode = "credentials_too_large";

// `code`, no findings, status 0.
WebsiteError new_website_error(std::string_view code);

// The text for the page, German when the UI language is 0, else English: the fixed text of a
// known code (compared byte for byte), the rejected snapshot's findings for
// "plausibility_failed", the whole code for one beginning with "schema:", and otherwise the
// generic text naming status and code.
std::string website_error_message(const WebsiteError& error);

}  // namespace lt::backend

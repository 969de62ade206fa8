#pragma once
// The text a command's answer travels back to the page in: one JSON envelope, which the injected
// bridge script takes apart. {"ok":true,"value":...} or {"ok":false,"error":"..."}, in ASCII.
// A large answer names its digest before its value, {"ok":true,"digest":"<16 hex>","value":...}:
// the bridge hands the page the value it already holds for the same text instead of parsing
// megabytes into a second copy (a sync that finds the collection unchanged).
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/webview/invoke.hpp"

namespace lt::webview {

// Answers from this size on carry a digest; parsing a smaller one costs next to nothing.
inline constexpr std::size_t kDigestFrom = 64 * 1024;

std::string reply_envelope(const Answer& answer);

// The digest of an answer's text, 16 lowercase hex digits: keyed afresh in every run of the
// program, so no answer can be made to share another's digest.
std::string answer_digest(std::string_view text);

}  // namespace lt::webview

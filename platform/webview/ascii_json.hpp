#pragma once
// JSON text in ASCII alone. Answers reach the page as one JavaScript string: WebKit keeps a
// string with any character beyond ASCII in two bytes a character, on both sides of the
// bridge, and transcodes it on the way; an ASCII string stays one byte a character. A
// collection's answer (megabytes, with accented names) so takes half the memory and less time.
#include <string>
#include <string_view>

namespace lt::webview {

// Appends `json` (JSON text in UTF-8) to `out` with every character beyond ASCII written as a
// \uXXXX escape (a surrogate pair beyond U+FFFF). Valid JSON holds such characters only inside
// strings, so the text parses to the same value. An ill-formed byte sequence becomes U+FFFD.
// It reserves nothing: a caller that reserves ascii_json_size(json) first writes it without a move.
void append_ascii_json(std::string& out, std::string_view json);

// The length append_ascii_json adds for `json`: a caller that writes more around it reserves the
// whole at once, since growing a string of megabytes copies it into fresh memory.
std::size_t ascii_json_size(std::string_view json);

}  // namespace lt::webview

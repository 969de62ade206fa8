#pragma once
// The League client's own credentials never reach a dump file. Some answers echo the request's
// "Authorization" value or the password itself (error pages, debug endpoints, stored launch
// arguments); a dump is made to be shared, and with the password anyone on the machine could
// drive the client's local API while it runs. So every occurrence of the password, plain or in
// base64 (the Basic value's "riot:" + password, or the password alone, with or without padding,
// standard or URL-safe alphabet), is replaced by "<redacted-password>" in every text a dump
// writes, whether or not the dump is anonymized.
//
// Each of those forms is also found where the client's own encoders put it: in a URL, each
// character may stand percent-encoded ("%3F" or "%3f" for "?", every byte of a character beyond
// ASCII), and in JSON text that is written as it came (a body too deep or too large to be read
// as JSON), each character may stand as a JSON escape ("\u003e" in either case of hex digits,
// a surrogate pair beyond U+FFFF, or "\/", "\\", "\"" and the other short escapes). Any mix of
// plain and encoded characters counts; the whole run, however it is encoded, becomes
// "<redacted-password>".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/json/packed_value.hpp"

namespace lcu::dump {

// What every occurrence of the password becomes.
inline constexpr std::string_view kRedactedPassword = "<redacted-password>";

class SecretRedactor {
 public:
  // Nothing is replaced for an empty password.
  explicit SecretRedactor(std::string_view password);

  // Every occurrence of each form of the password replaced, longest forms first, each form in
  // the text the longer ones left; false (and the text untouched, nothing copied) when none
  // occurs.
  bool redact(std::string& text) const;
  std::string redacted(std::string_view text) const;
  // The text with every form replaced, or nothing (and nothing copied) when none occurs.
  std::optional<std::string> redacted_if_any(std::string_view text) const;

  // Every string and every object key of `value`. (When two keys of one object come out equal,
  // the member of the later original key stays.)
  void redact_strings(nlohmann::json& value) const;
  void redact_strings(json::PackedJson& value) const;

  // The forms searched for, longest first, as plain text.
  const std::vector<std::string>& forms() const { return forms_; }
  bool empty() const { return forms_.empty(); }

 private:
  // One character of a form and the ways it may be written.
  struct Unit {
    std::string bytes;       // as it stands in the form
    std::u16string escaped;  // its UTF-16 code units, for "\uXXXX"; empty for a byte that is no UTF-8
    char short_escape = 0;   // the letter of its two-character JSON escape, if it has one
  };
  using Pattern = std::vector<Unit>;

  // The length of the longest encoded occurrence of `pattern` at `at`, or 0.
  static std::size_t match_at(const Pattern& pattern, std::string_view text, std::size_t at);
  // `text` with every occurrence of one form replaced into `out`; false (and `out` untouched)
  // when none occurs.
  // `encoded`: the text holds a "%" or a backslash, so characters may stand encoded.
  bool redact_form(std::size_t form, std::string_view text, bool encoded, std::string& out) const;
  void redact_packed(json::PackedJson& document, json::PackedJson::Node& slot) const;

  std::vector<std::string> forms_;
  std::vector<Pattern> patterns_;  // one per form
  std::size_t shortest_ = 0;       // the fewest characters of a form: no shorter text holds one
};

}  // namespace lcu::dump

#pragma once
// The League client's own credentials never reach a dump file. Some answers echo the request's
// "Authorization" value or the password itself (error pages, debug endpoints, stored launch
// arguments); a dump is made to be shared, and with the password anyone on the machine could
// drive the client's local API while it runs. So every occurrence of the password, plain or in
// base64 (the Basic value's "riot:" + password, or the password alone, with or without padding,
// standard or URL-safe alphabet), is replaced by "<redacted-password>" in every text a dump
// writes, whether or not the dump is anonymized.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lcu::dump {

// What every occurrence of the password becomes.
inline constexpr std::string_view kRedactedPassword = "<redacted-password>";

class SecretRedactor {
 public:
  // Nothing is replaced for an empty password.
  explicit SecretRedactor(std::string_view password);

  // Every occurrence of each form of the password replaced, longest forms first; false (and the
  // text untouched, nothing copied) when none occurs.
  bool redact(std::string& text) const;
  std::string redacted(std::string_view text) const;

  // Every string and every object key of `value`. (When two keys of one object come out equal,
  // the member of the later original key stays.)
  void redact_strings(nlohmann::json& value) const;

  // The forms searched for, longest first.
  const std::vector<std::string>& forms() const { return forms_; }

 private:
  std::vector<std::string> forms_;
};

}  // namespace lcu::dump

#pragma once
// JSON Web Tokens never reach a dump file. The League client's answers carry access tokens, id
// tokens and signed data as JWTs; a dump is made to be shared, so every token is replaced by
// "<redacted-jwt>" before anything is written, whether or not the dump is anonymized.
//
// Two rules work together:
// - the walk over a JSON body (`redact_jwts`) replaces every string value that is a token as a
//   whole and records what can be learnt from it without its secrets (a `JwtFinding`: where it
//   was, its header, its claims reduced to their shapes but for a few technical ones);
// - every token inside a longer text ("Bearer eyJ...", a text body, a request path, an error
//   text, an object key) is replaced too (`redact_jwt_text`), without a finding.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/json/packed_value.hpp"
#include "lcu/json/record.hpp"

namespace lcu::dump {

// What every token becomes (14 characters).
inline constexpr std::string_view kRedactedJwt = "<redacted-jwt>";

// The claims whose values a finding keeps as they are (exact, case-sensitive names); every
// other claim keeps only its shape.
inline constexpr std::array<std::string_view, 8> KEPT_JWT_CLAIMS = {"iss", "aud", "iat", "exp",
                                                                    "nbf", "typ", "ver", "version"};

// One redacted token whose header and payload decoded.
struct JwtFinding {
  std::string endpoint;               // the id of the entry whose body held it
  std::string json_path;              // "$", "$.accessToken", "$[1].token", ...
  nlohmann::json header;              // the decoded header, complete
  nlohmann::json claims;              // the payload, every member through reduce_claim
  std::uint64_t signature_bytes = 0;  // decoded length of the third part; 0 when it does not decode

  friend bool operator==(const JwtFinding&, const JwtFinding&) = default;
};

// Written as one object: "endpoint", "jsonPath", "header", "claims", "signatureBytes".
constexpr auto json_record(json::For<JwtFinding>) {
  using json::field;
  return json::record<JwtFinding>("JwtFinding", field("endpoint", &JwtFinding::endpoint),
                                  field("json_path", &JwtFinding::json_path), field("header", &JwtFinding::header),
                                  field("claims", &JwtFinding::claims),
                                  field("signature_bytes", &JwtFinding::signature_bytes))
      .camel_case();
}

// A token as a whole: at least "eyJ" at the start, exactly three non-empty parts separated by
// ".", every character an ASCII letter or digit, "-", "_" or "=". Nothing is decoded.
bool is_jwt_shaped(std::string_view text);

// base64url (RFC 4648 section 5) without padding, after every trailing "=" is removed. Nothing
// for any other character, a length that leaves a remainder of 1 when divided by 4, or set bits
// beyond the last decoded byte.
std::optional<std::string> decode_base64url(std::string_view text);

// A value's kind without its content: {"type": "null" | "bool" | "number" | "string"};
// arrays {"elementKeys": keys of the first element when it is an object, else [], "len": count,
// "type": "array"}; objects {"fields": every member's description, "type": "object"}.
nlohmann::json describe_shape(const nlohmann::json& value);

// The value a finding keeps for one claim: unchanged for KEPT_JWT_CLAIMS, else its shape.
nlohmann::json reduce_claim(std::string_view key, const nlohmann::json& value);

// Every token inside `text` replaced. A token here begins wherever "eyJ" does, whatever stands
// before it (letters and digits, an encoded "=" such as "%3D", a dot), and runs over ASCII
// letters, digits, "-", "_", "=" and "."; without the dots that end it (the end of a sentence)
// it must be JWT-shaped. A run that is not holds no token further on. Text without "eyJ" comes
// back unchanged.
std::string redact_jwt_text(std::string_view text);
// The same on the text itself; false, and nothing copied, when it holds no token.
bool redact_jwt_text_in_place(std::string& text);

// The walk over one body, depth first: arrays by index, objects in ascending key order. A string
// that is a token as a whole becomes "<redacted-jwt>" and, when its header and payload (an
// object) decode as JSON, appends a finding for `endpoint` at its path; any other string, and
// every object key, goes through redact_jwt_text. `path` names `value` itself ("$" for a body):
// an array element adds "[i]", an object member "." and the key as it is.
void redact_jwts(nlohmann::json& value, std::string_view endpoint, std::string_view path,
                 std::vector<JwtFinding>& findings);

// The same walk over a compact value, with the same replacements, findings and paths.
void redact_jwts(json::PackedJson& value, std::string_view endpoint, std::string_view path,
                 std::vector<JwtFinding>& findings);

// Every string and object key of `value` through redact_jwt_text; no findings. (When two keys of
// one object come out equal, the member of the later original key stays.)
void redact_jwt_strings(nlohmann::json& value);

}  // namespace lcu::dump

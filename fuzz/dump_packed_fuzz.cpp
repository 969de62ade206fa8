// A dump body's compact value against its nlohmann tree, on arbitrary text: both read it or both
// refuse it with the same error, and after the token walk, the password rule and (when the first
// byte says so) the pseudonyms, both give the same file text or the same serialising error, the
// same shape, the same findings and the same pseudonyms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lcu/dump/anonymizer.hpp"
#include "lcu/dump/jwt_redaction.hpp"
#include "lcu/dump/manifest.hpp"
#include "lcu/dump/secret_redaction.hpp"
#include "lcu/dump/shape_summary.hpp"
#include "lcu/json/reader.hpp"

namespace {

// Short, so that they turn up in the inputs: the password (also "%61b" or "\u0061b"), identifiers
// of both kinds, and the key and value walks meet them.
const lcu::dump::SecretRedactor kSecrets("ab");
const std::vector<std::string> kIds = {"aaaaaa", "bbbbbbb", "7", "42"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool anonymize = (data[0] & 1) != 0;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  auto tree = lcu::json::parse_value(body);
  auto packed = lcu::json::parse_packed(body);
  if (tree.has_value() != packed.has_value()) std::abort();
  if (!tree) {
    if (tree.error() != packed.error()) std::abort();
    return 0;
  }

  lcu::dump::Anonymizer tree_names = lcu::dump::make_anonymizer(kIds, lcu::dump::DumpSalt{});
  lcu::dump::Anonymizer packed_names = lcu::dump::make_anonymizer(kIds, lcu::dump::DumpSalt{});
  std::vector<lcu::dump::JwtFinding> tree_findings;
  std::vector<lcu::dump::JwtFinding> packed_findings;
  lcu::dump::redact_jwts(*tree, "e", "$", tree_findings);
  lcu::dump::redact_jwts(*packed, "e", "$", packed_findings);
  kSecrets.redact_strings(*tree);
  kSecrets.redact_strings(*packed);
  if (anonymize) {
    lcu::dump::anonymize_value(tree_names, *tree);
    lcu::dump::anonymize_value(packed_names, *packed);
  }

  const auto tree_text = lcu::dump::pretty_json_text(*tree);
  const auto refused = lcu::json::ill_formed_text_error(*packed);
  if (tree_text.has_value() == refused.has_value()) std::abort();
  if (tree_text) {
    if (*tree_text != lcu::json::pretty_text(*packed)) std::abort();
  } else if (lcu::fmt_lcu_error(tree_text.error()) != lcu::fmt_lcu_error(lcu::LcuError::Json{*refused})) {
    std::abort();
  }
  if (lcu::dump::summarize_shape(*tree) != lcu::dump::summarize_shape(*packed)) std::abort();
  if (tree_findings != packed_findings) std::abort();
  if (tree_names.number_pseudonyms != packed_names.number_pseudonyms) std::abort();
  if (tree_names.string_pseudonyms != packed_names.string_pseudonyms) std::abort();
  return 0;
}

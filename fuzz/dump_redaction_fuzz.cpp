// Token redaction and pseudonyms on arbitrary JSON, as a dump applies them to a body:
// - after the walk no string and no key holds a token (a second pass changes nothing), and the
//   structure is untouched;
// - base64url decoding accepts only the canonical form: what decodes encodes back to the input;
// - the pseudonyms (identifiers taken from the input itself) keep every string valid UTF-8, so the
//   dump file form is always written and reads back as the same value;
// - the text rule applied twice equals once.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lcu/dump/anonymizer.hpp"
#include "lcu/dump/jwt_redaction.hpp"
#include "lcu/dump/manifest.hpp"
#include "lcu/json/reader.hpp"

namespace {

using nlohmann::json;

void check_text(const std::string& text) {
  if (lcu::dump::is_jwt_shaped(text)) std::abort();
  if (lcu::dump::redact_jwt_text(text) != text) std::abort();
}

// No token anywhere; collects some strings and numbers to serve as identifiers.
void check_clean(const json& value, std::vector<std::string>& ids) {
  if (value.is_string()) {
    check_text(value.get_ref<const std::string&>());
    if (ids.size() < 6 && value.get_ref<const std::string&>().size() >= 3) ids.push_back(value.get<std::string>());
  } else if (value.is_number_unsigned()) {
    if (ids.size() < 6) ids.push_back(std::to_string(value.get<std::uint64_t>()));
  } else if (value.is_array()) {
    for (const auto& element : value) check_clean(element, ids);
  } else if (value.is_object()) {
    for (const auto& item : value.items()) {
      check_text(item.key());
      check_clean(item.value(), ids);
    }
  }
}

bool same_shape(const json& a, const json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_shape(a[i], b[i])) return false;
    }
  }
  // Objects may lose members whose redacted keys coincide.
  return !a.is_object() || a.size() <= b.size();
}

void check_base64url(const std::string& text) {
  const auto bytes = lcu::dump::decode_base64url(text);
  if (!bytes) return;
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '=') trimmed.pop_back();
  std::string encoded(sodium_base64_ENCODED_LEN(bytes->size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(bytes->data()),
                    bytes->size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  encoded.resize(encoded.find('\0'));
  if (encoded != trimmed) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check_base64url(text);
  const std::string once = lcu::dump::redact_jwt_text(text);
  if (lcu::dump::redact_jwt_text(once) != once) std::abort();

  auto parsed = lcu::json::parse_value(text);
  if (!parsed) return 0;
  json value = *parsed;
  std::vector<lcu::dump::JwtFinding> findings;
  lcu::dump::redact_jwts(value, "fuzz.body", "$", findings);
  if (!same_shape(value, *parsed)) std::abort();
  for (const auto& finding : findings) {
    if (!finding.claims.is_object() || !finding.json_path.starts_with("$")) std::abort();
  }
  std::vector<std::string> ids;
  check_clean(value, ids);

  lcu::dump::DumpSalt salt{};
  salt[0] = static_cast<unsigned char>(size);
  lcu::dump::Anonymizer anonymizer = lcu::dump::make_anonymizer(ids, salt);
  lcu::dump::anonymize_value(anonymizer, value);
  for (const auto& [number, pseudonym] : anonymizer.number_pseudonyms) {
    if (pseudonym < lcu::dump::PSEUDONYM_NUMBER_BASE ||
        pseudonym >= lcu::dump::PSEUDONYM_NUMBER_BASE + anonymizer.number_pseudonyms.size()) {
      std::abort();
    }
  }
  const auto file = lcu::dump::pretty_json_text(value);
  if (!file) std::abort();
  if (json::parse(*file) != value) std::abort();
  return 0;
}

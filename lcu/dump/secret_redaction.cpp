#include "lcu/dump/secret_redaction.hpp"

#include <sodium.h>

#include <algorithm>

#include "lcu/dump/object_keys.hpp"

namespace lcu::dump {
namespace {

std::string base64_of(std::string_view bytes, int variant) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  out.resize(out.find('\0'));
  return out;
}

}  // namespace

SecretRedactor::SecretRedactor(std::string_view password) {
  if (password.empty()) return;
  const std::string basic_credentials = "riot:" + std::string(password);
  for (const std::string_view plain : {std::string_view(basic_credentials), password}) {
    for (const int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING,
                              sodium_base64_VARIANT_URLSAFE, sodium_base64_VARIANT_URLSAFE_NO_PADDING}) {
      forms_.push_back(base64_of(plain, variant));
    }
  }
  forms_.emplace_back(password);
  // Longest first, so that a padded form goes whole before its unpadded start is looked for.
  std::stable_sort(forms_.begin(), forms_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  forms_.erase(std::unique(forms_.begin(), forms_.end()), forms_.end());
}

bool SecretRedactor::redact(std::string& text) const {
  bool changed = false;
  for (const std::string& form : forms_) {
    std::size_t at = text.find(form);
    if (at == std::string::npos) continue;
    std::string replaced;
    replaced.reserve(text.size());
    std::size_t from = 0;
    for (; at != std::string::npos; at = text.find(form, from)) {
      replaced.append(text, from, at - from).append(kRedactedPassword);
      from = at + form.size();
    }
    replaced.append(text, from);
    text = std::move(replaced);
    changed = true;
  }
  return changed;
}

std::string SecretRedactor::redacted(std::string_view text) const {
  std::string out(text);
  redact(out);
  return out;
}

void SecretRedactor::redact_strings(nlohmann::json& value) const {
  if (forms_.empty()) return;
  if (value.is_string()) {
    redact(value.get_ref<std::string&>());
  } else if (value.is_array()) {
    for (auto& element : value) redact_strings(element);
  } else if (value.is_object()) {
    rename_object_keys(value, [this](const std::string& key) -> std::optional<std::string> {
      std::string renamed = key;
      if (!redact(renamed)) return std::nullopt;
      return renamed;
    });
    for (auto& member : value) redact_strings(member);
  }
}

}  // namespace lcu::dump

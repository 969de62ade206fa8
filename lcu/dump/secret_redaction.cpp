/*
 * Finds the client password, and the base64 of the password or of "riot:" plus the password, in
 * text and in JSON, and replaces each with kRedactedPassword. The constructor derives every form
 * and a per-character pattern for it once. redacted_if_any runs every form over a text, one after
 * another. The pattern matcher lets each character also appear percent-encoded or as a JSON
 * escape. The JSON overloads walk strings, array elements, object keys and member values of either
 * tree type through that same entry point.
 */
#include "lcu/dump/secret_redaction.hpp"

#include <sodium.h>

#include <algorithm>
#include <utility>

#include "lcu/dump/object_keys.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu::dump {
namespace {

// sodium_base64_ENCODED_LEN counts the terminating NUL, so the buffer is cut at the first NUL. For
// "fake-remoting-token" the padded original variant gives "ZmFrZS1yZW1vdGluZy10b2tlbg==" and the
// unpadded one drops the "==".
std::string base64_of(std::string_view bytes, int variant) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  out.resize(out.find('\0'));
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `digits` hexadecimal digits at `at`, either case, or -1.
long hex_at(std::string_view text, std::size_t at, std::size_t digits) {
  // A run cut short by the end of the text counts as not hex. For example, hex_at("%2F", 1, 2) is
  // 47, while hex_at("%2", 1, 2) is -1.
  if (at + digits > text.size()) return -1;
  long value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = hex_digit(text[at + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

char short_escape_of(char32_t c) {
  switch (c) {
    case U'"':
      return '"';
    case U'\\':
      return '\\';
    case U'/':
      return '/';
    case U'\b':
      return 'b';
    case U'\f':
      return 'f';
    case U'\n':
      return 'n';
    case U'\r':
      return 'r';
    case U'\t':
      return 't';
    default:
      return 0;
  }
}

void add_position(std::vector<std::size_t>& positions, std::size_t position) {
  if (std::find(positions.begin(), positions.end(), position) == positions.end()) positions.push_back(position);
}

}  // namespace

// An empty password leaves forms_ empty, and every redact call then returns the text unchanged.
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
  // std::unique drops only neighbouring equal forms, which the size sort brings close together.
  forms_.erase(std::unique(forms_.begin(), forms_.end()), forms_.end());

  for (const std::string& form : forms_) {
    Pattern& pattern = patterns_.emplace_back();
    std::string_view rest = form;
    while (!rest.empty()) {
      const utf8::Step step = utf8::decode_step(rest);
      if (!step.valid) {
        // A byte that is no UTF-8 can stand only as itself or percent-encoded.
        for (std::size_t i = 0; i < step.length; ++i) pattern.push_back(Unit{std::string(1, rest[i]), {}, 0});
      } else {
        Unit unit{std::string(rest.substr(0, step.length)), {}, short_escape_of(step.code_point)};
        if (step.code_point >= 0x10000) {
          // A character above the BMP needs a surrogate pair. U+1F600 gives above 0xF600, so the
          // pair is 0xD83D and 0xDE00.
          const char32_t above = step.code_point - 0x10000;
          unit.escaped = {static_cast<char16_t>(0xD800 + (above >> 10)),
                          static_cast<char16_t>(0xDC00 + (above & 0x3FF))};
        } else {
          unit.escaped = {static_cast<char16_t>(step.code_point)};
        }
        pattern.push_back(std::move(unit));
      }
      rest.remove_prefix(step.length);
    }
    // shortest_ counts characters, not bytes, because each character takes at least one byte in
    // any spelling. redacted_if_any uses it to skip texts too short for any form.
    shortest_ = shortest_ == 0 ? pattern.size() : std::min(shortest_, pattern.size());
  }
}

std::size_t SecretRedactor::match_at(const Pattern& pattern, std::string_view text, std::size_t at) {
  // Where the characters matched so far may end: a character may be written in several ways of
  // different lengths ("%" itself or "%25"), so every way is followed.
  std::vector<std::size_t> ends{at};
  std::vector<std::size_t> next;
  for (const Unit& unit : pattern) {
    next.clear();
    for (const std::size_t position : ends) {
      // Several spellings can reach different ends, so every end is kept, without duplicates, for
      // the next character.
      if (text.substr(position).starts_with(unit.bytes)) add_position(next, position + unit.bytes.size());
      if (position >= text.size()) continue;
      if (text[position] == '%') {
        std::size_t end = position;
        bool whole = true;
        // A multi-byte character only counts as percent-encoded if every one of its bytes is
        // written as %XX. Mixing raw and encoded bytes inside one character does not match.
        for (const char byte : unit.bytes) {
          if (end >= text.size() || text[end] != '%' || hex_at(text, end + 1, 2) != static_cast<unsigned char>(byte)) {
            whole = false;
            break;
          }
          end += 3;
        }
        if (whole) add_position(next, end);
      } else if (text[position] == '\\') {
        if (!unit.escaped.empty()) {
          std::size_t end = position;
          bool whole = true;
          for (const char16_t code_unit : unit.escaped) {
            if (end + 1 >= text.size() || text[end] != '\\' || text[end + 1] != 'u' ||
                hex_at(text, end + 2, 4) != static_cast<long>(code_unit)) {
              whole = false;
              break;
            }
            end += 6;
          }
          if (whole) add_position(next, end);
        }
        // Short escapes cover cases such as "/" written as "\/", two bytes in the text.
        if (unit.short_escape != 0 && position + 1 < text.size() && text[position + 1] == unit.short_escape) {
          add_position(next, position + 2);
        }
      }
    }
    // Once no spelling continues, there is no match here, and 0 tells the caller to move on.
    if (next.empty()) return 0;
    std::swap(ends, next);
  }
  // The farthest end is taken, so the whole encoded run is replaced rather than a shorter prefix
  // of it.
  return *std::max_element(ends.begin(), ends.end()) - at;
}

bool SecretRedactor::redact_form(std::size_t index, std::string_view text, bool encoded, std::string& out) const {
  const std::string& form = forms_[index];
  const Pattern& pattern = patterns_[index];
  // Every character takes a byte at least, however it is written.
  if (text.size() < pattern.size()) return false;
  const auto first = static_cast<unsigned char>(form.front());
  const auto candidate = [&](std::size_t from) {
    // Plain text can hold the form only byte for byte, so std::string_view::find is enough.
    // Otherwise any byte that starts the raw form, a "%" or a backslash is a possible start.
    if (!encoded) return text.find(form, from);
    for (std::size_t i = from; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == first || c == '%' || c == '\\') return i;
    }
    return std::string_view::npos;
  };
  std::string replaced;
  bool changed = false;
  std::size_t copied = 0;  // text before this is in `replaced` already
  // The search resumes after each replacement, so this form never scans its own replacement text.
  for (std::size_t at = candidate(0); at != std::string_view::npos;) {
    const std::size_t length = encoded ? match_at(pattern, text, at) : form.size();
    if (length == 0) {
      at = candidate(at + 1);
      continue;
    }
    if (!changed) replaced.reserve(text.size());
    changed = true;
    // Text between matches is copied once, and each match is replaced by kRedactedPassword.
    replaced.append(text.substr(copied, at - copied)).append(kRedactedPassword);
    copied = at + length;
    at = candidate(copied);
  }
  // On no match, out is left untouched, so callers can keep the original text without copying it.
  if (!changed) return false;
  replaced.append(text.substr(copied));
  out = std::move(replaced);
  return true;
}

std::optional<std::string> SecretRedactor::redacted_if_any(std::string_view text) const {
  std::optional<std::string> current;
  if (forms_.empty() || text.size() < shortest_) return current;
  // Without a "%" or a backslash only the plain forms can occur; a replacement adds neither.
  const bool encoded = text.find_first_of("%\\") != std::string_view::npos;
  for (std::size_t form = 0; form < forms_.size(); ++form) {
    std::string out;
    // Each form runs on the result of the forms before it, longest first, so a padded base64 is
    // replaced before its unpadded prefix could match alone.
    if (redact_form(form, current ? std::string_view(*current) : text, encoded, out)) current = std::move(out);
  }
  return current;
}

bool SecretRedactor::redact(std::string& text) const {
  auto redacted = redacted_if_any(text);
  if (!redacted) return false;
  text = std::move(*redacted);
  return true;
}

std::string SecretRedactor::redacted(std::string_view text) const {
  auto redacted = redacted_if_any(text);
  return redacted ? std::move(*redacted) : std::string(text);
}

void SecretRedactor::redact_strings(nlohmann::json& value) const {
  if (forms_.empty()) return;
  if (value.is_string()) {
    redact(value.get_ref<std::string&>());
  } else if (value.is_array()) {
    for (auto& element : value) redact_strings(element);
  } else if (value.is_object()) {
    // A key is renamed only when it held a form. Returning std::nullopt keeps it as it is.
    rename_object_keys(value, [this](const std::string& key) -> std::optional<std::string> {
      std::string renamed = key;
      if (!redact(renamed)) return std::nullopt;
      return renamed;
    });
    for (auto& member : value) redact_strings(member);
  }
}

void SecretRedactor::redact_strings(json::PackedJson& value) const {
  if (forms_.empty()) return;
  redact_packed(value, value.root());
}

void SecretRedactor::redact_packed(json::PackedJson& document, json::PackedJson::Node& slot) const {
  switch (document.kind(slot)) {
    case json::PackedJson::Kind::String:
      if (auto redacted = redacted_if_any(document.string(slot))) {
        // A password that is no UTF-8 may leave a character cut in two.
        document.note_string(*redacted);
        slot = document.make_string(*redacted);
      }
      break;
    case json::PackedJson::Kind::Array:
      for (auto& element : document.children(slot)) redact_packed(document, element);
      break;
    case json::PackedJson::Kind::Object: {
      document.rename_keys(slot, [this](std::string_view key) { return redacted_if_any(key); });
      const auto members = document.children(slot);
      // Object children alternate key and value, so odd indices are the values. The keys were
      // already handled by rename_keys.
      for (std::size_t i = 1; i < members.size(); i += 2) redact_packed(document, members[i]);
      break;
    }
    default:
      break;
  }
}

}  // namespace lcu::dump

#include "lcu/dump/jwt_redaction.hpp"

#include <sodium.h>

#include <algorithm>
#include <string>
#include <utility>

#include "lcu/dump/object_keys.hpp"
#include "lcu/json/reader.hpp"

namespace lcu::dump {
namespace {

constexpr std::string_view kTokenStart = "eyJ";

bool is_ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool is_part_char(char c) { return is_ascii_alnum(c) || c == '-' || c == '_' || c == '='; }

// The characters of a token inside a text: base64url, the "=" a part may carry as padding, and
// the dots between the parts.
bool is_token_run_char(char c) { return is_ascii_alnum(c) || c == '-' || c == '_' || c == '=' || c == '.'; }

// The text with every token replaced, or nothing (and nothing copied) when it holds none.
std::optional<std::string> redact_jwt_text_if_any(std::string_view text) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // text before this is in out already
  std::size_t at = text.find(kTokenStart);
  while (at != std::string_view::npos) {
    // A token begins wherever a header does, whatever stands before it (letters, "%3D", a dot);
    // it runs as far as the characters of a token go, without the dots that end it (the end of
    // a sentence).
    std::size_t end = at;
    while (end < text.size() && is_token_run_char(text[end])) ++end;
    std::size_t token_end = end;
    while (text[token_end - 1] == '.') --token_end;
    if (is_jwt_shaped(text.substr(at, token_end - at))) {
      if (!out) out.emplace().reserve(text.size());
      out->append(text.substr(copied, at - copied)).append(kRedactedJwt);
      copied = token_end;
    }
    // A run that is no token as a whole holds none either: its later "eyJ" are parts of it (the
    // payload of a four-part string).
    at = text.find(kTokenStart, end);
  }
  if (out) out->append(text.substr(copied));
  return out;
}

// The header and payload of a token as JSON, each a document of its own.
std::optional<nlohmann::json> decode_json_part(std::string_view part) {
  auto bytes = decode_base64url(part);
  if (!bytes) return std::nullopt;
  auto value = json::parse_value(*bytes);
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::optional<JwtFinding> inspect_token(std::string_view token, std::string_view endpoint, std::string_view path) {
  const std::size_t first_dot = token.find('.');
  const std::size_t second_dot = token.find('.', first_dot + 1);
  auto header = decode_json_part(token.substr(0, first_dot));
  if (!header) return std::nullopt;
  auto payload = decode_json_part(token.substr(first_dot + 1, second_dot - first_dot - 1));
  if (!payload || !payload->is_object()) return std::nullopt;
  const auto signature = decode_base64url(token.substr(second_dot + 1));

  nlohmann::json claims = nlohmann::json::object();
  for (const auto& [key, value] : payload->items()) claims[key] = reduce_claim(key, value);
  return JwtFinding{std::string(endpoint), std::string(path), std::move(*header), std::move(claims),
                    signature ? signature->size() : 0};
}

// Replaces the tokens in the object's keys; members keep their values.
void redact_object_keys(nlohmann::json& object) {
  rename_object_keys(object,
                     [](const std::string& key) -> std::optional<std::string> { return redact_jwt_text_if_any(key); });
}

class Walk {
 public:
  Walk(std::string_view endpoint, std::vector<JwtFinding>& findings) : endpoint_(endpoint), findings_(findings) {}

  void run(nlohmann::json& value, std::string& path) {
    if (value.is_string()) {
      auto& text = value.get_ref<std::string&>();
      if (is_jwt_shaped(text)) {
        if (auto finding = inspect_token(text, endpoint_, path)) findings_.push_back(std::move(*finding));
        text = std::string(kRedactedJwt);
      } else {
        redact_jwt_text_in_place(text);
      }
    } else if (value.is_array()) {
      const std::size_t base = path.size();
      std::size_t index = 0;
      for (auto& element : value) {
        path += '[';
        path += std::to_string(index++);
        path += ']';
        run(element, path);
        path.resize(base);
      }
    } else if (value.is_object()) {
      redact_object_keys(value);
      const std::size_t base = path.size();
      for (auto& [key, member] : value.items()) {
        path += '.';
        path += key;
        run(member, path);
        path.resize(base);
      }
    }
  }

 private:
  std::string_view endpoint_;
  std::vector<JwtFinding>& findings_;
};

class PackedWalk {
 public:
  PackedWalk(json::PackedJson& document, std::string_view endpoint, std::vector<JwtFinding>& findings)
      : document_(document), endpoint_(endpoint), findings_(findings) {}

  void run(json::PackedJson::Node& slot, std::string& path) {
    switch (document_.kind(slot)) {
      case json::PackedJson::Kind::String: {
        const std::string_view text = document_.string(slot);
        if (is_jwt_shaped(text)) {
          if (auto finding = inspect_token(text, endpoint_, path)) findings_.push_back(std::move(*finding));
          if (!redacted_) redacted_ = document_.make_string(kRedactedJwt);
          slot = *redacted_;
        } else if (auto redacted = redact_jwt_text_if_any(text)) {
          slot = document_.make_string(*redacted);
        }
        break;
      }
      case json::PackedJson::Kind::Array: {
        const std::size_t base = path.size();
        std::size_t index = 0;
        for (auto& element : document_.children(slot)) {
          path += '[';
          path += std::to_string(index++);
          path += ']';
          run(element, path);
          path.resize(base);
        }
        break;
      }
      case json::PackedJson::Kind::Object: {
        document_.rename_keys(slot, [](std::string_view key) { return redact_jwt_text_if_any(key); });
        const std::size_t base = path.size();
        const auto members = document_.children(slot);
        for (std::size_t i = 0; i < members.size(); i += 2) {
          path += '.';
          path += document_.string(members[i]);
          run(members[i + 1], path);
          path.resize(base);
        }
        break;
      }
      default:
        break;
    }
  }

 private:
  json::PackedJson& document_;
  std::string_view endpoint_;
  std::vector<JwtFinding>& findings_;
  std::optional<json::PackedJson::Node> redacted_;  // "<redacted-jwt>", held once
};

}  // namespace

bool is_jwt_shaped(std::string_view text) {
  if (!text.starts_with(kTokenStart)) return false;
  int dots = 0;
  char previous = '.';  // an empty first part is impossible here: the text starts with "eyJ"
  for (const char c : text) {
    if (c == '.') {
      if (previous == '.' || ++dots > 2) return false;
    } else if (!is_part_char(c)) {
      return false;
    }
    previous = c;
  }
  return dots == 2 && previous != '.';
}

std::optional<std::string> decode_base64url(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // libsodium takes some bytes above 0x7F for letters of the alphabet, so the alphabet is
  // checked here first.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; })) {
    return std::nullopt;
  }
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // libsodium refuses a dangling 6-bit group and set bits beyond the last byte by itself.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

nlohmann::json describe_shape(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return {{"type", "null"}};
    case nlohmann::json::value_t::boolean:
      return {{"type", "bool"}};
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return {{"type", "number"}};
    case nlohmann::json::value_t::string:
    case nlohmann::json::value_t::binary:
      return {{"type", "string"}};
    case nlohmann::json::value_t::array: {
      nlohmann::json keys = nlohmann::json::array();
      if (!value.empty() && value.front().is_object()) {
        for (const auto& item : value.front().items()) keys.push_back(item.key());
      }
      return {{"elementKeys", std::move(keys)}, {"len", value.size()}, {"type", "array"}};
    }
    case nlohmann::json::value_t::object: {
      nlohmann::json fields = nlohmann::json::object();
      for (const auto& [key, member] : value.items()) fields[key] = describe_shape(member);
      return {{"fields", std::move(fields)}, {"type", "object"}};
    }
  }
  return {{"type", "null"}};
}

nlohmann::json reduce_claim(std::string_view key, const nlohmann::json& value) {
  const bool kept = std::find(KEPT_JWT_CLAIMS.begin(), KEPT_JWT_CLAIMS.end(), key) != KEPT_JWT_CLAIMS.end();
  return kept ? value : describe_shape(value);
}

std::string redact_jwt_text(std::string_view text) {
  auto redacted = redact_jwt_text_if_any(text);
  return redacted ? std::move(*redacted) : std::string(text);
}

bool redact_jwt_text_in_place(std::string& text) {
  auto redacted = redact_jwt_text_if_any(text);
  if (!redacted) return false;
  text = std::move(*redacted);
  return true;
}

void redact_jwts(nlohmann::json& value, std::string_view endpoint, std::string_view path,
                 std::vector<JwtFinding>& findings) {
  std::string current(path);
  Walk(endpoint, findings).run(value, current);
}

void redact_jwts(json::PackedJson& value, std::string_view endpoint, std::string_view path,
                 std::vector<JwtFinding>& findings) {
  std::string current(path);
  PackedWalk(value, endpoint, findings).run(value.root(), current);
}

void redact_jwt_strings(nlohmann::json& value) {
  if (value.is_string()) {
    redact_jwt_text_in_place(value.get_ref<std::string&>());
  } else if (value.is_array()) {
    for (auto& element : value) redact_jwt_strings(element);
  } else if (value.is_object()) {
    redact_object_keys(value);
    for (auto& member : value) redact_jwt_strings(member);
  }
}

}  // namespace lcu::dump

/*
 * Turns one answer of the website into either its body value or a WebsiteError. map_website_answer
 * parses the body once through answer_body_value, returns that value for a success status, and
 * otherwise builds the error from it: the code from its "error" or "message" member and the rules
 * from its "findings" array through finding_rule, together with the status.
 */
#include "backend/website/website_answer.hpp"

#include "lcu/json/reader.hpp"
#include "lcu/util/http_status.hpp"

namespace lt::backend {

std::optional<std::string> string_member(const nlohmann::json& value, std::string_view name) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find(name);
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> finding_rule(const nlohmann::json& element) { return string_member(element, "rule"); }

std::vector<std::string> finding_rules(const nlohmann::json& body) {
  std::vector<std::string> rules;
  if (!body.is_object()) return rules;
  const auto findings = body.find("findings");
  if (findings == body.end() || !findings->is_array()) return rules;
  for (const nlohmann::json& element : *findings) {
    // Elements that are not objects, or whose "rule" is not a string, are skipped and the rest
    // keep their order: [{"rule":"a"},"b",{"rule":5},{"rule":"c"}] gives ["a","c"].
    if (auto rule = finding_rule(element)) rules.push_back(std::move(*rule));
  }
  return rules;
}

nlohmann::json answer_body_value(std::optional<std::string_view> body) {
  if (!body) return nullptr;
  auto value = lcu::json::parse_value(*body);
  if (!value) return nullptr;
  return std::move(*value);
}

lcu::Result<nlohmann::json, WebsiteError> map_website_answer(std::uint16_t status,
                                                             std::optional<std::string_view> body) {
  nlohmann::json value = answer_body_value(body);
  if (lcu::is_success_status(status)) return value;
  // The code starts as "unknown" and the findings are collected first, so a body with findings but
  // no code still reports its rules.
  WebsiteError error{std::string(kUnknownCode), finding_rules(value), status};
  if (value.is_object()) {
    auto deciding = value.find("error");
    // Falls back to "message" only when "error" is absent; a present "error" that is not a string
    // leaves the code "unknown" even when "message" is a string.
    if (deciding == value.end()) deciding = value.find("message");
    if (deciding != value.end() && deciding->is_string()) error.code = deciding->get<std::string>();
  }
  return lcu::fail(std::move(error));
}

}  // namespace lt::backend

#pragma once
// How one answer of the website is read: a 2xx answer gives its body as a JSON value (null when
// the body is empty, unreadable or not JSON), any other status a WebsiteError with the
// server's code, findings and the status.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/website/website_error.hpp"
#include "lcu/util/result.hpp"

namespace lt::backend {

// The member `name` of `value` when `value` is an object and that member is a string.
std::optional<std::string> string_member(const nlohmann::json& value, std::string_view name);

// The member "rule" of a finding when the finding is an object and "rule" is a string.
std::optional<std::string> finding_rule(const nlohmann::json& element);

// The "rule" texts of the "findings" array of `body`, in order; empty when `body` is not an
// object or its "findings" is not an array.
std::vector<std::string> finding_rules(const nlohmann::json& body);

// The body as one JSON value, read with the project's depth-limited reader; null when it is
// absent (could not be read), empty or not JSON.
nlohmann::json answer_body_value(std::optional<std::string_view> body);

// 200..299: the body value. Otherwise the error: its code from the object's "error", else its
// "message" (a member that is not a string gives "unknown"; a non-string "error" does not fall
// back to "message"); "unknown" without either or for a body that is not an object.
lcu::Result<nlohmann::json, WebsiteError> map_website_answer(std::uint16_t status,
                                                             std::optional<std::string_view> body);

}  // namespace lt::backend

// The website's readers on arbitrary bytes, taken as the stored credential record, as a token
// refresh answer and as a website answer body:
// - nothing crashes, hangs or leaks;
// - a record that reads is written back in its fixed form, which reads as the same record;
// - a refresh answer reads only with all four tokens, each the answer's own string;
// - an answer maps to its parsed value exactly when its status is 2xx; an error's code comes
//   from "error", else "message", else "unknown", its findings are the answer's rule strings,
//   its status the answer's; and its message text is never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backend/website/stored_credentials.hpp"
#include "backend/website/website_answer.hpp"
#include "backend/website/website_error.hpp"
#include "lcu/json/reader.hpp"

namespace {

void check_stored(std::string_view text) {
  const auto record = lt::backend::read_stored(text);
  if (!record) return;
  const std::string written = lt::backend::write_stored(*record);
  if (lt::backend::read_stored(written) != record) std::abort();
  if (lt::backend::write_stored(*lt::backend::read_stored(written)) != written) std::abort();
}

void check_token_response(const nlohmann::json& value) {
  const auto tokens = lt::backend::read_token_response(value);
  if (!tokens) return;
  const char* names[] = {"accessToken", "accessExpiresAt", "refreshToken", "refreshExpiresAt"};
  const std::string* got[] = {&tokens->access_token, &tokens->access_expires_at, &tokens->refresh_token,
                              &tokens->refresh_expires_at};
  for (int i = 0; i < 4; ++i) {
    const nlohmann::json* member = nullptr;
    if (value.is_object()) {
      auto it = value.find(names[i]);
      if (it == value.end()) std::abort();
      member = &*it;
    } else if (value.is_array() && value.size() == 4) {
      member = &value[static_cast<std::size_t>(i)];
    } else {
      std::abort();
    }
    if (!member->is_string() || member->get<std::string>() != *got[i]) std::abort();
  }
}

void check_answer(std::uint16_t status, std::string_view body, const nlohmann::json& parsed) {
  const auto answer = lt::backend::map_website_answer(status, body);
  if (status >= 200 && status <= 299) {
    if (!answer || *answer != parsed) std::abort();
    return;
  }
  if (answer) std::abort();
  const lt::backend::WebsiteError& error = answer.error();
  if (error.status != status) std::abort();
  std::string code = "unknown";
  if (parsed.is_object()) {
    auto it = parsed.find("error");
    if (it == parsed.end()) it = parsed.find("message");
    if (it != parsed.end() && it->is_string()) code = it->get<std::string>();
  }
  if (error.code != code) std::abort();
  if (error.findings != lt::backend::finding_rules(parsed)) std::abort();
  if (lt::backend::website_error_message(error).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_stored(text);

  auto parsed = lcu::json::parse_value(text);
  const nlohmann::json value = parsed ? std::move(*parsed) : nlohmann::json(nullptr);
  check_token_response(value);

  // The first two bytes, when there are that many, choose the status; the rest is the body.
  if (size >= 2) {
    const auto status = static_cast<std::uint16_t>(100 + (data[0] << 8 | data[1]) % 500);
    const std::string_view body = text.substr(2);
    auto body_parsed = lcu::json::parse_value(body);
    check_answer(status, body, body_parsed ? *body_parsed : nlohmann::json(nullptr));
  }
  check_answer(200, text, value);
  return 0;
}

/*
 * Converts the stored credential record to and from JSON text, and reads the refresh answer from
 * an already parsed value, all through the record descriptions declared with the types; any
 * failure to read becomes an empty optional.
 */
#include "backend/website/stored_credentials.hpp"

#include <utility>

#include "lcu/json/reader.hpp"
#include "lcu/json/record_writer.hpp"

namespace lt::backend {

std::string write_stored(const Stored& record) { return lcu::json::to_json(record); }

std::optional<Stored> read_stored(std::string_view text) {
  auto record = lcu::json::read<Stored>(text);
  if (!record) return std::nullopt;
  return std::move(*record);
}

std::optional<TokenResponse> read_token_response(const nlohmann::json& value) {
  auto tokens = lcu::json::read_value<TokenResponse>(value);
  if (!tokens) return std::nullopt;
  return std::move(*tokens);
}

}  // namespace lt::backend

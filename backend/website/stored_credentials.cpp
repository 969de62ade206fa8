#include "backend/website/stored_credentials.hpp"

#include <utility>

#include "lcu/util/json_reader.hpp"
#include "lcu/util/record_writer.hpp"

namespace lt::backend {

namespace {

// The strict reader gives a missing member its default; here every member is required. A
// present member of another kind (null included), a repeated member, a longer array and
// trailing text already fail the strict read; this adds the check that none is missing.
template <class T, std::size_t... I>
bool has_every_member(const nlohmann::json& value, std::index_sequence<I...>) {
  if (value.is_array()) return value.size() == sizeof...(I);
  return value.is_object() && (value.contains(lcu::json::detail::kWireName<T, I>.view()) && ...);
}

template <class T>
bool has_every_member(const nlohmann::json& value) {
  return has_every_member<T>(value, std::make_index_sequence<lcu::json::detail::kFieldCount<T>>{});
}

}  // namespace

std::string write_stored(const Stored& record) { return lcu::json::to_json(record); }

std::optional<Stored> read_stored(std::string_view text) {
  auto record = lcu::json::read<Stored>(text);
  if (!record) return std::nullopt;
  // The text has read strictly, so it parses; the tree only tells which members were there.
  auto value = lcu::json::parse_value(text);
  if (!value || !has_every_member<Stored>(*value)) return std::nullopt;
  return std::move(*record);
}

std::optional<TokenResponse> read_token_response(const nlohmann::json& value) {
  if (!has_every_member<TokenResponse>(value)) return std::nullopt;
  auto tokens = lcu::json::read_value<TokenResponse>(value);
  if (!tokens) return std::nullopt;
  return std::move(*tokens);
}

}  // namespace lt::backend

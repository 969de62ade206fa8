#pragma once
// The credential record kept in the system's credential store once an account is linked, and
// the token answer that refreshes it. Both are all-text records whose every member is marked
// required: a missing member does not take a default, it makes the whole text unreadable (a
// record missing its PUUID must count as no link at all).
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lcu/json/record.hpp"

namespace lt::backend {

// The stored record, in its wire order. Lives only in the credential store.
struct Stored {
  std::string access_token;
  std::string access_expires_at;  // RFC 3339 as the website sent it
  std::string refresh_token;
  std::string refresh_expires_at;  // RFC 3339 as the website sent it
  std::string profile_path;        // appended to the base address; may be empty
  std::string riot_id;             // as shown at link time
  std::string puuid;

  friend bool operator==(const Stored&, const Stored&) = default;
};

// The token members of a refresh answer (and of a successful link check).
struct TokenResponse {
  std::string access_token;
  std::string access_expires_at;
  std::string refresh_token;
  std::string refresh_expires_at;

  friend bool operator==(const TokenResponse&, const TokenResponse&) = default;
};

// Wire names by the camelCase rule; both may come as an array of their values in this order.
// Every member is required: a text missing one (or an array shorter than the record) fails.
constexpr auto json_record(lcu::json::For<Stored>) {
  using lcu::json::field;
  return lcu::json::record<Stored>("Stored", field("access_token", &Stored::access_token).required(),
                                   field("access_expires_at", &Stored::access_expires_at).required(),
                                   field("refresh_token", &Stored::refresh_token).required(),
                                   field("refresh_expires_at", &Stored::refresh_expires_at).required(),
                                   field("profile_path", &Stored::profile_path).required(),
                                   field("riot_id", &Stored::riot_id).required(),
                                   field("puuid", &Stored::puuid).required())
      .camel_case()
      .positional();
}

constexpr auto json_record(lcu::json::For<TokenResponse>) {
  using lcu::json::field;
  using T = TokenResponse;
  return lcu::json::record<T>("TokenResponse", field("access_token", &T::access_token).required(),
                              field("access_expires_at", &T::access_expires_at).required(),
                              field("refresh_token", &T::refresh_token).required(),
                              field("refresh_expires_at", &T::refresh_expires_at).required())
      .camel_case()
      .positional();
}

// Compact JSON, members "accessToken", "accessExpiresAt", "refreshToken", "refreshExpiresAt",
// "profilePath", "riotId", "puuid" in this order.
std::string write_stored(const Stored& record);

// A JSON object holding all seven members as strings (in any order; other members are read
// over; a repeated member fails) or an array of exactly seven strings in wire order, with only
// white space around it. Anything else: nothing.
std::optional<Stored> read_stored(std::string_view text);

// The same rules for the four token members, from an answer already parsed.
std::optional<TokenResponse> read_token_response(const nlohmann::json& value);

}  // namespace lt::backend

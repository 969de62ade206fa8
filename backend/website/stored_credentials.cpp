#include "backend/website/stored_credentials.hpp"

#include "lcu/util/json_reader.hpp"
#include "lcu/util/json_writer.hpp"

namespace lt::backend {

namespace {

// What the strict reader fills: every member optional, so that "absent" (missing, or null) can
// be told from the empty text, then required by `complete` below. A repeated member, a member
// of another kind, a longer array and trailing text already fail the read itself.
struct StoredMembers {
  std::optional<std::string> access_token;
  std::optional<std::string> access_expires_at;
  std::optional<std::string> refresh_token;
  std::optional<std::string> refresh_expires_at;
  std::optional<std::string> profile_path;
  std::optional<std::string> riot_id;
  std::optional<std::string> puuid;
};

// Wire names by the camelCase rule; both records may come as an array of their values.
constexpr auto json_record(lcu::json::For<StoredMembers>) {
  using lcu::json::field;
  return lcu::json::record<StoredMembers>(
             "Stored", field("access_token", &StoredMembers::access_token),
             field("access_expires_at", &StoredMembers::access_expires_at),
             field("refresh_token", &StoredMembers::refresh_token),
             field("refresh_expires_at", &StoredMembers::refresh_expires_at),
             field("profile_path", &StoredMembers::profile_path), field("riot_id", &StoredMembers::riot_id),
             field("puuid", &StoredMembers::puuid))
      .camel_case()
      .positional();
}

struct TokenMembers {
  std::optional<std::string> access_token;
  std::optional<std::string> access_expires_at;
  std::optional<std::string> refresh_token;
  std::optional<std::string> refresh_expires_at;
};

constexpr auto json_record(lcu::json::For<TokenMembers>) {
  using lcu::json::field;
  return lcu::json::record<TokenMembers>(
             "TokenResponse", field("access_token", &TokenMembers::access_token),
             field("access_expires_at", &TokenMembers::access_expires_at),
             field("refresh_token", &TokenMembers::refresh_token),
             field("refresh_expires_at", &TokenMembers::refresh_expires_at))
      .camel_case()
      .positional();
}

// All present, or nothing.
template <class... Members>
bool all_present(const Members&... members) {
  return (members.has_value() && ...);
}

}  // namespace

std::string write_stored(const Stored& record) {
  lcu::json::JsonWriter out;
  out.begin_object()
      .member("accessToken", record.access_token)
      .member("accessExpiresAt", record.access_expires_at)
      .member("refreshToken", record.refresh_token)
      .member("refreshExpiresAt", record.refresh_expires_at)
      .member("profilePath", record.profile_path)
      .member("riotId", record.riot_id)
      .member("puuid", record.puuid)
      .end_object();
  return std::move(out).take();
}

std::optional<Stored> read_stored(std::string_view text) {
  auto read = lcu::json::read<StoredMembers>(text);
  if (!read) return std::nullopt;
  StoredMembers& m = *read;
  if (!all_present(m.access_token, m.access_expires_at, m.refresh_token, m.refresh_expires_at, m.profile_path,
                   m.riot_id, m.puuid))
    return std::nullopt;
  return Stored{std::move(*m.access_token), std::move(*m.access_expires_at), std::move(*m.refresh_token),
                std::move(*m.refresh_expires_at), std::move(*m.profile_path), std::move(*m.riot_id),
                std::move(*m.puuid)};
}

std::optional<TokenResponse> read_token_response(const nlohmann::json& value) {
  auto read = lcu::json::read_value<TokenMembers>(value);
  if (!read) return std::nullopt;
  TokenMembers& m = *read;
  if (!all_present(m.access_token, m.access_expires_at, m.refresh_token, m.refresh_expires_at)) return std::nullopt;
  return TokenResponse{std::move(*m.access_token), std::move(*m.access_expires_at), std::move(*m.refresh_token),
                       std::move(*m.refresh_expires_at)};
}

}  // namespace lt::backend

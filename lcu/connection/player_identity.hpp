#pragma once
// Who is logged in to the League client, checked against the forms the website accepts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lcu/connection/client.hpp"
#include "lcu/connection/error.hpp"
#include "lcu/connection/lcu_api.hpp"
#include "lcu/util/result.hpp"

namespace lcu {

struct PlayerIdentity {
  std::string puuid;      // as the client reported it
  std::string game_name;  // the Riot ID's game name, not trimmed
  std::string tag_line;
  std::string region;                           // ASCII capitals
  std::optional<std::int64_t> summoner_level;   // only when 1..=5000
  std::optional<std::int64_t> profile_icon_id;  // only when 0..=1000000

  friend bool operator==(const PlayerIdentity&, const PlayerIdentity&) = default;
};

// The values the checks look at, as read from the client.
struct IdentityInput {
  std::string_view puuid;
  std::string_view game_name;
  std::string_view tag_line;
  std::int64_t summoner_level = 0;
  std::int64_t profile_icon_id = 0;
  std::string_view region;  // empty when the region could not be read
};

// The first check that failed, in check order.
enum class IdentityProblem { Puuid, RiotId, Region };

// Checks the puuid, then the Riot ID, then the region; builds the identity when all pass.
Result<PlayerIdentity, IdentityProblem> check_player_identity(const IdentityInput& input);

// Reads the current summoner and the client's region and checks them. Fails with the summoner
// request's own error (region-locale is then not asked), or with a Message naming the first
// failed check in the current UI language. A failed region request only leaves the region
// empty, so the region check names it.
Result<PlayerIdentity, LcuError> read_player_identity(const LcuClient& client);

inline constexpr std::string_view kRegionLocalePath = api::kRegionLocale;

// The user-facing text of a failed check: German for language 0, English for anything else.
std::string_view identity_problem_message(IdentityProblem problem, std::uint8_t language);

}  // namespace lcu

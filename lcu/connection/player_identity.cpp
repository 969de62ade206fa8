/*
 * Checks the logged-in player's data before it is used. read_player_identity fetches the current
 * summoner and the region locale, gathers views of them in IdentityInput and passes that to
 * check_player_identity. The checks run puuid, Riot ID, then region, and stop at the first
 * failure; summoner level and icon id never fail, they are only dropped when out of range. A
 * failure becomes a message in the UI language through identity_problem_message.
 */
#include "lcu/connection/player_identity.hpp"

#include <algorithm>
#include <cstddef>

#include "lcu/util/ui_language.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu {

namespace {

bool is_ascii_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// 32 to 100 bytes of ASCII letters, digits, '-' or '_'; a 36-character hyphenated UUID passes.
bool puuid_ok(std::string_view puuid) {
  if (puuid.size() < 32 || puuid.size() > 100) return false;
  return std::all_of(puuid.begin(), puuid.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return is_ascii_alnum(u) || u == '-' || u == '_';
  });
}

bool riot_id_ok(std::string_view game_name, std::string_view tag_line) {
  // Counts code points, not bytes, so a three-letter name of two-byte letters passes the minimum
  // of 3.
  std::size_t name = utf8::count_code_points(game_name);
  std::size_t tag = utf8::count_code_points(tag_line);
  return name >= 3 && name <= 16 && tag >= 3 && tag <= 5;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  // Only a to z change; every other byte, including parts of multi-byte UTF-8, stays as it is.
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool region_ok(std::string_view region) {
  // An empty region, as left by a failed locale request, fails here.
  if (region.size() < 2 || region.size() > 6) return false;
  return std::all_of(region.begin(), region.end(),
                     [](char c) { return is_ascii_alnum(static_cast<unsigned char>(c)); });
}

}  // namespace

Result<PlayerIdentity, IdentityProblem> check_player_identity(const IdentityInput& input) {
  if (!puuid_ok(input.puuid)) return fail(IdentityProblem::Puuid);
  if (!riot_id_ok(input.game_name, input.tag_line)) return fail(IdentityProblem::RiotId);
  // Upper-cased before the check, so "ab1" passes and is stored as "AB1".
  std::string region = ascii_upper(input.region);
  if (!region_ok(region)) return fail(IdentityProblem::Region);

  PlayerIdentity identity;
  identity.puuid = std::string(input.puuid);
  identity.game_name = std::string(input.game_name);
  identity.tag_line = std::string(input.tag_line);
  identity.region = std::move(region);
  // An out-of-range level or icon id leaves that field empty instead of failing the identity.
  if (input.summoner_level >= 1 && input.summoner_level <= 5000) {
    identity.summoner_level = input.summoner_level;
  }
  if (input.profile_icon_id >= 0 && input.profile_icon_id <= 1000000) {
    identity.profile_icon_id = input.profile_icon_id;
  }
  return identity;
}

Result<PlayerIdentity, LcuError> read_player_identity(const LcuClient& client) {
  Result<Summoner, LcuError> summoner = client.get_json<Summoner>(api::kCurrentSummoner);
  if (!summoner) return fail(std::move(summoner.error()));
  Result<RegionLocale, LcuError> locale = client.get_json<RegionLocale>(kRegionLocalePath);
  // A failed locale request is not an error here; the empty region makes the region check fail
  // instead.
  const std::string region = locale ? std::move(locale->region) : std::string();

  // The views in input point into summoner and region, which outlive the check;
  // check_player_identity copies them into owned strings.
  IdentityInput input;
  input.puuid = summoner->puuid;
  input.game_name = summoner->game_name;
  input.tag_line = summoner->tag_line;
  input.summoner_level = summoner->summoner_level;
  input.profile_icon_id = summoner->profile_icon_id;
  input.region = region;
  Result<PlayerIdentity, IdentityProblem> identity = check_player_identity(input);
  if (!identity) {
    return fail(LcuError::Message{
        std::string(identity_problem_message(identity.error(), ui_language.load(std::memory_order_relaxed)))});
  }
  return std::move(*identity);
}

std::string_view identity_problem_message(IdentityProblem problem, std::uint8_t language) {
  bool german = language == 0;
  switch (problem) {
    case IdentityProblem::Puuid:
      return german ? "PUUID im Client fehlt oder hat ein unerwartetes Format"
                    : "PUUID from the client is missing or has an unexpected format";
    case IdentityProblem::RiotId:
      return german ? "Riot-ID im Client fehlt oder hat ein unerwartetes Format"
                    : "Riot ID from the client is missing or has an unexpected format";
    case IdentityProblem::Region:
      return german ? "Region im Client unbekannt" : "Unknown region in the client";
  }
  // Reached only for a value outside the three enumerators; gives an empty text.
  return {};
}

}  // namespace lcu

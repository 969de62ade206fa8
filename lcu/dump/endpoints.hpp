#pragma once
// The endpoints a raw dump asks the League client, and the task that asks one of them.
//
// The table is fixed rows, then rows made from small type tables: 65 rows, 61 in a quick dump,
// which leaves out the four marked heavy. Three paths need the player's summoner id; without a
// logged-in player those rows end at once with a "no summoner" error and ask nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/connection/client.hpp"
#include "lcu/connection/error.hpp"
#include "lcu/json/record.hpp"
#include "lcu/util/result.hpp"

namespace lcu::dump {

// The group of an endpoint, written into its manifest entry as "meta", "account", "inventory",
// "collection", "catalog", "loot" or "progress". Only Inventory changes how an answer is
// processed: its 2xx answers feed the merged inventory.
enum class EndpointGroup : std::uint8_t { Meta, Account, Inventory, Collection, Catalog, Loot, Progress };

constexpr auto json_enum(json::For<EndpointGroup>) {
  using json::variant;
  using G = EndpointGroup;
  return json::enumeration<G>("EndpointGroup", variant(G::Meta, "Meta"), variant(G::Account, "Account"),
                              variant(G::Inventory, "Inventory"), variant(G::Collection, "Collection"),
                              variant(G::Catalog, "Catalog"), variant(G::Loot, "Loot"),
                              variant(G::Progress, "Progress"))
      .lowercase();
}

struct DumpEndpoint {
  std::string id;      // "meta.game-version"; also names the endpoint's file
  std::string path;    // local API path with its query; may hold "{summonerId}" or "{puuid}"
  bool heavy = false;  // left out of a quick dump
  EndpointGroup group = EndpointGroup::Meta;

  friend bool operator==(const DumpEndpoint&, const DumpEndpoint&) = default;
};

DumpEndpoint make_dump_endpoint(std::string_view id, std::string_view path, EndpointGroup group);

// Requests of one dump in flight at once, at most.
inline constexpr std::ptrdiff_t DUMP_FETCH_CONCURRENCY = 4;

struct DumpGameDataFile {
  std::string_view id;
  std::string_view file;
};
inline constexpr std::array<DumpGameDataFile, 9> DUMP_GAME_DATA_FILES = {{
    {"gamedata.summoner-emotes", "summoner-emotes.json"},
    {"gamedata.ward-skins", "ward-skins.json"},
    {"gamedata.companions", "companions.json"},
    {"gamedata.tftdamageskins", "tftdamageskins.json"},
    {"gamedata.tftmapskins", "tftmapskins.json"},
    {"gamedata.champion-summary", "champion-summary.json"},
    {"gamedata.nexusfinishers", "nexusfinishers.json"},
    {"gamedata.skinborders", "skinborders.json"},
    {"gamedata.achievementtitles", "achievementtitles.json"},
}};

inline constexpr std::array<std::string_view, 9> DUMP_CATALOG_TYPES = {"CHAMPION",      "CHAMPION_SKIN",   "WARD_SKIN",
                                                                       "SUMMONER_ICON", "EMOTE",           "COMPANION",
                                                                       "TFT_MAP_SKIN",  "TFT_DAMAGE_SKIN", "BUNDLES"};

inline constexpr std::array<std::string_view, 1> SIGNED_INVENTORY_TYPES = {"CHAMPION_SKIN"};

// The endpoint table in its order; with `quick` the heavy rows are left out.
std::vector<DumpEndpoint> build_dump_endpoints(bool quick);

// The path to request: unchanged without "{"; otherwise every "{summonerId}" becomes the
// summoner id in decimal and then every "{puuid}" the puuid. Nothing when the path has a
// placeholder and no summoner with a non-zero id is known.
std::optional<std::string> resolve_endpoint_path(std::string_view path, const std::optional<Summoner>& summoner);

// What one endpoint task hands back: its row, the path requested (for a no-summoner result the
// row's path), and the answer (any status) or the error of the request.
struct EndpointResult {
  DumpEndpoint endpoint;
  std::string resolved_path;
  Result<RawResponse, LcuError> outcome;
};

// The permits that bound the requests in flight of one dump.
using FetchPermits = std::counting_semaphore<DUMP_FETCH_CONCURRENCY>;

// Takes a permit (waiting while all are taken), sends one GET and reads the whole body, and
// gives the permit back whatever happened. The answer's elapsed time is the request's own, the
// wait for the permit not included.
EndpointResult fetch_dump_endpoint(const LcuClient& client, FetchPermits& permits, DumpEndpoint endpoint,
                                   std::string resolved_path);

// "kein Summoner (nicht eingeloggt?)" / "no summoner (not logged in?)" as the UI language says now.
std::string no_summoner_message();

// The result of a row that needs a summoner when none is known: no permit, no request, the
// no-summoner text as a ready message (its language chosen now).
EndpointResult fail_without_summoner(DumpEndpoint endpoint);

}  // namespace lcu::dump

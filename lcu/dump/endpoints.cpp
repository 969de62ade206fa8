/*
 * Builds the table of local client API endpoints that a raw dump requests, fills in the summoner
 * placeholders of a path, and runs one bounded GET for a row. build_dump_endpoints gives the rows
 * in a fixed order. resolve_endpoint_path turns a row's path into the one to send, or into nothing
 * when a placeholder has no summoner to fill it. fetch_dump_endpoint holds one of the caller's
 * FetchPermits only while its request runs, and that semaphore is the one state shared by
 * concurrent fetches. fail_without_summoner builds a ready error result and takes no permit.
 */
#include "lcu/dump/endpoints.hpp"

#include <utility>

#include "lcu/collection/inventory_fetch.hpp"
#include "lcu/collection/text_case.hpp"
#include "lcu/util/ui_language.hpp"

namespace lcu::dump {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // never scanned again and the loop still ends.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Releases the permit whatever way the request ends.
class Permit {
 public:
  // Blocks in acquire until a permit is free, so building a Permit is the wait.
  explicit Permit(FetchPermits& permits) : permits_(permits) { permits_.acquire(); }
  ~Permit() { permits_.release(); }
  // A copy would release the same permit a second time when it is destroyed, so copying is
  // deleted.
  Permit(const Permit&) = delete;
  Permit& operator=(const Permit&) = delete;

 private:
  FetchPermits& permits_;
};

}  // namespace

DumpEndpoint make_dump_endpoint(std::string_view id, std::string_view path, EndpointGroup group) {
  // heavy always starts false; build_dump_endpoints sets it on its rows afterwards.
  return DumpEndpoint{std::string(id), std::string(path), false, group};
}

std::vector<DumpEndpoint> build_dump_endpoints(bool quick) {
  using G = EndpointGroup;
  std::vector<DumpEndpoint> rows;
  // 65 is the size of the full table, so the push_backs below never reallocate.
  rows.reserve(65);
  // make_dump_endpoint has no heavy argument, so the flag is written onto the row just pushed.
  auto add = [&rows](std::string_view id, std::string path, G group, bool heavy = false) {
    rows.push_back(make_dump_endpoint(id, path, group));
    rows.back().heavy = heavy;
  };

  add("meta.game-version", "/lol-patch/v1/game-version", G::Meta);
  add("meta.region-locale", "/riotclient/region-locale", G::Meta);
  add("meta.gameflow-phase", "/lol-gameflow/v1/gameflow-phase", G::Meta);
  add("account.login-session", "/lol-login/v1/session", G::Account);
  add("account.current-summoner", "/lol-summoner/v1/current-summoner", G::Account);
  add("account.chat-me", "/lol-chat/v1/me", G::Account);
  add("account.ranked-stats", "/lol-ranked/v1/current-ranked-stats", G::Account);
  add("account.honor", "/lol-honor-v2/v1/profile", G::Account);
  add("account.regalia", "/lol-regalia/v2/current-summoner/regalia", G::Account);
  // The query is a percent-encoded JSON array of the four currency names.
  add("account.wallet",
      "/lol-inventory/v1/wallet?currencyTypes=%5B%22RP%22%2C%22lol_blue_essence%22%2C%22lol_orange_essence%22%2C%22"
      "lol_mythic_essence%22%5D",
      G::Account);
  add("progress.champion-mastery", "/lol-champion-mastery/v1/local-player/champion-mastery", G::Progress);
  add("progress.mastery-score", "/lol-champion-mastery/v1/local-player/champion-mastery-score", G::Progress);
  add("progress.challenges-summary", "/lol-challenges/v1/summary-player-data/local-player", G::Progress);
  add("progress.eternals", "/lol-statstones/v2/player-summary-self", G::Progress);
  add("collection.owned-champions-minimal", "/lol-champions/v1/owned-champions-minimal", G::Collection);
  // The "{summonerId}" placeholder stays in the row; resolve_endpoint_path fills it in for each
  // dump.
  add("collection.skins-minimal", "/lol-champions/v1/inventories/{summonerId}/skins-minimal", G::Collection);
  add("collection.ward-skins", "/lol-collections/v1/inventories/{summonerId}/ward-skins", G::Collection);
  add("collection.tft-companions", "/lol-cosmetics/v1/inventories/tft/companions", G::Collection);
  add("collection.tft-map-skins", "/lol-cosmetics/v1/inventories/tft/map-skins", G::Collection);
  add("collection.tft-damage-skins", "/lol-cosmetics/v1/inventories/tft/damage-skins", G::Collection);
  add("loot.player-loot", "/lol-loot/v1/player-loot", G::Loot);
  add("loot.player-loot-map", "/lol-loot/v1/player-loot-map", G::Loot);
  // The two heavy fixed rows, left out when quick is set.
  add("collection.champions-full", "/lol-champions/v1/inventories/{summonerId}/champions", G::Collection, true);
  add("gamedata.skins", "/lol-game-data/assets/v1/skins.json", G::Meta, true);
  add("gamedata.summoner-icons", "/lol-game-data/assets/v1/summoner-icons.json", G::Meta);

  // Nine game-data rows, each id taken from the table and its path made from the file name.
  for (const auto& file : DUMP_GAME_DATA_FILES) {
    add(file.id, "/lol-game-data/assets/v1/" + std::string(file.file), G::Meta);
  }
  for (const std::string_view type : collection::INVENTORY_TYPES) {
    // The id is lowercased and the path keeps the type as it is: "CHAMPION_SKIN" gives
    // "inventory.champion_skin" and ".../inventory/CHAMPION_SKIN".
    add("inventory." + lower_ascii(type), "/lol-inventory/v2/inventory/" + std::string(type), G::Inventory);
  }
  add("inventory.v1-all", collection::inventory_bulk_path(), G::Inventory);
  // Built once and shared by the two signed-inventory rows.
  const std::string signed_query = "?inventoryTypes=" + collection::build_inventory_types_query(SIGNED_INVENTORY_TYPES);
  add("inventory.signed", "/lol-inventory/v1/signedInventory" + signed_query, G::Inventory);
  add("inventory.signed-simple", "/lol-inventory/v1/signedInventory/simple" + signed_query, G::Inventory);
  for (const std::string_view type : DUMP_CATALOG_TYPES) {
    // Only the CHAMPION_SKIN and SUMMONER_ICON catalog rows are heavy.
    add("catalog." + lower_ascii(type), "/lol-catalog/v1/items/" + std::string(type), G::Catalog,
        type == "CHAMPION_SKIN" || type == "SUMMONER_ICON");
  }

  // erase_if keeps the order of the rows that stay: 65 rows become 61.
  if (quick) std::erase_if(rows, [](const DumpEndpoint& row) { return row.heavy; });
  return rows;
}

std::optional<std::string> resolve_endpoint_path(std::string_view path, const std::optional<Summoner>& summoner) {
  // A path without "{" needs no summoner, so "/lol-patch/v1/game-version" resolves even with none
  // known.
  if (path.find('{') == std::string_view::npos) return std::string(path);
  // A zero id counts as no summoner, even for a path that holds only "{puuid}".
  if (!summoner || summoner->summoner_id == 0) return std::nullopt;
  std::string resolved(path);
  replace_all(resolved, "{summonerId}", std::to_string(summoner->summoner_id));
  replace_all(resolved, "{puuid}", summoner->puuid);
  return resolved;
}

EndpointResult fetch_dump_endpoint(const LcuClient& client, FetchPermits& permits, DumpEndpoint endpoint,
                                   std::string resolved_path) {
  // The permit lives only inside this lambda, so it is released as soon as get returns or throws,
  // before the result is built. Because the client's timing starts only after the permit is taken,
  // the wait for it is not counted.
  auto outcome = [&] {
    Permit permit(permits);
    return client.get(resolved_path);
  }();
  return EndpointResult{std::move(endpoint), std::move(resolved_path), std::move(outcome)};
}

std::string no_summoner_message() {
  // pick_text chooses the text by the UI language at the moment of the call.
  return std::string(pick_text("kein Summoner (nicht eingeloggt?)", "no summoner (not logged in?)"));
}

EndpointResult fail_without_summoner(DumpEndpoint endpoint) {
  // The path is copied first because the braced initialiser moves endpoint into the result before
  // its second member is built.
  std::string path = endpoint.path;
  return EndpointResult{std::move(endpoint), std::move(path), fail(LcuError::Message{no_summoner_message()})};
}

}  // namespace lcu::dump

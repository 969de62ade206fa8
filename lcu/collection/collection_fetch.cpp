#include "lcu/collection/collection_fetch.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "lcu/collection/champion_inventory.hpp"
#include "lcu/collection/cosmetics.hpp"
#include "lcu/collection/valuation.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/connection/lcu_api.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/util/http_status.hpp"
#include "lcu/util/reader_pool.hpp"

namespace lcu::collection {

namespace {

// A text answer: the body of a 2xx answer, else nothing.
std::optional<std::string> get_text(const LocalApiGet& get, std::string_view path) {
  auto answer = get(path);
  if (!answer || !is_success_status(answer->status)) return std::nullopt;
  return std::move(answer->body);
}

// get_text for an answer read while it arrives.
std::optional<std::string> get_text_watched(const LocalApiWatchedGet& watched_get, std::string_view path,
                                            BodyWatcher& watcher) {
  auto answer = watched_get(path, watcher);
  if (!answer || !is_success_status(answer->status)) return std::nullopt;
  return std::move(answer->body);
}

// The current summoner, read as strictly as LcuClient::get_json<Summoner> reads it.
std::optional<Summoner> get_summoner(const LocalApiGet& get) {
  auto answer = get(api::kCurrentSummoner);
  if (!answer || !is_success_status(answer->status)) return std::nullopt;
  auto summoner = json::read<Summoner>(answer->body);
  if (!summoner) return std::nullopt;
  return std::move(*summoner);
}

// The whole body of a 2xx answer, read as one JSON value.
std::optional<nlohmann::json> read_value(const std::optional<std::string>& body) {
  if (!body) return std::nullopt;
  auto value = json::parse_value(*body);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// The skin table, read while skins.json arrives; nothing when the request or the reading failed.
std::optional<SkinTable> get_skin_table_watched(const LocalApiWatchedGet& watched_get) {
  SkinsJsonReadWhileArriving reading;
  auto answer = watched_get(api::kSkins, reading.watcher());
  if (!answer || !is_success_status(answer->status)) {
    reading.give_up();
    return std::nullopt;
  }
  auto table = reading.finish(answer->body);
  if (!table) return std::nullopt;
  return std::move(*table);
}

// The skin table read from skins.json's whole body; nothing when the request or the reading failed.
std::optional<SkinTable> get_skin_table(const LocalApiGet& get) {
  auto body = get_text(get, api::kSkins);
  if (!body) return std::nullopt;
  auto table = parse_skins_json(*body);
  if (!table) return std::nullopt;
  return std::move(*table);
}

Result<BuiltCollection, CollectionError> fetch_collection_with(const LocalApiGet& client,
                                                               const LocalApiWatchedGet* watched_get);

}  // namespace

Result<BuiltCollection, CollectionError> fetch_collection(const LcuClient& client) {
  const LocalApiWatchedGet watched_get = [&client](std::string_view path, BodyWatcher& watcher) {
    return client.get(path, watcher);
  };
  return fetch_collection_with([&client](std::string_view path) { return client.get(path); }, &watched_get);
}

Result<BuiltCollection, CollectionError> fetch_collection(const LocalApiGet& client) {
  return fetch_collection_with(client, nullptr);
}

namespace {

Result<BuiltCollection, CollectionError> fetch_collection_with(const LocalApiGet& client,
                                                               const LocalApiWatchedGet* watched_get) {
  // The requests go strictly one after another; every failure except the inventory's only
  // empties its own part. The two answers whose reading the next request waits for, and the
  // catalogs, whose reading the result waits for, are read while they arrive, when the client
  // can tell of their bytes.
  auto items = watched_get != nullptr ? fetch_inventory(client, *watched_get) : fetch_inventory(client);
  if (!items) return fail(CollectionError{std::move(items.error())});

  // The skin table decides whether the champion inventory is wanted: read it right away.
  SkinListBuilder skin_list(std::move(*items),
                            watched_get != nullptr ? get_skin_table_watched(*watched_get) : get_skin_table(client));
  std::optional<std::string> champion_inventory;
  if (skin_list.needs_champion_inventory()) {
    if (auto summoner = get_summoner(client)) {
      champion_inventory = get_text(client, api::champion_inventory_path(summoner->summoner_id));
    }
  }

  // Made by the first use below: nothing after the champion inventory changes the skin list, so
  // it is built while the next answers arrive. (Declared before the readings, which use it
  // until they end.)
  std::optional<CollectionBuilder> builder;
  // No later answer decides a request any more. Each answer goes to the process's reader
  // threads as it arrives while this thread makes the next request; the builder takes the
  // results one at a time, in request order.
  OrderedReads answers;
  // The body goes to the reading, so that it is freed as soon as it is read.
  auto read_later = [&](std::optional<std::string> body, auto read, auto use) {
    answers.add([read, body = std::move(body)]() mutable { return read(std::move(body)); }, use);
  };
  auto later = [&](std::string path, auto read, auto use) { read_later(get_text(client, path), read, use); };
  read_later(
      std::move(champion_inventory),
      [&extras =
           skin_list.extra_skin_ids()](std::optional<std::string> body) -> std::optional<std::vector<GameDataSkin>> {
        if (!body) return std::nullopt;
        return read_champion_inventory_skins(*body, extras);
      },
      [&builder, &skin_list](std::optional<std::vector<GameDataSkin>>& skins) {
        builder.emplace(std::move(skin_list).build_skins(std::move(skins)));
      });
  auto as_value = [](std::optional<std::string> body) { return read_value(body); };

  later(std::string(api::kGameVersion), as_value,
        [&builder](const std::optional<nlohmann::json>& v) { builder->on_game_version(v); });
  later(std::string(api::kRegionLocale), as_value,
        [&builder](const std::optional<nlohmann::json>& v) { builder->on_region_locale(v); });
  later(
      std::string(api::kSummonerIcons),
      [](std::optional<std::string> body) -> std::optional<std::vector<GameDataIcon>> {
        if (!body) return std::nullopt;
        auto icons = parse_summoner_icons(*body);
        if (!icons) return std::nullopt;
        return std::move(*icons);
      },
      [&builder](std::optional<std::vector<GameDataIcon>>& icons) { builder->on_summoner_icons(std::move(icons)); });
  later(
      std::string(api::kChampionSummary),
      [](std::optional<std::string> body) -> std::optional<std::vector<GameDataChampion>> {
        if (!body) return std::nullopt;
        auto champions = parse_champion_summary(*body);
        if (!champions) return std::nullopt;
        return std::move(*champions);
      },
      [&builder](std::optional<std::vector<GameDataChampion>>& champions) {
        builder->on_champion_summary(std::move(champions));
      });
  for (const auto& file : GAME_DATA_FILES) {
    const auto category = file.category;
    later(
        api::game_data_path(file.file),
        [category](std::optional<std::string> body) -> std::optional<GameDataFileCosmetics> {
          if (!body) return std::nullopt;
          return read_game_data_file(category, *body);
        },
        [&builder, category](std::optional<GameDataFileCosmetics>& cosmetics) {
          builder->on_game_data_file(category, std::move(cosmetics));
        });
  }
  for (const auto& row : CATALOG_TYPES) {
    const auto category = row.category;
    std::string path = api::catalog_items_path(row.type);
    auto use = [&builder, category](std::optional<CategoryPrices>& prices) {
      builder->on_catalog(category, std::move(prices));
    };
    if (watched_get == nullptr) {
      later(
          std::move(path),
          [](std::optional<std::string> body) -> std::optional<CategoryPrices> {
            if (!body) return std::nullopt;
            return read_catalog_text(*body);
          },
          use);
      continue;
    }
    // The result waits for the readings of the last answers: the catalogs are read while they
    // arrive, so that little is left to read once the last byte is in.
    auto reading = std::make_shared<CatalogReadWhileArriving>();
    auto body = get_text_watched(*watched_get, path, reading->watcher());
    if (!body) reading->give_up();
    answers.add(
        [reading, body = std::move(body)]() -> std::optional<CategoryPrices> {
          if (!body) return std::nullopt;
          return reading->finish(*body);
        },
        use);
  }
  answers.wait();
  BuiltCollection built = std::move(*builder).finish();
  // What the builder still holds: the skin table, the inventory, the lookup sets.
  free_on_reader_thread(std::move(*builder));
  return built;
}

}  // namespace

}  // namespace lcu::collection

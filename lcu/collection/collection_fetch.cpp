#include "lcu/collection/collection_fetch.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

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

std::optional<json::Text> text_of(const std::optional<std::string>& body) {
  if (!body) return std::nullopt;
  return json::Text(*body);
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
std::optional<SkinTable> get_skin_table(const LocalApiWatchedGet& watched_get) {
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

Result<Collection, CollectionError> fetch_collection_with(const LocalApiGet& client,
                                                          const LocalApiWatchedGet* watched_get);

}  // namespace

Result<Collection, CollectionError> fetch_collection(const LcuClient& client) {
  const LocalApiWatchedGet watched_get = [&client](std::string_view path, BodyWatcher& watcher) {
    return client.get(path, watcher);
  };
  return fetch_collection_with([&client](std::string_view path) { return client.get(path); }, &watched_get);
}

Result<Collection, CollectionError> fetch_collection(const LocalApiGet& client) {
  return fetch_collection_with(client, nullptr);
}

namespace {

Result<Collection, CollectionError> fetch_collection_with(const LocalApiGet& client,
                                                          const LocalApiWatchedGet* watched_get) {
  // The requests go strictly one after another; every failure except the inventory's only
  // empties its own part. The two answers whose reading the next request waits for, and the
  // catalogs, whose reading the result waits for, are read while they arrive, when the client
  // can tell of their bytes.
  auto items = watched_get != nullptr ? fetch_inventory(client, *watched_get) : fetch_inventory(client);
  if (!items) return fail(CollectionError{std::move(items.error())});

  auto owned_builder = std::make_unique<CollectionBuilder>();
  CollectionBuilder& builder = *owned_builder;
  builder.on_inventory(std::move(*items));
  // The skin table decides whether the champion inventory is wanted: read it right away.
  if (watched_get != nullptr) {
    builder.on_skin_table(get_skin_table(*watched_get));
  } else {
    builder.on_skins_json(text_of(get_text(client, api::kSkins)));
  }
  const bool wants_champions = builder.needs_champion_inventory();

  // No later answer decides a request any more. Each answer goes to the process's reader
  // threads as it arrives while this thread makes the next request; the builder takes the
  // results one at a time, in request order.
  OrderedReads answers;
  auto later = [&](std::string path, auto read, auto use) {
    answers.add([read, body = get_text(client, path)]() mutable { return read(std::move(body)); }, use);
  };
  auto as_value = [](std::optional<std::string> body) { return read_value(body); };

  if (wants_champions) {
    if (auto summoner = get_summoner(client)) {
      later(
          api::champion_inventory_path(summoner->summoner_id),
          [&extras =
               builder.extra_skin_ids()](std::optional<std::string> body) -> std::optional<std::vector<GameDataSkin>> {
            if (!body) return std::nullopt;
            return read_champion_inventory_skins(*body, extras);
          },
          [&builder](std::optional<std::vector<GameDataSkin>>& skins) {
            if (skins) builder.on_champion_skins(std::move(*skins));
          });
    }
  }
  // Nothing after the champion inventory changes the skin list: build it while the next
  // answers arrive instead of after the summoner icons.
  answers.add([] { return 0; }, [&builder](int) { builder.build_skins(); });
  later(std::string(api::kGameVersion), as_value,
        [&builder](const std::optional<nlohmann::json>& v) { builder.on_game_version(v); });
  later(std::string(api::kRegionLocale), as_value,
        [&builder](const std::optional<nlohmann::json>& v) { builder.on_region_locale(v); });
  later(
      std::string(api::kSummonerIcons),
      [](std::optional<std::string> body) -> std::optional<std::vector<GameDataIcon>> {
        if (!body) return std::nullopt;
        auto icons = parse_summoner_icons(*body);
        if (!icons) return std::nullopt;
        return std::move(*icons);
      },
      [&builder](std::optional<std::vector<GameDataIcon>>& icons) { builder.on_summoner_icon_list(std::move(icons)); });
  later(
      std::string(api::kChampionSummary),
      [](std::optional<std::string> body) -> std::optional<std::vector<GameDataChampion>> {
        if (!body) return std::nullopt;
        auto champions = parse_champion_summary(*body);
        if (!champions) return std::nullopt;
        return std::move(*champions);
      },
      [&builder](std::optional<std::vector<GameDataChampion>>& champions) {
        builder.on_champion_list(std::move(champions));
      });
  struct Extracted {
    std::vector<Cosmetic> cosmetics;
    std::optional<nlohmann::json> augment_value;
  };
  for (const auto& file : GAME_DATA_FILES) {
    const auto category = file.category;
    later(
        api::game_data_path(file.file),
        [category](std::optional<std::string> body) -> std::optional<Extracted> {
          if (!body) return std::nullopt;
          if (category == model::ItemCategory::SkinAugment) {
            // The augment step reads whole elements of this (small) file as values.
            auto value = read_value(body);
            if (!value) return std::nullopt;
            Extracted e{extract_cosmetics(category, *value), std::nullopt};
            e.augment_value = std::move(*value);
            return e;
          }
          auto cosmetics = read_cosmetics_text(category, *body);
          if (!cosmetics) return std::nullopt;
          return Extracted{std::move(*cosmetics), std::nullopt};
        },
        [&builder, category](std::optional<Extracted>& e) {
          if (e) builder.on_cosmetics(category, std::move(e->cosmetics), std::move(e->augment_value));
        });
  }
  answers.add([] { return 0; }, [&builder](int) { builder.finish_game_data(); });
  for (const auto& row : CATALOG_TYPES) {
    const auto category = row.category;
    std::string path = api::catalog_items_path(row.type);
    auto use = [&builder, category](std::optional<CategoryPrices>& prices) {
      if (prices) builder.on_catalog_prices(category, std::move(*prices));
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
  Collection collection = builder.finish();
  // What the builder still holds: the skin table, the inventory, the lookup sets.
  free_on_reader_thread(std::move(owned_builder));
  return collection;
}

}  // namespace

}  // namespace lcu::collection

#include "lcu/collection/collection_fetch.hpp"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "lcu/collection/cosmetics.hpp"
#include "lcu/collection/valuation.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/util/json_reader.hpp"

namespace lcu::collection {

namespace {

constexpr std::string_view kAssets = "/lol-game-data/assets/v1/";

// A text answer: the body of a 2xx answer, else nothing.
std::optional<std::string> get_text(const LocalApiGet& get, std::string_view path) {
  auto answer = get(path);
  if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
  return std::move(answer->body);
}

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// The current summoner, read as strictly as LcuClient::get_json<Summoner> reads it.
std::optional<Summoner> get_summoner(const LocalApiGet& get) {
  auto answer = get("/lol-summoner/v1/current-summoner");
  if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
  auto summoner = json::read<Summoner>(answer->body);
  if (!summoner) return std::nullopt;
  return std::move(*summoner);
}

// Runs jobs one at a time, in the order they were queued, on its own thread. The fetch queues
// the reading of each answer here and goes on with the next request, so the reading overlaps
// the next transfer while the requests themselves still go strictly one after another.
class OrderedWorker {
 public:
  OrderedWorker() : thread_([this] { run(); }) {}
  // Joins; a failure nobody asked for with finish() is dropped (the fetch is unwinding anyway).
  ~OrderedWorker() { join(); }
  OrderedWorker(const OrderedWorker&) = delete;
  OrderedWorker& operator=(const OrderedWorker&) = delete;

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  // Waits for every queued job; rethrows what a job threw (an allocation failure, say).
  void finish() {
    join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  void join() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // After a failure the remaining jobs are dropped; the failure reaches the caller.
      if (failure_) continue;
      try {
        job();
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
  std::exception_ptr failure_;  // touched by the worker only until join
  std::thread thread_;
};

// The whole body of a 2xx answer, read later as one JSON value.
std::optional<nlohmann::json> read_value(const std::optional<std::string>& body) {
  if (!body) return std::nullopt;
  auto value = json::parse_value(*body);
  if (!value) return std::nullopt;
  return std::move(*value);
}

}  // namespace

Result<Collection, CollectionError> fetch_collection(const LcuClient& client) {
  return fetch_collection([&client](std::string_view path) { return client.get(path); });
}

Result<Collection, CollectionError> fetch_collection(const LocalApiGet& client) {
  // The requests go strictly one after another; every failure except the inventory's only
  // empties its own part.
  auto items = fetch_inventory(client);
  if (!items) return fail(CollectionError{std::move(items.error())});

  CollectionBuilder builder;
  builder.on_inventory(std::move(*items));
  // The skin table decides whether the champion inventory is wanted: read it right away.
  builder.on_skins_json(view(get_text(client, std::string(kAssets) + "skins.json")));
  const bool wants_champions = builder.needs_champion_inventory();

  // No later answer decides a request any more. Each answer is read (parsed, extracted) on a
  // thread of its own while this thread makes the next request; the worker then hands the
  // results to the builder in request order. (The default launch policy reads in place when no
  // thread can be started.)
  OrderedWorker worker;
  auto later = [&](std::string path, auto read, auto use) {
    auto body = get_text(client, path);
    auto result = std::make_shared<decltype(std::async(read, std::move(body)))>(
        std::async(read, std::move(body)));
    worker.post([result, use]() mutable {
      auto value = result->get();
      use(value);
    });
  };
  auto as_value = [](std::optional<std::string> body) { return read_value(body); };

  if (wants_champions) {
    if (auto summoner = get_summoner(client)) {
      later("/lol-champions/v1/inventories/" + std::to_string(summoner->summoner_id) + "/champions", as_value,
            [&builder](const std::optional<nlohmann::json>& v) {
              if (v) builder.on_champion_inventory(*v);
            });
    }
  }
  later("/lol-patch/v1/game-version", as_value, [&builder](const std::optional<nlohmann::json>& v) { builder.on_game_version(v); });
  later("/riotclient/region-locale", as_value, [&builder](const std::optional<nlohmann::json>& v) { builder.on_region_locale(v); });
  later(
      std::string(kAssets) + "summoner-icons.json",
      [](std::optional<std::string> body) -> std::optional<std::vector<GameDataIcon>> {
        if (!body) return std::nullopt;
        auto icons = parse_summoner_icons(*body);
        if (!icons) return std::nullopt;
        return std::move(*icons);
      },
      [&builder](std::optional<std::vector<GameDataIcon>>& icons) { builder.on_summoner_icon_list(std::move(icons)); });
  later(
      std::string(kAssets) + "champion-summary.json",
      [](std::optional<std::string> body) -> std::optional<std::vector<GameDataChampion>> {
        if (!body) return std::nullopt;
        auto champions = parse_champion_summary(*body);
        if (!champions) return std::nullopt;
        return std::move(*champions);
      },
      [&builder](std::optional<std::vector<GameDataChampion>>& champions) { builder.on_champion_list(std::move(champions)); });
  struct Extracted {
    std::vector<Cosmetic> cosmetics;
    std::optional<nlohmann::json> augment_value;
  };
  for (const auto& file : GAME_DATA_FILES) {
    const auto category = file.category;
    later(
        std::string(kAssets) + std::string(file.file),
        [category](std::optional<std::string> body) -> std::optional<Extracted> {
          auto value = read_value(body);
          if (!value) return std::nullopt;
          Extracted e{extract_cosmetics(category, *value), std::nullopt};
          if (category == model::ItemCategory::SkinAugment) e.augment_value = std::move(*value);
          return e;
        },
        [&builder, category](std::optional<Extracted>& e) {
          if (e) builder.on_cosmetics(category, std::move(e->cosmetics), std::move(e->augment_value));
        });
  }
  worker.post([&builder] { builder.finish_game_data(); });
  for (const auto& row : CATALOG_TYPES) {
    const auto category = row.category;
    later(
        "/lol-catalog/v1/items/" + std::string(row.type),
        [](std::optional<std::string> body) -> std::optional<CategoryPrices> {
          if (!body) return std::nullopt;
          return read_catalog_text(*body);
        },
        [&builder, category](std::optional<CategoryPrices>& prices) {
          if (prices) builder.on_catalog_prices(category, std::move(*prices));
        });
  }
  worker.finish();
  return builder.finish();
}

}  // namespace lcu::collection

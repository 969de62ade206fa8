/*
 * Builds per-language name tables from JSON files fetched from the mirror: skins with their
 * chromas, summoner icons, champions and cosmetics, each keyed by formatted id. NamesClient holds
 * the HTTP client and the base URL. localized_names queues callers on the client's async lock and
 * answers from the per-language cache when it can. Otherwise it fetches each file through
 * fetch_game_data_file, assembles them with build_localized_names and caches the result. Only the
 * skins file is required; a failed fetch of any other file just leaves its table empty, and a
 * failed call caches nothing, so a later call tries again.
 */
#include "backend/names.hpp"

#include <cstdint>
#include <utility>

#include "lcu/collection/cosmetics.hpp"
#include "lcu/collection/game_data.hpp"
#include "lcu/collection/skin_table.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/util/http_status.hpp"

namespace lt::backend {

namespace names_detail {

// One element of the mirror's "summoner-icons.json" as the names need it. Unlike the League
// client's icon record the id is required: an icon without one cannot be named.
struct MirrorIcon {
  // Kept optional so that add_icon_names can see a missing id and reject the whole list.
  std::optional<std::int64_t> id;
  std::string title;
};

// Named "Icon" in the reader's errors. It may also come as a positional array (id, title).
constexpr auto json_record(lcu::json::For<MirrorIcon>) {
  using lcu::json::field;
  return lcu::json::record<MirrorIcon>("Icon", field("id", &MirrorIcon::id), field("title", &MirrorIcon::title))
      .positional();
}

}  // namespace names_detail

namespace {

using lcu::collection::format_id;

void add_skin_names(std::map<std::string, std::string>& out, nlohmann::json&& document) {
  if (!document.is_object()) return;
  lcu::collection::SkinTable table;
  table.reserve(document.size());
  for (auto& [key, value] : document.items()) {
    auto skin = lcu::collection::convert_skin_value(std::move(value));
    // Nothing has reached `out` yet at this point, because names are copied only after every skin
    // has converted.
    if (!skin) return;  // one unreadable skin makes the whole table unreadable
    lcu::collection::insert_skin(table, key, std::move(*skin));
  }
  lcu::collection::expand_quest_skin_tiers(table);
  for (const auto& [key, skin] : table) {
    // Skins and chromas share one map, so an entry with the same formatted id overwrites the
    // earlier one; entries with empty names are skipped.
    if (!skin.name.empty()) out.insert_or_assign(format_id(skin.id), skin.name);
    for (const auto& chroma : skin.chromas) {
      if (!chroma.name.empty()) out.insert_or_assign(format_id(chroma.id), chroma.name);
    }
  }
}

void add_icon_names(std::map<std::string, std::string>& out, const nlohmann::json& document) {
  auto icons = lcu::json::read_value<std::vector<names_detail::MirrorIcon>>(document);
  if (!icons) return;
  for (const auto& icon : *icons) {
    // This check runs over the whole list before any insert, so a single icon without an id leaves
    // `out` unchanged.
    if (!icon.id) return;  // the whole list counts as unreadable
  }
  for (const auto& icon : *icons) {
    if (!icon.title.empty()) out.insert_or_assign(format_id(*icon.id), icon.title);
  }
}

void add_champion_names(std::map<std::string, std::string>& out, const nlohmann::json& document) {
  auto champions = lcu::json::read_value<std::vector<lcu::collection::GameDataChampion>>(document);
  if (!champions) return;
  for (const auto& champion : *champions) {
    // Champions with an id below 1 are left out of the table.
    if (champion.id >= 1 && !champion.name.empty()) out.insert_or_assign(format_id(champion.id), champion.name);
  }
}

}  // namespace

// Every language other than De maps to the "default" segment.
std::string_view locale_segment(Language lang) { return lang == Language::De ? "de_de" : "default"; }

HttpClientSettings names_http_settings() {
  HttpClientSettings settings;
  // The names client follows no redirects, so a 3xx answer reaches fetch_game_data_file and fails
  // there as a non-success status.
  settings.max_redirects = 0;
  return settings;
}

NamesClient::NamesClient(HttpClient http, std::string_view mirror_origin) : http_(std::move(http)) {
  while (!mirror_origin.empty() && mirror_origin.back() == '/') mirror_origin.remove_suffix(1);
  base_url_.reserve(mirror_origin.size() + kNamesMirrorPath.size());
  base_url_.append(mirror_origin).append(kNamesMirrorPath);
}

lcu::Result<std::shared_ptr<NamesClient>, std::string> make_names_client(std::string_view mirror_origin,
                                                                         std::optional<std::string> root_pem) {
  HttpClientSettings settings = names_http_settings();
  settings.root_pem_override = std::move(root_pem);
  auto http = HttpClient::build(std::move(settings));
  if (!http) return lcu::fail(std::move(http.error()));
  return std::make_shared<NamesClient>(std::move(*http), mirror_origin);
}

lcu::Result<nlohmann::json, std::string> fetch_game_data_file(const HttpClient& http, std::string_view base_url,
                                                              Language lang, std::string_view file) {
  std::string url;
  url.reserve(base_url.size() + file.size() + 16);
  // For example, with De and "skins.json" the URL is base_url + "/de_de/v1/skins.json".
  url.append(base_url).append("/").append(locale_segment(lang)).append("/v1/").append(file);
  auto answer = http.get(url);
  if (!answer) return lcu::fail(std::move(answer.error()));
  // A non-success status becomes an error such as "HTTP 404 skins.json".
  if (!lcu::is_success_status(answer->status)) {
    return lcu::fail("HTTP " + std::to_string(answer->status) + " " + std::string(file));
  }
  auto document = lcu::json::parse_value(answer->body);
  if (!document) return lcu::fail(std::move(document.error().message));
  return std::move(*document);
}

LocalizedNames build_localized_names(Language lang, NamesDocuments documents) {
  LocalizedNames names;
  names.locale = std::string(locale_segment(lang));
  add_skin_names(names.skins, std::move(documents.skins));
  if (documents.icons) add_icon_names(names.icons, *documents.icons);
  if (documents.champions) add_champion_names(names.champions, *documents.champions);
  for (const auto& [category, document] : documents.cosmetic_docs) {
    // Cosmetic keys combine the category code and the id, as code + ":" + formatted id, so equal
    // ids in different categories stay apart.
    const std::string prefix = std::string(lcu::model::item_category_code(category)) + ":";
    for (auto& cosmetic : lcu::collection::extract_cosmetics(category, document)) {
      if (!cosmetic.name.empty())
        names.cosmetics.insert_or_assign(prefix + format_id(cosmetic.item_id), std::move(cosmetic.name));
    }
  }
  return names;
}

webview::Task<lcu::Result<LocalizedNames, std::string>> localized_names(NamesClient& client, Language lang) {
  // The lock is held across every fetch below. Concurrent callers of any language therefore wait
  // here, and a later caller for the same language finds the cache filled instead of downloading
  // again.
  webview::AsyncMutex::Guard held = co_await client.cache_lock_.lock();
  if (auto hit = client.cache_.find(lang); hit != client.cache_.end()) co_return hit->second;

  auto fetch = [&](std::string_view file) { return fetch_game_data_file(client.http_, client.base_url_, lang, file); };
  NamesDocuments documents;
  auto skins = fetch("skins.json");
  // A failed skins fetch fails the whole call before anything is cached.
  if (!skins) co_return lcu::fail(std::move(skins.error()));
  documents.skins = std::move(*skins);
  if (auto icons = fetch("summoner-icons.json")) documents.icons = std::move(*icons);
  if (auto champions = fetch("champion-summary.json")) documents.champions = std::move(*champions);
  for (const auto& file : lcu::collection::GAME_DATA_FILES) {
    if (auto document = fetch(file.file)) documents.cosmetic_docs.emplace_back(file.category, std::move(*document));
  }
  LocalizedNames names = build_localized_names(lang, std::move(documents));
  // The cache keeps its own copy of the tables, and the caller gets `names`.
  client.cache_.emplace(lang, names);
  co_return names;
}

}  // namespace lt::backend

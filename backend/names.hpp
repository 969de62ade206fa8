#pragma once
// Names of skins, chromas, icons, champions and other cosmetics in the page's language, from the
// community mirror of the game's static data. The League client only knows its own locale; when
// the page shows another language it lays these names over the collection.
//
// Each language is downloaded once per process (up to 15 documents, one after the other) and then
// answered from a cache. The cache lock is held across the downloads, so calls are served one at
// a time: a second call for the same language waits and then answers from the cache without a
// request. Waiting calls are suspended tasks in the lock's queue, not blocked workers. A call whose "skins.json" cannot
// be fetched fails and caches nothing; any other document that fails only leaves its part of the names empty (and that
// answer is cached).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/app_types.hpp"
#include "backend/http_client.hpp"
#include "lcu/collection/model.hpp"
#include "lcu/util/result.hpp"
#include "platform/tasks/async_mutex.hpp"
#include "platform/tasks/task.hpp"

namespace lt::backend {

// Where the mirror keeps the client's game data, below its origin.
inline constexpr std::string_view kNamesMirrorPath = "/latest/plugins/rcp-be-lol-game-data/global";

// The mirror's folder of a language, also the answer's locale: "de_de" or "default".
std::string_view locale_segment(Language lang);

// The settings of the names client's HTTP client: the program's user agent, 60 s for a whole
// request, https only, and no redirects (a redirect answer comes back as it is).
HttpClientSettings names_http_settings();

class NamesClient {
 public:
  // `http` must be built from names_http_settings() (a test may swap the trusted roots).
  // `mirror_origin` is the mirror's scheme and host ("https://host[:port]"); trailing "/" are
  // dropped and kNamesMirrorPath is appended.
  NamesClient(HttpClient http, std::string_view mirror_origin);
  NamesClient(const NamesClient&) = delete;
  NamesClient& operator=(const NamesClient&) = delete;

  // The mirror origin + kNamesMirrorPath, without a trailing "/".
  const std::string& base_url() const { return base_url_; }
  const HttpClient& http() const { return http_; }
  // Calls waiting for the cache while another one holds it (for diagnostics and tests).
  std::size_t calls_waiting() const { return cache_lock_.waiting(); }

 private:
  friend webview::Task<lcu::Result<LocalizedNames, std::string>> localized_names(NamesClient& names, Language lang);

  HttpClient http_;
  std::string base_url_;
  webview::AsyncMutex cache_lock_;            // held across the downloads of a call
  std::map<Language, LocalizedNames> cache_;  // guarded by cache_lock_; entries are only added
};

// Builds the names client for `mirror_origin`; `root_pem`, when given, is trusted in place of the
// system's roots (the test build's loopback mirror). Fails with the HTTP client's build error.
lcu::Result<std::shared_ptr<NamesClient>, std::string> make_names_client(
    std::string_view mirror_origin, std::optional<std::string> root_pem = std::nullopt);

// The body of the `localized_names` command: the names in `lang`, or an error text (the HTTP
// client's, the JSON reader's, or "HTTP <status> skins.json"). No text depends on the UI language.
// `names` must outlive the task.
webview::Task<lcu::Result<LocalizedNames, std::string>> localized_names(NamesClient& names, Language lang);

// GET base_url/<locale>/v1/<file> as one JSON document. Errors: the transport's text, "HTTP
// <status> <file>" for an answer outside 2xx (a redirect included), the JSON reader's text.
lcu::Result<nlohmann::json, std::string> fetch_game_data_file(const HttpClient& http, std::string_view base_url,
                                                              Language lang, std::string_view file);

// The four maps from the documents of one language; a document that is absent or cannot be read
// leaves its map empty. `cosmetic_docs` holds the GAME_DATA_FILES documents that arrived, in
// table order, each with its category.
struct NamesDocuments {
  nlohmann::json skins;
  std::optional<nlohmann::json> icons;
  std::optional<nlohmann::json> champions;
  std::vector<std::pair<lcu::model::ItemCategory, nlohmann::json>> cosmetic_docs;
};
LocalizedNames build_localized_names(Language lang, NamesDocuments documents);

}  // namespace lt::backend

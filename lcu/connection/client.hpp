#pragma once
// The HTTPS client of the League client's local API. It talks only to loopback on the port that
// discovery found, authenticates with the client's own password, and trusts exactly one
// authority: the League client's root certificate compiled into the program (every server
// certificate goes through LoopbackCaVerifier).
//
// A client never changes after it is built. Copies are cheap and share the connection pool, the
// TLS session cache and the verifier (and so its certificate record); copies may issue requests
// from several threads at once.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "lcu/connection/connection_status.hpp"
#include "lcu/connection/discovery.hpp"
#include "lcu/connection/error.hpp"
#include "lcu/connection/loopback_verifier.hpp"
#include "lcu/connection/peer_cert_info.hpp"
#include "lcu/util/body_watcher.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/util/build_settings.hpp"
#include "lcu/util/result.hpp"

namespace lcu {

// The League client's published root certificate (lcu/connection/riotgames.pem), compiled in.
extern const std::string_view kEmbeddedRootPem;

inline constexpr std::string_view kLcuUserAgent = "lol-trovanta/" LCU_APP_VERSION;

// Everything a test may change about a client. The defaults are the shipped program's values;
// the program itself never passes anything else, so no setting, file or environment variable
// can swap the trusted root.
struct LcuClientOptions {
  std::string root_pem = std::string(kEmbeddedRootPem);
  std::chrono::milliseconds connect_timeout{3000};  // TCP connect and TLS handshake
  std::chrono::milliseconds total_timeout{15000};   // sending until the body's last byte
  // A body larger than this fails with Http instead of exhausting memory.
  std::size_t max_body_bytes = std::size_t{256} * 1024 * 1024;
  // The loopback address in the base URL ("127.0.0.2", "[::1]"); a test seam for the target check.
  std::string host = "127.0.0.1";
  LoopbackCaVerifier::Clock clock;  // the verifier's current time; empty: the system clock
};

// The raw answer of `get`: any status, the whole body.
struct RawResponse {
  std::uint16_t status = 0;
  std::string body;                               // bytes, as received
  std::chrono::steady_clock::duration elapsed{};  // from before the request until the last byte
};

// The answer of "/lol-summoner/v1/current-summoner". Missing members keep these defaults.
struct Summoner {
  std::string puuid;
  std::string game_name;
  std::string tag_line;
  std::string display_name;
  std::uint64_t summoner_id = 0;
  std::uint64_t account_id = 0;
  std::int64_t summoner_level = 0;
  std::int64_t profile_icon_id = 0;
  friend bool operator==(const Summoner&, const Summoner&) = default;
};

// A JSON object only: an array in its place does not read.
constexpr auto json_record(json::For<Summoner>) {
  using json::field;
  return json::record<Summoner>(
             "Summoner", field("puuid", &Summoner::puuid), field("game_name", &Summoner::game_name),
             field("tag_line", &Summoner::tag_line), field("display_name", &Summoner::display_name),
             field("summoner_id", &Summoner::summoner_id), field("account_id", &Summoner::account_id),
             field("summoner_level", &Summoner::summoner_level), field("profile_icon_id", &Summoner::profile_icon_id))
      .camel_case();
}

// The answer of "/riotclient/region-locale"; only "region" is read.
struct RegionLocale {
  std::string region;
  friend bool operator==(const RegionLocale&, const RegionLocale&) = default;
};

// A JSON object only, like Summoner.
constexpr auto json_record(json::For<RegionLocale>) {
  return json::record<RegionLocale>("RegionLocale", json::field("region", &RegionLocale::region)).camel_case();
}

namespace detail {
class HttpSession;
}

// True when `path` may be appended to the base URL: it starts with one "/" (a lone "/" passes),
// holds no "://", "..", "#", "@", Unicode White_Space or control character (U+0000-001F,
// U+007F-009F), and is valid UTF-8. Query strings and percent-escapes pass unchanged.
bool is_valid_lcu_path(std::string_view path);

class LcuClient {
 public:
  const std::string& base_url() const { return base_url_; }
  const std::string& password() const { return password_; }
  const CredentialSource& source() const { return source_; }
  std::optional<std::uint32_t> pid() const { return pid_; }
  std::uint16_t port() const { return port_; }
  std::chrono::milliseconds connect_timeout() const;
  std::chrono::milliseconds total_timeout() const;
  std::size_t max_body_bytes() const;

  // The verifier every full handshake of this client (and its copies) goes through.
  const std::shared_ptr<LoopbackCaVerifier>& verifier() const { return verifier_; }
  std::optional<PeerCertInfo> last_peer_info() const { return verifier_->last_peer_info(); }

  // GET base_url + path. A status outside 2xx is not an error here. Fails with InvalidPath
  // (no request made) or Http (connect, TLS, send, receive, timeout, body too large).
  // A kept-alive connection the server closed just as the request went out on it loses the
  // request before any byte of an answer arrives; libcurl then sends it once more on a fresh
  // connection, and the client keeps that (a GET changes nothing). Nothing else is ever sent
  // twice: not a request on a fresh connection, not one whose answer had begun.
  Result<RawResponse, LcuError> get(std::string_view path) const;
  // The same, telling `watcher` of a 2xx body that announced its length while it arrives.
  Result<RawResponse, LcuError> get(std::string_view path, BodyWatcher& watcher) const;

  // GET that requires 2xx and decodes the whole body as one JSON document of type T: a record
  // such as Summoner or RegionLocale (strict: wrong kinds, null and repeated members fail),
  // nlohmann::json (any document; members in ascending byte order, last repeat wins) or
  // std::string (a JSON string). Nesting deeper than 127 levels fails. Adds Status and Json
  // to get's errors.
  template <class T>
  Result<T, LcuError> get_json(std::string_view path) const {
    auto body = get_success_body(path);
    if (!body) return fail(std::move(body.error()));
    Result<T, json::JsonError> value = [&] {
      if constexpr (std::is_same_v<T, nlohmann::json>) {
        return json::parse_value(*body);
      } else {
        return json::read<T>(*body);
      }
    }();
    if (!value) return fail(LcuError::Json{std::move(value.error().message)});
    return std::move(*value);
  }

 private:
  friend Result<LcuClient, LcuError> build_lcu_client(const LcuCredentials&, const LcuClientOptions&);
  LcuClient() = default;
  Result<RawResponse, LcuError> get_watched(std::string_view path, BodyWatcher* watcher) const;
  // get, then the Status check; the body on 2xx.
  Result<std::string, LcuError> get_success_body(std::string_view path) const;

  std::string base_url_;
  std::string password_;
  CredentialSource source_;
  std::optional<std::uint32_t> pid_;
  std::uint16_t port_ = 0;
  std::shared_ptr<detail::HttpSession> http_;
  std::shared_ptr<LoopbackCaVerifier> verifier_;
};

// Builds a client for the credentials; does no I/O. Fails with Tls when the root certificate or
// the TLS set-up is unusable, with Http when the HTTP client cannot be made.
Result<LcuClient, LcuError> build_lcu_client(const LcuCredentials& credentials, const LcuClientOptions& options = {});

// The "Authorization" value for the password: "Basic " + base64("riot:" + password), the whole
// password whatever it holds.
std::string lcu_authorization_value(std::string_view password);

}  // namespace lcu

#pragma once
// The back end's one statement about the League client connection, and the two records that
// travel inside it. Plain values: each owns its texts, a copy is a deep copy, and equality is
// field by field (texts byte for byte), which is what decides whether a new status is published.
// Their tables at the end give their JSON forms and binding descriptions.
#include <cstdint>
#include <string>
#include <variant>

#include "lcu/json/record.hpp"

namespace lcu {

// Where the client's port and password came from.
struct CredentialSource {
  // From the client process's command line.
  struct ProcessCommandLine {
    friend bool operator==(const ProcessCommandLine&, const ProcessCommandLine&) = default;
  };
  // From the lockfile at `path` (the path as display text).
  struct Lockfile {
    std::string path;
    friend bool operator==(const Lockfile&, const Lockfile&) = default;
  };

  std::variant<ProcessCommandLine, Lockfile> value;

  friend bool operator==(const CredentialSource&, const CredentialSource&) = default;
};

// The logged-in player's short identity for the page.
struct SummonerBrief {
  std::string game_name;
  std::string tag_line;
  std::uint32_t summoner_level = 0;
  std::uint32_t profile_icon_id = 0;

  friend bool operator==(const SummonerBrief&, const SummonerBrief&) = default;
};

struct ConnectionStatus {
  // No check has run yet.
  struct Starting {
    friend bool operator==(const Starting&, const Starting&) = default;
  };
  // Discovery found no client.
  struct NotRunning {
    std::uint32_t retry_in_ms = 0;
    friend bool operator==(const NotRunning&, const NotRunning&) = default;
  };
  // A client answers on `port`, but no player is logged in (yet).
  struct NotLoggedIn {
    std::uint16_t port = 0;
    std::uint32_t retry_in_ms = 0;
    friend bool operator==(const NotLoggedIn&, const NotLoggedIn&) = default;
  };
  // The client on `port` answered with the logged-in player.
  struct Connected {
    std::uint16_t port = 0;
    CredentialSource source;
    SummonerBrief summoner;
    friend bool operator==(const Connected&, const Connected&) = default;
  };
  // Discovery, the client build or the request failed; `message` is a finished user text.
  struct Error {
    std::string message;
    std::uint32_t retry_in_ms = 0;
    friend bool operator==(const Error&, const Error&) = default;
  };

  std::variant<Starting, NotRunning, NotLoggedIn, Connected, Error> value;

  friend bool operator==(const ConnectionStatus&, const ConnectionStatus&) = default;
};

// ---- declarations: wire forms and binding descriptions (lcu/json/record.hpp) --------------
// Each union is one object: its tag ("kind", "state") first, then the alternative's members.

constexpr auto json_record(json::For<CredentialSource::ProcessCommandLine>) {
  return json::record<CredentialSource::ProcessCommandLine>("ProcessCommandLine").camel_case();
}
constexpr auto json_record(json::For<CredentialSource::Lockfile>) {
  return json::record<CredentialSource::Lockfile>("Lockfile", json::field("path", &CredentialSource::Lockfile::path))
      .camel_case();
}
constexpr auto json_union(json::For<CredentialSource>) {
  return json::tagged_union<CredentialSource>(
             "CredentialSource", "kind", &CredentialSource::value,
             json::alternative<CredentialSource::ProcessCommandLine>("ProcessCommandLine"),
             json::alternative<CredentialSource::Lockfile>("Lockfile"))
      .camel_case()
      .described("lcu::discovery")
      .doc("Woher die Zugangsdaten stammen.");
}

constexpr auto json_record(json::For<SummonerBrief>) {
  using json::field;
  return json::record<SummonerBrief>("SummonerBrief", field("game_name", &SummonerBrief::game_name),
                                     field("tag_line", &SummonerBrief::tag_line),
                                     field("summoner_level", &SummonerBrief::summoner_level),
                                     field("profile_icon_id", &SummonerBrief::profile_icon_id))
      .camel_case()
      .described("lcu::watcher")
      .doc("Kurzinfo zum eingeloggten Account für die UI.");
}

constexpr auto json_record(json::For<ConnectionStatus::Starting>) {
  return json::record<ConnectionStatus::Starting>("Starting").camel_case();
}
constexpr auto json_record(json::For<ConnectionStatus::NotRunning>) {
  using S = ConnectionStatus::NotRunning;
  return json::record<S>("NotRunning", json::field("retry_in_ms", &S::retry_in_ms)).camel_case();
}
constexpr auto json_record(json::For<ConnectionStatus::NotLoggedIn>) {
  using S = ConnectionStatus::NotLoggedIn;
  return json::record<S>("NotLoggedIn", json::field("port", &S::port), json::field("retry_in_ms", &S::retry_in_ms))
      .camel_case();
}
constexpr auto json_record(json::For<ConnectionStatus::Connected>) {
  using S = ConnectionStatus::Connected;
  return json::record<S>("Connected", json::field("port", &S::port), json::field("source", &S::source),
                         json::field("summoner", &S::summoner))
      .camel_case();
}
constexpr auto json_record(json::For<ConnectionStatus::Error>) {
  using S = ConnectionStatus::Error;
  return json::record<S>("Error", json::field("message", &S::message), json::field("retry_in_ms", &S::retry_in_ms))
      .camel_case();
}
constexpr auto json_union(json::For<ConnectionStatus>) {
  using S = ConnectionStatus;
  using json::alternative;
  return json::tagged_union<ConnectionStatus>(
             "ConnectionStatus", "state", &S::value,
             alternative<S::Starting>("Starting").doc("Noch keine Prüfung gelaufen."),
             alternative<S::NotRunning>("NotRunning").doc("Kein Client gefunden."),
             alternative<S::NotLoggedIn>("NotLoggedIn")
                 .doc("Client läuft, aber (noch) kein Summoner verfügbar: Login, Startphase."),
             alternative<S::Connected>("Connected"),
             alternative<S::Error>("Error").doc("Client gefunden, aber Verbindung/TLS scheitert."))
      .camel_case()
      .described("lcu::watcher");
}

// The compact JSON form the page receives (event payload and `get_status` answer alike):
// "state" first, then the variant's fields in declared order under camelCase keys.
std::string serialize_connection_status(const ConnectionStatus& status);

}  // namespace lcu

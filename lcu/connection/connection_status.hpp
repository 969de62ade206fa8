#pragma once
// The back end's one statement about the League client connection, and the two records that
// travel inside it. Plain values: each owns its texts, a copy is a deep copy, and equality is
// field by field (texts byte for byte), which is what decides whether a new status is published.
#include <cstdint>
#include <string>
#include <variant>

namespace lcu {

namespace json {
class JsonWriter;
}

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

// The compact JSON form the page receives (event payload and `get_status` answer alike):
// "state" first, then the variant's fields in declared order under camelCase keys.
std::string serialize_connection_status(const ConnectionStatus& status);

// The same forms as values of a larger document (the raw dump's manifest writes the source):
// {"kind":"processCommandLine"} or {"kind":"lockfile","path":...}.
void write_connection_status(json::JsonWriter& out, const ConnectionStatus& status);
void write_credential_source(json::JsonWriter& out, const CredentialSource& source);
void write_summoner_brief(json::JsonWriter& out, const SummonerBrief& summoner);

}  // namespace lcu

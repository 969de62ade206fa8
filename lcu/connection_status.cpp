/*
 * Builds compact JSON text for a connection status, a credential source and a summoner summary by
 * appending literal fragments and escaped values to one output string, with no JSON tree built in
 * between. serialize_connection_status passes the status variant to StatusWriter through
 * std::visit. Each overload writes a "state" tag and that state's own fields. The connected state
 * nests the source and summoner objects, written by the same helpers the other two public
 * functions use.
 */
#include "lcu/connection_status.hpp"

#include <nlohmann/json.hpp>

namespace lcu {
namespace {

// Standard JSON string escaping, non-ASCII kept as UTF-8; ill-formed UTF-8 is replaced rather
// than thrown on, so a status can always be written.
void append_string(std::string& out, const std::string& text) {
  // dump(-1, ...) writes one line with no indentation and includes the surrounding quotes, so the
  // result is appended as a complete JSON value. The false argument leaves non-ASCII bytes
  // unescaped. For example, the text a"b becomes "a\"b".
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_uint(std::string& out, std::uint64_t value) { out += std::to_string(value); }

void append_source(std::string& out, const CredentialSource& source) {
  // Only the lockfile alternative carries a field; any other alternative of the variant is written
  // as processCommandLine with no further members.
  if (const auto* lockfile = std::get_if<CredentialSource::Lockfile>(&source.value)) {
    out += R"({"kind":"lockfile","path":)";
    append_string(out, lockfile->path);
    out += '}';
  } else {
    out += R"({"kind":"processCommandLine"})";
  }
}

void append_summoner(std::string& out, const SummonerBrief& s) {
  out += R"({"gameName":)";
  append_string(out, s.game_name);
  out += R"(,"tagLine":)";
  append_string(out, s.tag_line);
  out += R"(,"summonerLevel":)";
  append_uint(out, s.summoner_level);
  out += R"(,"profileIconId":)";
  append_uint(out, s.profile_icon_id);
  out += '}';
}

struct StatusWriter {
  std::string& out;
  void operator()(const ConnectionStatus::Starting&) const { out += R"({"state":"starting"})"; }
  void operator()(const ConnectionStatus::NotRunning& v) const {
    out += R"({"state":"notRunning","retryInMs":)";
    append_uint(out, v.retry_in_ms);
    out += '}';
  }
  void operator()(const ConnectionStatus::NotLoggedIn& v) const {
    out += R"({"state":"notLoggedIn","port":)";
    append_uint(out, v.port);
    out += R"(,"retryInMs":)";
    append_uint(out, v.retry_in_ms);
    out += '}';
  }
  void operator()(const ConnectionStatus::Connected& v) const {
    out += R"({"state":"connected","port":)";
    append_uint(out, v.port);
    out += R"(,"source":)";
    append_source(out, v.source);
    out += R"(,"summoner":)";
    append_summoner(out, v.summoner);
    out += '}';
  }
  void operator()(const ConnectionStatus::Error& v) const {
    out += R"({"state":"error","message":)";
    append_string(out, v.message);
    out += R"(,"retryInMs":)";
    append_uint(out, v.retry_in_ms);
    out += '}';
  }
};

}  // namespace

std::string serialize_connection_status(const ConnectionStatus& status) {
  std::string out;
  // std::visit calls the overload for the alternative the variant holds; StatusWriter keeps a
  // reference to out, so every write lands in this local string. An alternative with no matching
  // overload would fail to compile.
  std::visit(StatusWriter{out}, status.value);
  return out;
}

std::string serialize_credential_source(const CredentialSource& source) {
  std::string out;
  append_source(out, source);
  return out;
}

std::string serialize_summoner_brief(const SummonerBrief& summoner) {
  std::string out;
  append_summoner(out, summoner);
  return out;
}

}  // namespace lcu

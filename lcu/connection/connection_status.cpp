#include "lcu/connection/connection_status.hpp"

#include "lcu/util/json_writer.hpp"

namespace lcu {
namespace {

struct StatusWriter {
  json::JsonWriter& out;
  void operator()(const ConnectionStatus::Starting&) const {
    out.begin_object().member("state", "starting").end_object();
  }
  void operator()(const ConnectionStatus::NotRunning& v) const {
    out.begin_object().member("state", "notRunning").member("retryInMs", v.retry_in_ms).end_object();
  }
  void operator()(const ConnectionStatus::NotLoggedIn& v) const {
    out.begin_object()
        .member("state", "notLoggedIn")
        .member("port", v.port)
        .member("retryInMs", v.retry_in_ms)
        .end_object();
  }
  void operator()(const ConnectionStatus::Connected& v) const {
    out.begin_object().member("state", "connected").member("port", v.port).key("source");
    write_credential_source(out, v.source);
    out.key("summoner");
    write_summoner_brief(out, v.summoner);
    out.end_object();
  }
  void operator()(const ConnectionStatus::Error& v) const {
    out.begin_object()
        .member("state", "error")
        .member("message", v.message)
        .member("retryInMs", v.retry_in_ms)
        .end_object();
  }
};

}  // namespace

void write_credential_source(json::JsonWriter& out, const CredentialSource& source) {
  out.begin_object();
  if (const auto* lockfile = std::get_if<CredentialSource::Lockfile>(&source.value)) {
    out.member("kind", "lockfile").member("path", lockfile->path);
  } else {
    out.member("kind", "processCommandLine");
  }
  out.end_object();
}

void write_summoner_brief(json::JsonWriter& out, const SummonerBrief& s) {
  out.begin_object()
      .member("gameName", s.game_name)
      .member("tagLine", s.tag_line)
      .member("summonerLevel", s.summoner_level)
      .member("profileIconId", s.profile_icon_id)
      .end_object();
}

void write_connection_status(json::JsonWriter& out, const ConnectionStatus& status) {
  std::visit(StatusWriter{out}, status.value);
}

std::string serialize_connection_status(const ConnectionStatus& status) {
  json::JsonWriter out;
  write_connection_status(out, status);
  return std::move(out).take();
}

}  // namespace lcu

// fake-website: the website's account API over HTTPS on a loopback port, for end-to-end tests of
// the desktop program: a link challenge, its check, tokens, the account facts and snapshot
// uploads, as the website answers them for one player who links this device and uploads.
//
//   fake-website --write-ca FILE --secret S --access-token A --refresh-token R [--delay-ms MS]
//
// --write-ca writes the test root that issued the server's certificate as PEM to FILE. The link
// secret and the tokens are the test's, so that it can look for them wherever the program may
// have left them. Once it listens it prints its port on stdout; then one JSON line per request:
// {"method", "path", "status" (of the answer), "authorization" (the header sent, or null),
// "body" (the JSON body in its member order, gzip decoded; null without one)}.
// With --delay-ms every answer waits that long before it is sent (cut short when the server
// ends), as a slow website does. The check of a challenge answers "not linked yet" until the line "icon-set" arrives on
// stdin, as the website does until the player has selected the icon; the check and the endpoints that need the access
// token refuse a wrong secret or token. An upload is answered with the number of items it carried, and notes whether it
// carried the signed-inventory evidence. The server ends when stdin ends. Flags take their value as "--flag=value" or
// as the next argument.
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lcu/util/time_text.hpp"
#include "testsupport/fake_website.hpp"
#include "testsupport/tool_args.hpp"

namespace {

using nlohmann::json;
using testsupport::error_reply;
using testsupport::json_reply;
using testsupport::WebsiteReply;
using testsupport::WebsiteRequest;

struct Arguments {
  std::string write_ca;
  std::string secret;
  std::string access_token;
  std::string refresh_token;
  std::chrono::milliseconds delay{0};
};

[[noreturn]] void usage(const std::string& problem) {
  testsupport::exit_with_usage(
      "fake-website", "fake-website --write-ca FILE --secret S --access-token A --refresh-token R [--delay-ms MS]",
      problem);
}

Arguments parse_arguments(int argc, char** argv) {
  Arguments args;
  testsupport::ToolArgs flags(argc, argv, usage);
  while (flags.next()) {
    const std::string_view name = flags.name();
    if (name == "--write-ca") {
      args.write_ca = flags.value();
    } else if (name == "--secret") {
      args.secret = flags.value();
    } else if (name == "--access-token") {
      args.access_token = flags.value();
    } else if (name == "--refresh-token") {
      args.refresh_token = flags.value();
    } else if (name == "--delay-ms") {
      args.delay = std::chrono::milliseconds(flags.number(flags.value(), 3'600'000, "delay"));
    } else {
      usage("unexpected argument: " + std::string(flags.arg()));
    }
  }
  if (args.write_ca.empty() || args.secret.empty() || args.access_token.empty() || args.refresh_token.empty()) {
    usage("every flag is required");
  }
  return args;
}

constexpr std::string_view kDeviceName = "LoL Trovanta Desktop";
constexpr std::string_view kChallengeId = "challenge-1";
constexpr std::string_view kNonce = "nonce-1";
constexpr std::string_view kProfilePath = "/u/e2e-player";
constexpr unsigned kIconId = 29;
constexpr unsigned kCurrentIconId = 23;  // the typical generated account's

std::string in_minutes(int minutes) {
  return lcu::format_rfc3339_utc(std::chrono::system_clock::now() + std::chrono::minutes(minutes));
}

bool has_strings(const nlohmann::ordered_json& body, std::initializer_list<std::string_view> members) {
  if (!body.is_object()) return false;
  for (const auto member : members) {
    const auto it = body.find(member);
    if (it == body.end() || !it->is_string()) return false;
  }
  return true;
}

// The website's account state: one player, one challenge, one set of tokens.
class Website {
 public:
  explicit Website(const Arguments& args) : args_(args) {}

  WebsiteReply link_start(const WebsiteRequest& request) {
    const auto body = request.json();
    if (!has_strings(body, {"deviceName", "gameName", "puuid", "region", "tagLine"}) ||
        body["deviceName"].get<std::string>() != kDeviceName) {
      return error_reply(400, "bad_request");
    }
    std::lock_guard lock(mutex_);
    riot_id_ = body["gameName"].get<std::string>() + "#" + body["tagLine"].get<std::string>();
    return json_reply(200, {{"iconId", kIconId},
                            {"iconName", {{"de", "Blauer Pinguin"}, {"en", "Blue Penguin"}}},
                            {"expiresAt", in_minutes(10)},
                            {"riotId", riot_id_},
                            {"challengeId", kChallengeId},
                            {"secret", args_.secret}});
  }

  WebsiteReply link_verify(const WebsiteRequest& request) const {
    if (request.json() != nlohmann::ordered_json{{"challengeId", kChallengeId}, {"secret", args_.secret}}) {
      return error_reply(404, "challenge_not_found");
    }
    if (!icon_set_) return json_reply(200, {{"linked", false}, {"iconId", kIconId}, {"currentIconId", kCurrentIconId}});
    return json_reply(200, {{"linked", true},
                            {"profilePath", kProfilePath},
                            {"accessToken", args_.access_token},
                            {"accessExpiresAt", in_minutes(60)},
                            {"refreshToken", args_.refresh_token},
                            {"refreshExpiresAt", in_minutes(60 * 24 * 30)}});
  }

  WebsiteReply me(const WebsiteRequest& request) {
    if (!authorized(request)) return error_reply(401, "unauthorized");
    std::lock_guard lock(mutex_);
    return json_reply(200, {{"riotId", riot_id_},
                            {"profilePath", kProfilePath},
                            {"lastUpload", last_upload_ ? json(*last_upload_) : json()},
                            {"visibility", "public"}});
  }

  WebsiteReply upload_challenge(const WebsiteRequest& request) const {
    if (!authorized(request)) return error_reply(401, "unauthorized");
    if (request.json() != nlohmann::ordered_json::object()) return error_reply(400, "bad_request");
    return json_reply(200, {{"nonce", kNonce}});
  }

  WebsiteReply snapshot(const WebsiteRequest& request) {
    if (!authorized(request)) return error_reply(401, "unauthorized");
    const auto body = request.json();
    if (request.header("content-encoding") != "gzip" || !request.body_decoded || !body.is_object() ||
        body.value("nonce", "") != kNonce || !body.contains("items") || !body["items"].is_array()) {
      return error_reply(400, "invalid_snapshot");
    }
    std::lock_guard lock(mutex_);
    last_upload_ = lcu::now_rfc3339();
    // The signature of the evidence is not checked here: the answer says whether it came.
    const bool evidence = body.contains("evidence");
    return json_reply(200,
                      {{"snapshotId", "snapshot-1"},
                       {"trustLevel", "plausible"},
                       {"items", body["items"].size()},
                       {"findings", json::array({{{"rule", evidence ? "evidence_unchecked" : "evidence_missing"}}})},
                       {"profilePath", kProfilePath}});
  }

  void set_icon() { icon_set_ = true; }

 private:
  bool authorized(const WebsiteRequest& request) const {
    return request.header("authorization") == "Bearer " + args_.access_token;
  }

  const Arguments& args_;
  std::atomic<bool> icon_set_{false};
  std::mutex mutex_;
  std::string riot_id_;
  std::optional<std::string> last_upload_;
};

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = parse_arguments(argc, argv);

  testsupport::StdoutLines out;

  try {
    Website website(args);
    testsupport::FakeWebsite server;
    // Every request is told on stdout with the status of its answer.
    auto route = [&server, &out, &args](std::string_view method, std::string_view path, auto answer) {
      server.answer_with(method, path, [&out, &args, answer](const WebsiteRequest& request) {
        WebsiteReply reply = answer(request);
        reply.delay = args.delay;
        const auto bearer = request.header("authorization");
        out.say(nlohmann::ordered_json{
            {"method", request.method},
            {"path", request.path},
            {"status", reply.status},
            {"authorization", bearer ? nlohmann::ordered_json(*bearer) : nlohmann::ordered_json()},
            {"body", request.json()}}
                    .dump());
        return reply;
      });
    };
    route("POST", "/api/v1/link/start", [&website](const WebsiteRequest& r) { return website.link_start(r); });
    route("POST", "/api/v1/link/verify", [&website](const WebsiteRequest& r) { return website.link_verify(r); });
    route("GET", "/api/v1/me", [&website](const WebsiteRequest& r) { return website.me(r); });
    route("POST", "/api/v1/upload/challenge",
          [&website](const WebsiteRequest& r) { return website.upload_challenge(r); });
    route("POST", "/api/v1/snapshots", [&website](const WebsiteRequest& r) { return website.snapshot(r); });

    if (!testsupport::write_root_pem(args.write_ca, testsupport::FakeWebsite::root_pem())) {
      usage("cannot write " + args.write_ca);
    }
    out.say(std::to_string(server.port()));
    for (std::string line; std::getline(std::cin, line);) {
      if (line == "icon-set") website.set_icon();
    }
    server.stop();
  } catch (const std::exception& e) {
    std::cerr << "fake-website: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

#pragma once
// A loopback HTTPS server that stands in for the community mirror of the game's static data:
// game-data documents under "/latest/plugins/rcp-be-lol-game-data/global/<locale>/v1/<file>",
// scripted failures per path (any status, a redirect, a malformed body, a dropped connection, a
// slow answer), and every request recorded in the order it arrived.
//
// Its certificate is issued by a test authority of its own (`root_pem()`); only a client told to
// trust that root (the test build, the tests) can talk to it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testsupport/loopback_https_server.hpp"  // Reply, RecordedRequest
#include "testsupport/test_pki.hpp"

namespace testsupport {

inline constexpr std::string_view kMirrorGameDataPath = "/latest/plugins/rcp-be-lol-game-data/global";

class FakeMirror {
 public:
  // Binds a free port on 127.0.0.1 and starts serving; throws std::runtime_error when it cannot.
  // `certificate` (with its key) lets a caller that trusts one test root for several fakes use
  // its own; unset, the server's certificate is issued by the mirror's own authority (root_pem()).
  explicit FakeMirror(std::optional<TestCert> certificate = std::nullopt);
  ~FakeMirror();
  FakeMirror(const FakeMirror&) = delete;
  FakeMirror& operator=(const FakeMirror&) = delete;

  std::uint16_t port() const { return server_.port(); }
  // "https://127.0.0.1:PORT": what the program takes as the mirror's origin.
  std::string origin() const;
  // The PEM of the mirror's own authority, which issues the default certificate.
  static const std::string& root_pem();
  // The path of one document: kMirrorGameDataPath + "/" + locale + "/v1/" + file.
  static std::string document_path(std::string_view locale, std::string_view file);

  // Serves `body` (status 200, application/json) for that locale and file.
  void serve(std::string_view locale, std::string_view file, std::string body);
  // The same with the bytes of a file, read now; throws when it cannot be read.
  void serve_file(std::string_view locale, std::string_view file, const std::filesystem::path& source);
  // Answers that locale and file with `reply` instead of its document (or its 404).
  void set_reply(std::string_view locale, std::string_view file, Reply reply);
  void clear_replies() { server_.clear_replies(); }

  // Requests in arrival order; request_paths() gives their targets.
  std::vector<RecordedRequest> requests() const { return server_.requests(); }
  std::vector<std::string> request_paths() const { return server_.request_targets(); }
  void clear_requests() { server_.clear_requests(); }

  // Stops serving and wakes every slow answer. Idempotent.
  void stop() { server_.stop(); }

 private:
  void handle(const httplib::Request& request, const RecordedRequest& record, httplib::Response& response);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> documents_;  // by path
  // Last: it stops serving before the documents its handler reads go away.
  LoopbackHttpsServer server_;
};

// The genuine game-data documents of testdata/game-data as the mirror serves them:
// "default" gets skins.zh_CN.2020-11.json as skins.json, champion-summary.json,
// summoner-icons.json, companions.json, tftdamageskins.json and tftmapskins.json; "de_de" gets
// the pt_BR captures (skins, champion summary, emotes, ward skins) and summoner-icons.json. So the
// two folders hold different names, and the cosmetic files missing from a folder answer 404.
void serve_game_data(FakeMirror& mirror);

}  // namespace testsupport

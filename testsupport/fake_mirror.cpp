/*
 * Serves game-data documents from an in-memory map keyed by full request path, with the underlying
 * server's scripted replies checked first. Tests fill the map through serve or serve_file while
 * handler threads read it, so both sides take mutex_.
 */
#include "testsupport/fake_mirror.hpp"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "testsupport/test_pki.hpp"
#include "testsupport/whole_file.hpp"

namespace testsupport {
namespace {

// Built on first use and shared by every FakeMirror in the process, so default certificates all
// come from one authority; function-local static initialization runs once even across threads.
const PeerPki& mirror_pki() {
  static const PeerPki pki = make_peer_pki("Trovanta Test Mirror Root", 7);
  return pki;
}

std::string read_bytes(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) throw std::runtime_error("fake mirror: cannot read " + path.string());
  return std::move(*bytes);
}

}  // namespace

FakeMirror::FakeMirror(std::optional<TestCert> certificate)
    : server_("fake mirror", certificate ? std::move(*certificate) : mirror_pki().server, LoopbackHttpsOptions{},
              [this](const httplib::Request& req, const RecordedRequest& record, httplib::Response& res) {
                handle(req, record, res);
              }) {}

FakeMirror::~FakeMirror() = default;

std::string FakeMirror::origin() const { return "https://127.0.0.1:" + std::to_string(port()); }

const std::string& FakeMirror::root_pem() {
  static const std::string pem = mirror_pki().root.cert_pem();
  return pem;
}

// Example: ("default", "skins.json") gives
// "/latest/plugins/rcp-be-lol-game-data/global/default/v1/skins.json".
std::string FakeMirror::document_path(std::string_view locale, std::string_view file) {
  std::string path(kMirrorGameDataPath);
  path.append("/").append(locale).append("/v1/").append(file);
  return path;
}

// Serving the same locale and file again replaces the earlier body.
void FakeMirror::serve(std::string_view locale, std::string_view file, std::string body) {
  std::lock_guard lock(mutex_);
  documents_[document_path(locale, file)] = std::move(body);
}

void FakeMirror::serve_file(std::string_view locale, std::string_view file, const std::filesystem::path& source) {
  serve(locale, file, read_bytes(source));
}

void FakeMirror::set_reply(std::string_view locale, std::string_view file, Reply reply) {
  server_.set_reply(document_path(locale, file), std::move(reply));
}

void FakeMirror::handle(const httplib::Request& req, const RecordedRequest& record, httplib::Response& res) {
  if (server_.answer_scripted(req, record, res)) return;
  std::optional<std::string> document;
  {
    std::lock_guard lock(mutex_);
    // Looks up record.path, so a query string is ignored, and copies the body out so the lock is
    // not held while answering.
    if (auto it = documents_.find(record.path); it != documents_.end()) document = it->second;
  }
  // Only GET gets the document; any other method, like an unknown path, answers 404.
  if (req.method == "GET" && document) {
    res.status = 200;
    res.set_content(std::move(*document), "application/json");
    return;
  }
  res.status = 404;
  res.set_content("Not Found", "text/plain");
}

void serve_game_data(FakeMirror& mirror) {
  // Each file is read now, so a missing testdata file throws here rather than at request time.
  const std::filesystem::path dir = std::filesystem::path(LT_TESTDATA_DIR) / "game-data";
  mirror.serve_file("default", "skins.json", dir / "skins.zh_CN.2020-11.json");
  mirror.serve_file("default", "champion-summary.json", dir / "champion-summary.json");
  mirror.serve_file("default", "summoner-icons.json", dir / "summoner-icons.json");
  mirror.serve_file("default", "companions.json", dir / "companions.json");
  mirror.serve_file("default", "tftdamageskins.json", dir / "tftdamageskins.json");
  mirror.serve_file("default", "tftmapskins.json", dir / "tftmapskins.json");
  mirror.serve_file("de_de", "skins.json", dir / "skins.pt_BR.2023.json");
  mirror.serve_file("de_de", "champion-summary.json", dir / "champion-summary.pt_BR.2023.json");
  mirror.serve_file("de_de", "summoner-icons.json", dir / "summoner-icons.json");
  mirror.serve_file("de_de", "summoner-emotes.json", dir / "summoner-emotes.pt_BR.2023.json");
  mirror.serve_file("de_de", "ward-skins.json", dir / "ward-skins.pt_BR.2023.json");
}

}  // namespace testsupport

#include "testsupport/fake_league_client.hpp"

#include <httplib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace testsupport {
namespace {

std::string read_file(const std::filesystem::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  return ok ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

std::string error_body(int status, std::string_view message) {
  return nlohmann::json{{"errorCode", "RPC_ERROR"}, {"httpStatus", status}, {"message", message}}
      .dump();
}

std::map<std::string, std::filesystem::path> load_index(const std::filesystem::path& folder) {
  std::map<std::string, std::filesystem::path> documents;
  if (folder.empty()) return documents;
  bool ok = false;
  const std::string text = read_file(folder / "index.json", ok);
  if (!ok) throw std::runtime_error("fake League client: no index.json in " + folder.string());
  const auto index = nlohmann::json::parse(text, nullptr, false);
  if (!index.is_object()) {
    throw std::runtime_error("fake League client: index.json is not a JSON object");
  }
  for (const auto& [target, file] : index.items()) {
    if (!file.is_string()) {
      throw std::runtime_error("fake League client: index entry " + target + " is not a name");
    }
    const std::filesystem::path relative(file.get<std::string>());
    const bool climbs = std::any_of(relative.begin(), relative.end(),
                                    [](const auto& part) { return part == ".."; });
    if (relative.empty() || relative.is_absolute() || climbs) {
      throw std::runtime_error("fake League client: index entry " + target +
                               " names a file outside the folder");
    }
    documents.emplace(target, folder / relative);
  }
  return documents;
}

}  // namespace

std::string basic_authorization(std::string_view password) {
  const std::string plain = "riot:" + std::string(password);
  std::string encoded(4 * ((plain.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size()));
  encoded.resize(static_cast<std::size_t>(n));
  return "Basic " + encoded;
}

namespace {

LoopbackHttpsOptions server_options(const FakeLeagueClientOptions& options) {
  LoopbackHttpsOptions server;
  server.host = options.host;
  server.port = options.port;
  server.min_tls_version = options.min_tls_version;
  server.max_tls_version = options.max_tls_version;
  server.signature_schemes = options.signature_schemes;
  server.session_resumption = options.session_resumption;
  server.keep_alive = options.keep_alive;
  server.expected_authorization = basic_authorization(options.password);
  return server;
}

}  // namespace

FakeLeagueClient::FakeLeagueClient(FakeLeagueClientOptions options)
    : options_(std::move(options)),
      documents_(load_index(options_.fixtures)),
      server_("fake League client",
              options_.certificate ? *options_.certificate : TestPki::shared().server(),
              server_options(options_),
              [this](const httplib::Request& req, const RecordedRequest& record,
                     httplib::Response& res) { handle(req, record, res); }) {}

FakeLeagueClient::~FakeLeagueClient() = default;

std::optional<std::filesystem::path> FakeLeagueClient::find_document(
    const std::string& target, const std::string& path) const {
  if (auto it = documents_.find(target); it != documents_.end()) return it->second;
  if (auto it = documents_.find(path); it != documents_.end()) return it->second;
  return std::nullopt;
}

void FakeLeagueClient::handle(const httplib::Request& req, const RecordedRequest& record,
                              httplib::Response& res) {
  if (!record.authorized) {
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"LeagueClient\"");
    res.set_content(error_body(401, "Unauthorized"), "application/json");
    return;
  }
  if (server_.answer_scripted(req, record, res)) return;
  if (auto file = find_document(record.target, record.path)) {
    bool ok = false;
    std::string body = read_file(*file, ok);
    if (!ok) {
      res.status = 500;
      res.set_content(error_body(500, "fixture file unreadable: " + file->string()),
                      "application/json");
      return;
    }
    res.status = 200;
    res.set_content(std::move(body), "application/json");
    return;
  }
  res.status = 404;
  res.set_content(error_body(404, "Invalid URI format"), "application/json");
}

}  // namespace testsupport

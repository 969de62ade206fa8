/*
 * Runs a fake of the League client's local API on top of LoopbackHttpsServer, whose handler
 * callback calls handle: each request is counted in flight, may be held back, has its
 * authorization checked, then is answered from a scripted reply, a fixture document from
 * index.json, or a 404. One mutex and condition variable guard the counters and hold settings
 * shared by handler threads and the test thread. The index is read and checked once in the
 * constructor, while each fixture file is read anew for every request that names it.
 */
#include "testsupport/fake_league_client.hpp"

#include <httplib.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "testsupport/whole_file.hpp"

namespace testsupport {
namespace {

// The JSON error body sent with the 401, 404 and 500 answers, e.g. error_body(404, "Invalid URI
// format") gives {"errorCode":"RPC_ERROR","httpStatus":404,"message":"Invalid URI format"}.
std::string error_body(int status, std::string_view message) {
  return nlohmann::json{{"errorCode", "RPC_ERROR"}, {"httpStatus", status}, {"message", message}}.dump();
}

}  // namespace

// The test root always replaces whatever root_pem the caller's options carry, so custom options
// still trust the fake's default certificate; a client that cannot be built throws with the
// formatted error instead of returning it.
lcu::LcuClient client_for_fake(const FakeLeagueClient& fake, lcu::LcuClientOptions options,
                               lcu::CredentialSource source) {
  lcu::LcuCredentials credentials;
  credentials.port = fake.port();
  credentials.password = fake.password();
  credentials.source = std::move(source);
  options.root_pem = TestPki::shared().root.cert_pem();
  auto client = lcu::build_lcu_client(credentials, options);
  if (!client) throw std::runtime_error("fake League client: " + lcu::fmt_lcu_error(client.error()));
  return std::move(*client);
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
  server.idle_timeout = options.idle_timeout;
  server.expected_authorization = lcu::lcu_authorization_value(options.password);
  return server;
}

}  // namespace

lcu::LcuClientOptions test_client_options() {
  lcu::LcuClientOptions options;
  options.root_pem = TestPki::shared().root.cert_pem();
  options.connect_timeout = std::chrono::minutes(1);
  options.total_timeout = std::chrono::minutes(2);
  return options;
}

// Member order matters: options_ is initialized before documents_ and server_, which both read it,
// and documents_ is complete before server_ exists to call handle through the captured this. An
// index error therefore throws before server_ is constructed.
FakeLeagueClient::FakeLeagueClient(FakeLeagueClientOptions options)
    : options_(std::move(options)),
      documents_(load_index(options_.fixtures)),
      server_("fake League client", options_.certificate ? *options_.certificate : TestPki::shared().server(),
              server_options(options_),
              [this](const httplib::Request& req, const RecordedRequest& record, httplib::Response& res) {
                handle(req, record, res);
              }) {}

FakeLeagueClient::~FakeLeagueClient() {
  // A held request would keep its connection thread, which the server joins as it goes.
  release_held();
}

void FakeLeagueClient::hold_path(std::string path) {
  std::lock_guard lock(in_flight_mutex_);
  held_path_ = std::move(path);
}

void FakeLeagueClient::release_held() {
  {
    std::lock_guard lock(in_flight_mutex_);
    held_path_.reset();
  }
  in_flight_cv_.notify_all();
}

bool FakeLeagueClient::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(in_flight_mutex_);
  return in_flight_cv_.wait_for(lock, timeout, [&] { return entered_ >= count; });
}

// An empty folder path means no documents and no file access. Each index member becomes one
// Document: a string is a file name, an object may set file, status, contentType and delayMs, and
// anything else throws.
std::map<std::string, FakeLeagueClient::Document> FakeLeagueClient::load_index(const std::filesystem::path& folder) {
  std::map<std::string, Document> documents;
  if (folder.empty()) return documents;
  const auto text = read_whole_file(folder / "index.json");
  if (!text) throw std::runtime_error("fake League client: no index.json in " + folder.string());
  const auto index = nlohmann::json::parse(*text, nullptr, false);
  if (!index.is_object()) {
    throw std::runtime_error("fake League client: index.json is not a JSON object");
  }
  auto bad = [](const std::string& target, const std::string& why) {
    return std::runtime_error("fake League client: index entry " + target + " " + why);
  };
  auto file_in_folder = [&](const std::string& target, const nlohmann::json& name) {
    if (!name.is_string()) throw bad(target, "is not a name");
    const std::filesystem::path relative(name.get<std::string>());
    // Any ".." component is refused, even one that would land back inside, e.g. "sub/../x.json".
    const bool climbs = std::any_of(relative.begin(), relative.end(), [](const auto& part) { return part == ".."; });
    if (relative.empty() || relative.is_absolute() || climbs) throw bad(target, "names a file outside the folder");
    return folder / relative;
  };
  for (const auto& [target, entry] : index.items()) {
    Document document;
    if (entry.is_object()) {
      // Every member must be one of the four known keys with a usable value; a status outside 100
      // to 599 (say 600), a negative delayMs or an unknown key all throw as an unusable member.
      for (const auto& [key, value] : entry.items()) {
        if (key == "file") {
          document.file = file_in_folder(target, value);
        } else if (key == "status" && value.is_number_unsigned() && value.get<unsigned>() >= 100 &&
                   value.get<unsigned>() <= 599) {
          document.status = value.get<int>();
        } else if (key == "contentType" && value.is_string()) {
          document.content_type = value.get<std::string>();
        } else if (key == "delayMs" && value.is_number_unsigned()) {
          document.delay = std::chrono::milliseconds(value.get<std::uint32_t>());
        } else {
          throw bad(target, "has an unusable member " + key);
        }
      }
    } else {
      document.file = file_in_folder(target, entry);
    }
    documents.emplace(target, std::move(document));
  }
  return documents;
}

std::size_t FakeLeagueClient::max_in_flight() const {
  std::lock_guard lock(in_flight_mutex_);
  return max_in_flight_;
}

void FakeLeagueClient::reset_max_in_flight() {
  std::lock_guard lock(in_flight_mutex_);
  // Restarts the maximum from the requests still in flight, not from zero, so a later
  // max_in_flight never drops below what is running now.
  max_in_flight_ = in_flight_;
}

void FakeLeagueClient::hold_until_in_flight(std::size_t count, std::chrono::milliseconds timeout,
                                            std::size_t pass_first) {
  std::lock_guard lock(in_flight_mutex_);
  hold_count_ = count;
  hold_timeout_ = timeout;
  hold_passes_ = pass_first;
}

void FakeLeagueClient::enter(const std::string& path) {
  std::unique_lock lock(in_flight_mutex_);
  max_in_flight_ = std::max(max_in_flight_, ++in_flight_);
  ++entered_;
  in_flight_cv_.notify_all();
  // A request for the held path waits here already counted in in_flight_ and entered_, so
  // wait_for_requests sees it; release_held clears held_path_ and notifies. An empty optional
  // never equals a path, so nothing waits when no path is held.
  in_flight_cv_.wait(lock, [&] { return held_path_ != path; });
  if (hold_count_ == 0) return;
  if (hold_passes_ > 0) {
    --hold_passes_;
    return;
  }
  // Example: hold_until_in_flight(3, t) with no passes: the first two requests wait here; the
  // third raises in_flight_ to 3, finds its predicate true at once, and clearing hold_count_ with
  // the notify below lets the first two go as well.
  in_flight_cv_.wait_for(lock, hold_timeout_, [this] { return hold_count_ == 0 || in_flight_ >= hold_count_; });
  // Reached or given up on: either way nothing is held any more.
  hold_count_ = 0;
  in_flight_cv_.notify_all();
}

void FakeLeagueClient::leave() {
  std::lock_guard lock(in_flight_mutex_);
  --in_flight_;
}

// The exact target wins: "/lol-inventory/v1/inventory?inventoryTypes=%5B%22EMOTE%22%5D" misses an
// exact CHAMPION entry and falls back to the path-only "/lol-inventory/v1/inventory"; a longer
// path such as ".../inventory/extra" matches neither.
const FakeLeagueClient::Document* FakeLeagueClient::find_document(const std::string& target,
                                                                  const std::string& path) const {
  if (auto it = documents_.find(target); it != documents_.end()) return &it->second;
  if (auto it = documents_.find(path); it != documents_.end()) return &it->second;
  return nullptr;
}

void FakeLeagueClient::handle(const httplib::Request& req, const RecordedRequest& record, httplib::Response& res) {
  enter(record.path);
  struct Leave {
    FakeLeagueClient& fake;
    ~Leave() { fake.leave(); }
  } leave{*this};
  // Authorization comes before scripted replies and documents, so a wrong password gets 401 even
  // for a scripted target.
  if (!record.authorized) {
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"LeagueClient\"");
    res.set_content(error_body(401, "Unauthorized"), "application/json");
    return;
  }
  if (server_.answer_scripted(req, record, res)) return;
  if (const Document* document = find_document(record.target, record.path)) {
    std::string body;
    // An index entry whose file was never written answers 500 naming the path, not 404.
    if (document->file) {
      auto bytes = read_whole_file(*document->file);
      if (bytes) body = std::move(*bytes);
      if (!bytes) {
        res.status = 500;
        res.set_content(error_body(500, "fixture file unreadable: " + document->file->string()), "application/json");
        return;
      }
    }
    // The delay follows the file read; when server_.pause gives false the answer is a bare 503
    // without the document.
    if (document->delay.count() > 0 && !server_.pause(document->delay)) {
      res.status = 503;
      return;
    }
    res.status = document->status;
    if (!body.empty()) res.set_content(std::move(body), document->content_type);
    return;
  }
  res.status = 404;
  res.set_content(error_body(404, "Invalid URI format"), "application/json");
}

}  // namespace testsupport

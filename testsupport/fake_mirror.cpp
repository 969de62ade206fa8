#include "testsupport/fake_mirror.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "testsupport/test_pki.hpp"

namespace testsupport {
namespace {

struct MirrorPki {
  TestCert root;
  TestCert server;
};

const MirrorPki& mirror_pki() {
  static const MirrorPki pki = [] {
    CertSpec ca;
    ca.subject = {{"CN", "Trovanta Test Mirror Root"}};
    ca.is_ca = true;
    ca.key = KeyKind::EcP256;
    ca.key_slot = 7;
    TestCert root = make_self_signed(ca);
    CertSpec leaf;  // CN and IP addresses 127.0.0.1, ::1
    leaf.key = KeyKind::EcP256;
    leaf.key_slot = 8;
    return MirrorPki{root, issue(root, leaf)};
  }();
  return pki;
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("fake mirror: cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

FakeMirror::FakeMirror(std::optional<TestCert> certificate) {
  const TestCert& server = certificate ? *certificate : mirror_pki().server;
  server_ = std::make_unique<httplib::SSLServer>(server.cert.get(), server.key.get());
  if (!server_->is_valid()) throw std::runtime_error("fake mirror: TLS set-up failed");
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    handle(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  server_->set_keep_alive_timeout(1);
  const int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("fake mirror: cannot listen on 127.0.0.1");
  port_ = static_cast<std::uint16_t>(port);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeMirror::~FakeMirror() { stop(); }

void FakeMirror::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopping_cv_.notify_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeMirror::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

const std::string& FakeMirror::root_pem() {
  static const std::string pem = mirror_pki().root.cert_pem();
  return pem;
}

std::string FakeMirror::document_path(std::string_view locale, std::string_view file) {
  std::string path(kMirrorGameDataPath);
  path.append("/").append(locale).append("/v1/").append(file);
  return path;
}

void FakeMirror::serve(std::string_view locale, std::string_view file, std::string body) {
  std::lock_guard lock(mutex_);
  documents_[document_path(locale, file)] = std::move(body);
}

void FakeMirror::serve_file(std::string_view locale, std::string_view file, const std::filesystem::path& source) {
  serve(locale, file, read_bytes(source));
}

void FakeMirror::set_reply(std::string_view locale, std::string_view file, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_.insert_or_assign(document_path(locale, file), std::move(reply));
}

void FakeMirror::clear_replies() {
  std::lock_guard lock(mutex_);
  replies_.clear();
}

std::vector<RecordedRequest> FakeMirror::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> FakeMirror::request_paths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& r : requests_) paths.push_back(r.target);
  return paths;
}

void FakeMirror::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

bool FakeMirror::pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  return !stopping_cv_.wait_for(lock, delay, [this] { return stopping_; });
}

void FakeMirror::handle(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest record;
  record.method = req.method;
  record.target = req.target;
  record.path = req.target.substr(0, req.target.find('?'));
  for (const auto& [key, value] : req.headers) record.headers.emplace_back(key, value);
  record.remote_port = req.remote_port;
  const std::string path = record.path;
  std::optional<Reply> scripted;
  std::optional<std::string> document;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(record));
    if (auto it = replies_.find(path); it != replies_.end()) scripted = it->second;
    if (auto it = documents_.find(path); it != documents_.end()) document = it->second;
  }
  if (scripted) return answer(*scripted, req, res);
  if (req.method == "GET" && document) {
    res.status = 200;
    res.set_content(std::move(*document), "application/json");
    return;
  }
  res.status = 404;
  res.set_content("Not Found", "text/plain");
}

void FakeMirror::answer(const Reply& scripted, const httplib::Request& req, httplib::Response& res) {
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, reply::Answer>) {
          res.status = r.status;
          res.set_content(r.body, r.content_type);
        } else if constexpr (std::is_same_v<R, reply::Redirect>) {
          res.set_redirect(r.location, r.status);
        } else if constexpr (std::is_same_v<R, reply::Slow>) {
          if (!pause(r.delay)) {
            res.status = 503;
            return;
          }
          res.status = r.status;
          res.set_content(r.body, "application/json");
        } else if constexpr (std::is_same_v<R, reply::Trickle>) {
          res.status = 200;
          res.set_chunked_content_provider(
              "application/json", [this, body = r.body, chunk = std::max<std::size_t>(r.chunk, 1),
                                   interval = r.interval](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                  sink.done();
                  return true;
                }
                if (offset > 0 && !pause(interval)) return false;
                return sink.write(body.data() + offset, std::min(chunk, body.size() - offset));
              });
        } else if constexpr (std::is_same_v<R, reply::Truncated>) {
          res.status = 200;
          res.set_content_provider(std::max(r.declared_length, r.body.size() + 1), "application/json",
                                   [body = r.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset == 0 && !body.empty()) sink.write(body.data(), body.size());
                                     return false;
                                   });
        } else if constexpr (std::is_same_v<R, reply::Close>) {
          if (req.ssl != nullptr) ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
          res.status = 500;
        }
      },
      scripted);
}

void serve_game_data(FakeMirror& mirror) {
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

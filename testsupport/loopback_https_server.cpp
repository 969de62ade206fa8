#include "testsupport/loopback_https_server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <type_traits>

namespace testsupport {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// httplib's own worker pool, counting the connections it is handed (one task per accepted
// connection).
class CountingTaskQueue final : public httplib::TaskQueue {
 public:
  explicit CountingTaskQueue(std::shared_ptr<std::atomic<std::size_t>> count)
      : count_(std::move(count)), pool_(CPPHTTPLIB_THREAD_POOL_COUNT) {}
  void enqueue(std::function<void()> fn) override {
    ++*count_;
    pool_.enqueue(std::move(fn));
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  std::shared_ptr<std::atomic<std::size_t>> count_;
  httplib::ThreadPool pool_;
};

// Where the pre-routing step parks a request's content-encoding while httplib reads the body.
constexpr const char* kParkedEncoding = "X-Loopback-Parked-Content-Encoding";

bool carries_body(const httplib::Request& req) {
  if (req.has_header("Transfer-Encoding")) return true;
  const std::string length = req.get_header_value("Content-Length");
  return !length.empty() && length != "0";
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return std::nullopt;
}

LoopbackHttpsServer::LoopbackHttpsServer(std::string name, TestCert certificate,
                                         LoopbackHttpsOptions options, Handler handler)
    : name_(std::move(name)),
      certificate_(std::move(certificate)),
      options_(std::move(options)),
      handler_(std::move(handler)) {
  server_ = std::make_unique<httplib::SSLServer>(
      [this](SSL_CTX& ctx) { return configure_tls(ctx); });
  if (!server_->is_valid()) throw std::runtime_error(name_ + ": TLS set-up failed");
  server_->new_task_queue = [count = connections_] { return new CountingTaskQueue(count); };
  // Requests without a body are answered here, before routing. A request with a body goes on to
  // the routes below, which run once httplib has read it; httplib then decodes a gzip or
  // deflate body first, so its content-encoding is parked under another name until the request
  // is recorded. The request object is httplib's own, not const; only this handler sees it so.
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (carries_body(req)) {
      auto& headers = const_cast<httplib::Request&>(req).headers;
      if (auto it = headers.find("Content-Encoding"); it != headers.end()) {
        std::string encoding = it->second;
        headers.erase(it);
        headers.emplace(kParkedEncoding, std::move(encoding));
      }
      return httplib::Server::HandlerResponse::Unhandled;
    }
    handle(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  const auto with_body = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_->Get(".*", with_body);
  server_->Post(".*", with_body);
  server_->Put(".*", with_body);
  server_->Patch(".*", with_body);
  server_->Delete(".*", with_body);
  server_->Options(".*", with_body);
  // Headers and body go out in separate writes; without this, Nagle's algorithm and the
  // client's delayed acknowledgement add some 40 ms to every answer.
  server_->set_tcp_nodelay(true);
  // Short, so that stop() does not wait long for a client that keeps an idle connection.
  server_->set_keep_alive_timeout(1);
  if (!options_.keep_alive) server_->set_keep_alive_max_count(1);

  int port = -1;
  if (options_.port == 0) {
    port = server_->bind_to_any_port(options_.host);
  } else if (server_->bind_to_port(options_.host, options_.port)) {
    port = options_.port;
  }
  if (port <= 0) {
    throw std::runtime_error(name_ + ": cannot listen on " + options_.host + ":" +
                             std::to_string(options_.port));
  }
  port_ = static_cast<std::uint16_t>(port);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpsServer::~LoopbackHttpsServer() { stop(); }

void LoopbackHttpsServer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopping_cv_.notify_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

bool LoopbackHttpsServer::configure_tls(SSL_CTX& ctx) const {
  if (SSL_CTX_use_certificate(&ctx, certificate_.cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(&ctx, certificate_.key.get()) != 1 ||
      SSL_CTX_set_min_proto_version(&ctx, options_.min_tls_version) != 1 ||
      SSL_CTX_set_max_proto_version(&ctx, options_.max_tls_version) != 1) {
    return false;
  }
  if (!options_.signature_schemes.empty() &&
      SSL_CTX_set1_sigalgs_list(&ctx, options_.signature_schemes.c_str()) != 1) {
    return false;
  }
  if (!options_.session_resumption) {
    SSL_CTX_set_options(&ctx, SSL_OP_NO_TICKET);
    SSL_CTX_set_session_cache_mode(&ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(&ctx, 0);
  }
  return true;
}

void LoopbackHttpsServer::set_reply(const std::string& target_or_path, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_.insert_or_assign(target_or_path, std::move(reply));
}

void LoopbackHttpsServer::clear_replies() {
  std::lock_guard lock(mutex_);
  replies_.clear();
}

std::vector<RecordedRequest> LoopbackHttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> LoopbackHttpsServer::request_targets() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> targets;
  for (const auto& r : requests_) targets.push_back(r.target);
  return targets;
}

std::size_t LoopbackHttpsServer::connection_count() const { return connections_->load(); }

void LoopbackHttpsServer::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

bool LoopbackHttpsServer::pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  return !stopping_cv_.wait_for(lock, delay, [this] { return stopping_; });
}

void LoopbackHttpsServer::handle(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest record;
  record.method = req.method;
  record.target = req.target;
  record.path = req.target.substr(0, req.target.find('?'));
  for (const auto& [key, value] : req.headers)
    record.headers.emplace_back(iequals(key, kParkedEncoding) ? "Content-Encoding" : key, value);
  record.body = req.body;
  record.authorized = !options_.expected_authorization.empty() &&
                      req.get_header_value_count("Authorization") == 1 &&
                      req.get_header_value("Authorization") == options_.expected_authorization;
  if (req.ssl != nullptr) {
    SSL* ssl = const_cast<SSL*>(req.ssl);
    record.tls_resumed = SSL_session_reused(ssl) == 1;
    record.tls_version = SSL_version(ssl);
    const int count = SSL_get_sigalgs(ssl, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
      unsigned char sig = 0;
      unsigned char hash = 0;
      SSL_get_sigalgs(ssl, i, nullptr, nullptr, nullptr, &sig, &hash);
      record.peer_signature_schemes.push_back(static_cast<std::uint16_t>(hash << 8 | sig));
    }
  }
  record.remote_port = req.remote_port;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(record);
  }
  handler_(req, record, res);
}

bool LoopbackHttpsServer::answer_scripted(const httplib::Request& req,
                                          const RecordedRequest& record,
                                          httplib::Response& res) {
  std::optional<Reply> scripted;
  {
    std::lock_guard lock(mutex_);
    if (auto it = replies_.find(record.target); it != replies_.end()) {
      scripted = it->second;
    } else if (auto at_path = replies_.find(record.path); at_path != replies_.end()) {
      scripted = at_path->second;
    }
  }
  if (!scripted) return false;
  answer(*scripted, req, res);
  return true;
}

void LoopbackHttpsServer::answer(const Reply& scripted, const httplib::Request& req,
                                 httplib::Response& res) {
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
          const std::size_t chunk = std::max<std::size_t>(r.chunk, 1);
          if (r.chunked) {
            res.set_chunked_content_provider(
                "application/json",
                [this, body = r.body, chunk, interval = r.interval](std::size_t offset,
                                                                    httplib::DataSink& sink) {
                  if (offset >= body.size()) {
                    sink.done();
                    return true;
                  }
                  if (offset > 0 && !pause(interval)) return false;
                  return sink.write(body.data() + offset, std::min(chunk, body.size() - offset));
                });
            return;
          }
          res.set_content_provider(
              r.body.size(), "application/json",
              [this, body = r.body, chunk, interval = r.interval](
                  std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (offset > 0 && !pause(interval)) return false;
                return sink.write(body.data() + offset, std::min(chunk, length));
              });
        } else if constexpr (std::is_same_v<R, reply::Truncated>) {
          res.status = 200;
          res.set_content_provider(
              std::max(r.declared_length, r.body.size() + 1), "application/json",
              [body = r.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset == 0 && !body.empty()) sink.write(body.data(), body.size());
                return false;  // drops the connection before the announced end
              });
        } else if constexpr (std::is_same_v<R, reply::Close>) {
          if (req.ssl != nullptr) ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
          res.status = 500;
        }
      },
      scripted);
}

}  // namespace testsupport

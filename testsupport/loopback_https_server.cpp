/*
 * Runs an HTTPS server on a loopback port on its own thread and records every request before a
 * caller-supplied handler answers it. Construction sets up TLS from the given certificate and
 * options, routes every method through handle, binds, and returns once the server is running. A
 * TLS info callback tracks each server-side connection's socket by its SSL object, and an ex-data
 * free callback drops it again. This lets stop shut every open socket and wake pause waiters under
 * the same mutex. answer_scripted and answer give handlers a table of canned replies, looked up by
 * full target first, then by path.
 */
#include "testsupport/loopback_https_server.hpp"
#include "testsupport/header_name.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <stdexcept>
#include <type_traits>

namespace testsupport {
namespace {

// A thread for each connection, for as long as it stays open. cpp-httplib's own pool has a fixed
// number of threads, and each kept-alive connection holds one until it closes: a client with
// more idle connections than threads would make every further connection wait. It also counts
// the connections it is handed (one task per accepted connection).
class ThreadPerConnection final : public httplib::TaskQueue {
 public:
  // The count is shared with the server, so connection_count can read it without reaching into a
  // queue that httplib creates and owns.
  explicit ThreadPerConnection(std::shared_ptr<std::atomic<std::size_t>> count) : count_(std::move(count)) {}
  ~ThreadPerConnection() override { shutdown(); }

  void enqueue(std::function<void()> task) override {
    // Counted once per task, before its thread starts.
    ++*count_;
    std::lock_guard lock(mutex_);
    // Reaping finished threads on each enqueue keeps workers_ from growing with every closed
    // connection.
    join_finished();
    // Set only after the task returns, so join_finished joins only threads that have finished
    // their work.
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Worker{std::thread([task = std::move(task), done] {
                                task();
                                done->store(true);
                              }),
                              done});
  }

  void shutdown() override {
    std::vector<Worker> workers;
    {
      std::lock_guard lock(mutex_);
      // Taken out under the lock and joined outside it, so enqueue and on_idle are not blocked
      // while a connection is still running.
      workers.swap(workers_);
    }
    for (auto& worker : workers) {
      if (worker.thread.joinable()) worker.thread.join();
    }
  }

  // Finished threads are also reaped here, between connections.
  void on_idle() override {
    std::lock_guard lock(mutex_);
    join_finished();
  }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void join_finished() {
    std::erase_if(workers_, [](Worker& worker) {
      if (!worker.done->load()) return false;
      worker.thread.join();
      return true;
    });
  }

  std::shared_ptr<std::atomic<std::size_t>> count_;
  std::mutex mutex_;
  std::vector<Worker> workers_;
};

// Where the pre-routing step parks a request's content-encoding while httplib reads the body.
constexpr const char* kParkedEncoding = "X-Loopback-Parked-Content-Encoding";

bool carries_body(const httplib::Request& req) {
  // Any Transfer-Encoding counts as a body; otherwise the Content-Length must be present and other
  // than "0".
  if (req.has_header("Transfer-Encoding")) return true;
  const std::string length = req.get_header_value("Content-Length");
  return !length.empty() && length != "0";
}

}  // namespace

// First match in received order, compared without regard to case.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_header_name(key, name)) return value;
  }
  return std::nullopt;
}

LoopbackHttpsServer::LoopbackHttpsServer(std::string name, TestCert certificate, LoopbackHttpsOptions options,
                                         Handler handler)
    : name_(std::move(name)),
      certificate_(std::move(certificate)),
      options_(std::move(options)),
      handler_(std::move(handler)) {
  // The TLS context is set up by configure_tls; when that returns false, is_valid reports false
  // and construction throws.
  server_ = std::make_unique<httplib::SSLServer>([this](SSL_CTX& ctx) { return configure_tls(ctx); });
  if (!server_->is_valid()) throw std::runtime_error(name_ + ": TLS set-up failed");
  // The shared counter is captured by copy, so every queue httplib creates adds to the same count.
  server_->new_task_queue = [count = accepted_connections_] { return new ThreadPerConnection(count); };
  // Requests without a body are answered here, before routing. A request with a body goes on to
  // the routes below, which run once httplib has read it; httplib then decodes a gzip or
  // deflate body first, so its content-encoding is parked under another name until the request
  // is recorded. The request object is httplib's own, not const; only this handler sees it so.
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (carries_body(req)) {
      // Removing the header before httplib reads the body keeps it from decoding the body, so
      // record.body holds the bytes as sent.
      auto& headers = const_cast<httplib::Request&>(req).headers;
      if (auto it = headers.find("Content-Encoding"); it != headers.end()) {
        std::string encoding = it->second;
        headers.erase(it);
        headers.emplace(kParkedEncoding, std::move(encoding));
      }
      // Unhandled lets httplib read the body and then dispatch to the routes below.
      return httplib::Server::HandlerResponse::Unhandled;
    }
    handle(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  const auto with_body = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  // ".*" matches every target, so a request with a body reaches handle for each of these six
  // methods.
  server_->Get(".*", with_body);
  server_->Post(".*", with_body);
  server_->Put(".*", with_body);
  server_->Patch(".*", with_body);
  server_->Delete(".*", with_body);
  server_->Options(".*", with_body);
  // Headers and body go out in separate writes; without this, Nagle's algorithm and the
  // client's delayed acknowledgement add some 40 ms to every answer.
  server_->set_tcp_nodelay(true);
  // An idle kept-alive connection is closed after options_.idle_timeout.
  server_->set_keep_alive_timeout(options_.idle_timeout.count());
  // With keep-alive off, each connection serves one request and then closes.
  if (!options_.keep_alive) server_->set_keep_alive_max_count(1);

  int port = -1;
  // Port 0 asks for any free port. A failed bind leaves port at -1 (bind_to_any_port returns -1;
  // bind_to_port returns false), and the constructor throws.
  if (options_.port == 0) {
    port = server_->bind_to_any_port(options_.host);
  } else if (server_->bind_to_port(options_.host, options_.port)) {
    port = options_.port;
  }
  if (port <= 0) {
    throw std::runtime_error(name_ + ": cannot listen on " + options_.host + ":" + std::to_string(options_.port));
  }
  port_ = static_cast<std::uint16_t>(port);
  // The loop below waits until the listening thread reports running, so the constructor returns
  // with connections being accepted.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpsServer::~LoopbackHttpsServer() { stop(); }

void LoopbackHttpsServer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Ends the wait of every idle kept-alive connection; a connection still answering fails its
    // next read or write. The sockets are still open: forget() runs before they are closed.
    for (const auto& [ssl, socket] : connections_) ::shutdown(socket, SHUT_RDWR);
  }
  // Wakes every pause, which then returns false.
  stopping_cv_.notify_all();
  // Safe to repeat: a joined thread is no longer joinable, so a second stop skips the join.
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

int LoopbackHttpsServer::connection_index() {
  // One ex-data index for the process, created on first use, with on_ssl_free as its free
  // callback.
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &on_ssl_free);
  return index;
}

void LoopbackHttpsServer::on_tls_info(const SSL* ssl, int where, int) {
  // Reacts only to handshake starts; track skips any SSL object it already knows.
  if ((where & SSL_CB_HANDSHAKE_START) == 0) return;
  // The server pointer was stored on the context by configure_tls; contexts not set up here carry
  // none.
  auto* server = static_cast<LoopbackHttpsServer*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  if (server != nullptr) server->track(const_cast<SSL*>(ssl));
}

// Called for every SSL object the process frees, the clients' included; only those tracked here
// carry their server.
void LoopbackHttpsServer::on_ssl_free(void* parent, void* data, CRYPTO_EX_DATA*, int, long, void*) {
  // data is the pointer that track set; it is null for every SSL object that track never saw.
  if (data != nullptr) static_cast<LoopbackHttpsServer*>(data)->forget(static_cast<SSL*>(parent));
}

void LoopbackHttpsServer::track(SSL* ssl) {
  const int socket = SSL_get_fd(ssl);
  std::lock_guard lock(mutex_);
  if (connections_.contains(ssl)) return;  // a later handshake message of the same connection
  // Stored so on_ssl_free can find this server when OpenSSL frees the SSL object.
  SSL_set_ex_data(ssl, connection_index(), this);
  connections_.emplace(ssl, socket);
  // A handshake that starts after stop has begun is shut down at once.
  if (stopping_) ::shutdown(socket, SHUT_RDWR);
}

void LoopbackHttpsServer::forget(SSL* ssl) {
  std::lock_guard lock(mutex_);
  connections_.erase(ssl);
}

std::size_t LoopbackHttpsServer::open_connections() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

bool LoopbackHttpsServer::configure_tls(SSL_CTX& ctx) {
  SSL_CTX_set_app_data(&ctx, this);
  SSL_CTX_set_info_callback(&ctx, &LoopbackHttpsServer::on_tls_info);
  // Any failure returns false, which leaves the server invalid and makes the constructor throw.
  if (SSL_CTX_use_certificate(&ctx, certificate_.cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(&ctx, certificate_.key.get()) != 1 ||
      SSL_CTX_set_min_proto_version(&ctx, options_.min_tls_version) != 1 ||
      SSL_CTX_set_max_proto_version(&ctx, options_.max_tls_version) != 1) {
    return false;
  }
  // Left empty, the library's default signature algorithms apply.
  if (!options_.signature_schemes.empty() && SSL_CTX_set1_sigalgs_list(&ctx, options_.signature_schemes.c_str()) != 1) {
    return false;
  }
  if (!options_.session_resumption) {
    // Tickets and the session cache are both off, so every handshake is a full one and tls_resumed
    // stays false.
    SSL_CTX_set_options(&ctx, SSL_OP_NO_TICKET);
    SSL_CTX_set_session_cache_mode(&ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(&ctx, 0);
  }
  return true;
}

void LoopbackHttpsServer::set_reply(const std::string& target_or_path, Reply reply) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier reply for the same target or path.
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

// An atomic read; it needs no mutex.
std::size_t LoopbackHttpsServer::connection_count() const { return accepted_connections_->load(); }

void LoopbackHttpsServer::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

bool LoopbackHttpsServer::pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  // True after the full delay, false as soon as stop sets stopping_. A delay of 0 returns at once:
  // true unless stopping.
  return !stopping_cv_.wait_for(lock, delay, [this] { return stopping_; });
}

void LoopbackHttpsServer::handle(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest record;
  record.method = req.method;
  record.target = req.target;
  // Example: "/a?x=1" gives "/a". A target without "?" finds npos and keeps its whole length.
  record.path = req.target.substr(0, req.target.find('?'));
  for (const auto& [key, value] : req.headers)
    record.headers.emplace_back(same_header_name(key, kParkedEncoding) ? "Content-Encoding" : key, value);
  record.body = req.body;
  // Authorized only when an expected value is set, exactly one Authorization header came, and it
  // matches; with no expected value, it is false.
  record.authorized = !options_.expected_authorization.empty() && req.get_header_value_count("Authorization") == 1 &&
                      req.get_header_value("Authorization") == options_.expected_authorization;
  if (req.ssl != nullptr) {
    SSL* ssl = const_cast<SSL*>(req.ssl);
    record.tls_resumed = SSL_session_reused(ssl) == 1;
    record.tls_version = SSL_version(ssl);
    // Index -1 with null outputs returns how many signature algorithms the peer offered.
    const int count = SSL_get_sigalgs(ssl, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
      unsigned char sig = 0;
      unsigned char hash = 0;
      SSL_get_sigalgs(ssl, i, nullptr, nullptr, nullptr, &sig, &hash);
      // Hash in the high byte and signature in the low byte, one 16-bit code per offered pair.
      record.peer_signature_schemes.push_back(static_cast<std::uint16_t>(hash << 8 | sig));
    }
  }
  record.remote_port = req.remote_port;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the handler runs, so a request shows up even when its handler blocks or
    // drops the connection.
    requests_.push_back(record);
  }
  handler_(req, record, res);
}

bool LoopbackHttpsServer::answer_scripted(const httplib::Request& req, const RecordedRequest& record,
                                          httplib::Response& res) {
  std::optional<Reply> scripted;
  {
    std::lock_guard lock(mutex_);
    // The full target wins over the path: a reply set for "/a?x=1" answers that target, and one
    // set for "/a" answers every other query.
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

void LoopbackHttpsServer::answer(const Reply& scripted, const httplib::Request& req, httplib::Response& res) {
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, reply::Answer>) {
          res.status = r.status;
          res.set_content(r.body, r.content_type);
        } else if constexpr (std::is_same_v<R, reply::Redirect>) {
          res.set_redirect(r.location, r.status);
        } else if constexpr (std::is_same_v<R, reply::Slow>) {
          // A delay cut short by stop answers 503.
          if (!pause(r.delay)) {
            res.status = 503;
            return;
          }
          res.status = r.status;
          res.set_content(r.body, "application/json");
        } else if constexpr (std::is_same_v<R, reply::Trickle>) {
          res.status = 200;
          // A chunk of 0 is raised to 1, so each call writes at least one byte.
          const std::size_t chunk = std::max<std::size_t>(r.chunk, 1);
          if (r.chunked) {
            res.set_chunked_content_provider("application/json", [this, body = r.body, chunk, interval = r.interval](
                                                                     std::size_t offset, httplib::DataSink& sink) {
              if (offset >= body.size()) {
                sink.done();
                return true;
              }
              // The interval comes between pieces, not before the first one.
              if (offset > 0 && !pause(interval)) return false;
              return sink.write(body.data() + offset, std::min(chunk, body.size() - offset));
            });
            return;
          }
          res.set_content_provider(r.body.size(), "application/json",
                                   [this, body = r.body, chunk, interval = r.interval](
                                       std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     // length is what httplib still expects, so the last piece is
                                     // cut to it.
                                     if (offset > 0 && !pause(interval)) return false;
                                     return sink.write(body.data() + offset, std::min(chunk, length));
                                   });
        } else if constexpr (std::is_same_v<R, reply::Truncated>) {
          res.status = 200;
          // At least the body size plus one is announced, so the response always ends short of its
          // Content-Length.
          res.set_content_provider(std::max(r.declared_length, r.body.size() + 1), "application/json",
                                   [body = r.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset == 0 && !body.empty()) sink.write(body.data(), body.size());
                                     return false;  // drops the connection before the announced end
                                   });
        } else if constexpr (std::is_same_v<R, reply::Close>) {
          // Shuts the socket both ways, so the client sees the connection close instead of an
          // answer.
          if (req.ssl != nullptr) ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
          res.status = 500;
        } else if constexpr (std::is_same_v<R, reply::EchoAuthorization>) {
          const std::string authorization = req.get_header_value("Authorization");
          constexpr std::string_view kPlaceholder = "{authorization}";
          std::string body = r.body;
          for (std::size_t at = body.find(kPlaceholder); at != std::string::npos;
               at = body.find(kPlaceholder, at + authorization.size())) {
            body.replace(at, kPlaceholder.size(), authorization);
          }
          res.status = r.status;
          res.set_content(std::move(body), r.content_type);
        }
      },
      scripted);
}

}  // namespace testsupport

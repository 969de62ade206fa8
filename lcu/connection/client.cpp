#include "lcu/connection/client.hpp"

#include <openssl/pem.h>

#include <array>
#include <mutex>
#include <vector>

#include "lcu/connection/openssl_handles.hpp"
#include "lcu/util/curl_body.hpp"
#include "lcu/util/curl_handles.hpp"
#include "lcu/util/http_status.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu {
namespace detail {

// The HTTP side of one client build, shared by all its copies: a small pool of configured easy
// handles (a libcurl handle serves one thread at a time; each keeps its own open connections)
// and one share object holding the TLS sessions of this build only, so a rebuilt client never
// resumes an old build's session and its fresh verifier always judges the first handshake.
class HttpSession {
 public:
  HttpSession(std::shared_ptr<LoopbackCaVerifier> verifier, std::string host, curl::SlistPtr headers,
              const LcuClientOptions& options)
      : verifier_(std::move(verifier)),
        binding_{verifier_.get(), std::move(host)},
        headers_(std::move(headers)),
        connect_timeout_(options.connect_timeout),
        total_timeout_(options.total_timeout),
        max_body_bytes_(options.max_body_bytes) {}

  ~HttpSession() {
    idle_.clear();  // every easy handle leaves the share before the share goes
  }

  // "" on success, else libcurl's text.
  std::string init_share() {
    share_.reset(curl_share_init());
    if (!share_) return "curl_share_init failed";
    CURLSHcode rc = curl_share_setopt(share_.get(), CURLSHOPT_LOCKFUNC, &HttpSession::lock);
    if (rc == CURLSHE_OK) rc = curl_share_setopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &unlock);
    if (rc == CURLSHE_OK) rc = curl_share_setopt(share_.get(), CURLSHOPT_USERDATA, this);
    if (rc == CURLSHE_OK) {
      rc = curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    return rc == CURLSHE_OK ? std::string() : curl_share_strerror(rc);
  }

  struct Easy {
    curl::EasyPtr handle;
    std::array<char, CURL_ERROR_SIZE> error{};
  };

  // A configured handle for one request; returned to the pool when the lease ends.
  class Lease {
   public:
    Lease(HttpSession& session, std::unique_ptr<Easy> easy) : session_(session), easy_(std::move(easy)) {}
    ~Lease() {
      if (easy_) session_.release(std::move(easy_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Easy* operator->() const { return easy_.get(); }
    explicit operator bool() const { return easy_ != nullptr; }

   private:
    HttpSession& session_;
    std::unique_ptr<Easy> easy_;
  };

  // Nothing when libcurl cannot make or configure a handle; `error` then says why.
  Lease acquire(std::string& error) {
    {
      std::lock_guard lock(pool_mutex_);
      if (!idle_.empty()) {
        auto easy = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(easy));
      }
    }
    auto easy = std::make_unique<Easy>();
    easy->handle.reset(curl_easy_init());
    if (!easy->handle) {
      error = "curl_easy_init failed";
      return Lease(*this, nullptr);
    }
    if (CURLcode rc = configure(*easy); rc != CURLE_OK) {
      error = curl_easy_strerror(rc);
      return Lease(*this, nullptr);
    }
    return Lease(*this, std::move(easy));
  }

  // "" when a throwaway handle can be fully configured (the build's check of the HTTP client).
  std::string probe() {
    std::string error;
    Lease lease = acquire(error);
    return lease ? std::string() : error;
  }

  std::chrono::milliseconds connect_timeout() const { return connect_timeout_; }
  std::chrono::milliseconds total_timeout() const { return total_timeout_; }
  std::size_t max_body_bytes() const { return max_body_bytes_; }

 private:
  // Idle handles kept for reuse; a burst of parallel requests beyond this makes extra handles
  // that are dropped afterwards.
  static constexpr std::size_t kMaxIdleHandles = 8;

  void release(std::unique_ptr<Easy> easy) {
    std::unique_lock lock(pool_mutex_);
    if (idle_.size() < kMaxIdleHandles) {
      idle_.push_back(std::move(easy));
      return;
    }
    lock.unlock();  // cleanup of the surplus handle closes its connections outside the lock
  }

  // Called from inside libcurl: nothing may unwind through it.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) noexcept {
    static_cast<HttpSession*>(user)->share_locks_[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) noexcept {
    static_cast<HttpSession*>(user)->share_locks_[static_cast<std::size_t>(data)].unlock();
  }

  static CURLcode ssl_ctx_callback(CURL*, void* ssl_ctx, void* user) noexcept {
    try {
      const auto* binding = static_cast<const VerifierBinding*>(user);
      if (!configure_client_tls(static_cast<SSL_CTX*>(ssl_ctx), binding).empty()) {
        return CURLE_SSL_CIPHER;
      }
      return CURLE_OK;
    } catch (...) {
      return CURLE_OUT_OF_MEMORY;
    }
  }

  CURLcode configure(Easy& easy) {
    CURL* h = easy.handle.get();
    CURLcode rc = CURLE_OK;
    const auto set = [&](CURLoption option, auto value) {
      if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
    };
    set(CURLOPT_ERRORBUFFER, easy.error.data());
    set(CURLOPT_SHARE, share_.get());
    set(CURLOPT_VERBOSE, 0L);  // never: the Authorization header must not reach any output
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_PROXY, "");  // ignore proxy settings and environment variables
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_PATH_AS_IS, 1L);  // the checked path goes out byte for byte
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_HTTPHEADER, headers_.get());
    set(CURLOPT_USERAGENT, kLcuUserAgent.data());
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(total_timeout_.count()));
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body_bytes_));
    set(CURLOPT_SSLVERSION,
        static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
    // Peer verification stays on, but the chain check is replaced by the verifier in the
    // SSL_CTX callback; no trust store is loaded and no host name is compared.
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 0L);
    set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    set(CURLOPT_SSL_CTX_FUNCTION, &HttpSession::ssl_ctx_callback);
    set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&binding_));
    set(CURLOPT_WRITEFUNCTION, &HttpSession::write_body);
    set(CURLOPT_BUFFERSIZE, 256L * 1024);  // game-data bodies run to megabytes
    return rc;
  }

 public:
  struct Body : curl::LimitedBody {
    CURL* handle = nullptr;
    bool reserved = false;
    BodyWatcher* watcher = nullptr;
    std::size_t announced = 0;  // while the watcher is told: the length, within the reserved room
    bool told = false;          // the watcher has been told of bytes
  };

  // A watcher told of bytes that are about to go, or to move.
  static void abandon(Body& body) noexcept {
    if (body.told) body.watcher->abandoned();
    body.told = false;
    body.watcher = nullptr;
  }

  static std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* body = static_cast<Body*>(user);
    const std::size_t n = size * count;
    if (!body->admits(n)) return 0;  // aborts the transfer
    try {
      if (!body->reserved) {
        // One allocation for an announced length instead of repeated growth and copying, with
        // the spare bytes that let the JSON reader take the body in place.
        body->reserved = true;
        curl_off_t announced = -1;
        if (curl_easy_getinfo(body->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0 && static_cast<std::uint64_t>(announced) <= body->limit) {
          body->bytes.reserve(static_cast<std::size_t>(announced) + json::kReadPadding);
          long status = 0;
          curl_easy_getinfo(body->handle, CURLINFO_RESPONSE_CODE, &status);
          if (body->watcher != nullptr && is_success_status(status))
            body->announced = static_cast<std::size_t>(announced);
        }
        if (body->announced == 0) body->watcher = nullptr;
      }
      if (body->watcher != nullptr && body->bytes.size() + n > body->announced) {
        // More than announced would move the buffer the watcher reads.
        abandon(*body);
      }
      body->bytes.append(data, n);
    } catch (...) {
      abandon(*body);
      return 0;
    }
    if (body->watcher != nullptr) {
      body->told = true;
      body->watcher->received(body->bytes, body->announced);
    }
    return n;
  }

 private:
  std::shared_ptr<LoopbackCaVerifier> verifier_;
  VerifierBinding binding_;
  curl::SlistPtr headers_;
  std::chrono::milliseconds connect_timeout_;
  std::chrono::milliseconds total_timeout_;
  std::size_t max_body_bytes_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks_;
  curl::SharePtr share_;
  std::mutex pool_mutex_;
  std::vector<std::unique_ptr<Easy>> idle_;
};

}  // namespace detail

namespace {

std::string body_too_large_text(std::size_t limit) {
  return "response body larger than " + std::to_string(limit) + " bytes";
}

// The PEM text's first certificate as DER bytes, or the PEM reader's error text.
Result<std::vector<std::uint8_t>, std::string> pem_to_der(std::string_view pem) {
  ossl::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  if (!bio || PEM_read_bio(bio.get(), &name, &header, &data, &len) != 1) {
    std::string text = ossl::take_error_text();
    return fail(text.empty() ? std::string("no PEM block found") : text);
  }
  const bool is_certificate = std::string_view(name) == "CERTIFICATE";
  std::vector<std::uint8_t> der(data, data + len);
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(data);
  if (!is_certificate) return fail(std::string("the PEM block is not a CERTIFICATE"));
  return der;
}

}  // namespace

bool is_valid_lcu_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path.size() > 1 && path.starts_with("//")) return false;
  if (path.find("://") != std::string_view::npos) return false;
  if (path.find("..") != std::string_view::npos) return false;
  std::string_view rest = path;
  while (!rest.empty()) {
    const utf8::Step step = utf8::decode_step(rest);
    if (!step.valid) return false;
    const char32_t c = step.code_point;
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == U'#' || c == U'@' || utf8::is_white_space(c)) {
      return false;
    }
    rest.remove_prefix(step.length);
  }
  return true;
}

std::string lcu_authorization_value(std::string_view password) {
  const std::string plain = "riot:" + std::string(password);
  std::string encoded(4 * ((plain.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  encoded.resize(static_cast<std::size_t>(n));
  return "Basic " + encoded;
}

std::chrono::milliseconds LcuClient::connect_timeout() const { return http_->connect_timeout(); }
std::chrono::milliseconds LcuClient::total_timeout() const { return http_->total_timeout(); }
std::size_t LcuClient::max_body_bytes() const { return http_->max_body_bytes(); }

Result<LcuClient, LcuError> build_lcu_client(const LcuCredentials& credentials, const LcuClientOptions& options) {
  auto der = pem_to_der(options.root_pem);
  if (!der) return fail(LcuError::Tls{"CA-PEM nicht lesbar: " + der.error()});
  if (!ossl::parse_der_certificate(*der)) {
    std::string text = ossl::take_error_text();
    return fail(
        LcuError::Tls{"CA-Zertifikat ungültig: " + (text.empty() ? std::string("not an X.509 certificate") : text)});
  }
  auto verifier = std::make_shared<LoopbackCaVerifier>(std::move(*der), options.clock);

  // Prove once, without any I/O, that this OpenSSL serves TLS 1.2 and 1.3 with our schemes.
  {
    ossl::SslCtxPtr probe(SSL_CTX_new(TLS_client_method()));
    std::string error = probe ? configure_client_tls(probe.get(), nullptr) : ossl::take_error_text();
    if (!probe && error.empty()) error = "SSL_CTX_new failed";
    if (!error.empty()) return fail(LcuError::Tls{std::move(error)});
  }

  curl::SlistPtr headers;
  for (const std::string& line :
       {"Authorization: " + lcu_authorization_value(credentials.password), std::string("Accept: application/json")}) {
    curl_slist* appended = curl_slist_append(headers.get(), line.c_str());
    if (appended == nullptr) {
      return fail(LcuError::Tls{"Auth-Header ungültig: failed to parse header value"});
    }
    headers.release();
    headers.reset(appended);
  }

  auto session = std::make_shared<detail::HttpSession>(verifier, options.host, std::move(headers), options);
  if (std::string error = session->init_share(); !error.empty()) {
    return fail(LcuError::Http{std::move(error)});
  }
  if (std::string error = session->probe(); !error.empty()) {
    return fail(LcuError::Http{std::move(error)});
  }

  LcuClient client;
  client.base_url_ = "https://" + options.host + ":" + std::to_string(credentials.port);
  client.password_ = credentials.password;
  client.source_ = credentials.source;
  client.pid_ = credentials.pid;
  client.port_ = credentials.port;
  client.http_ = std::move(session);
  client.verifier_ = std::move(verifier);
  return client;
}

Result<RawResponse, LcuError> LcuClient::get(std::string_view path) const { return get_watched(path, nullptr); }

Result<RawResponse, LcuError> LcuClient::get(std::string_view path, BodyWatcher& watcher) const {
  return get_watched(path, &watcher);
}

Result<RawResponse, LcuError> LcuClient::get_watched(std::string_view path, BodyWatcher* watcher) const {
  if (!is_valid_lcu_path(path)) return fail(LcuError::InvalidPath{std::string(path)});
  const auto started = std::chrono::steady_clock::now();

  const std::shared_ptr<detail::HttpSession> session = http_;  // alive for the whole request
  std::string setup_error;
  auto easy = session->acquire(setup_error);
  if (!easy) return fail(LcuError::Http{std::move(setup_error)});

  const std::string url = base_url_ + std::string(path);
  CURL* h = easy->handle.get();
  detail::HttpSession::Body body;
  body.handle = h;
  body.limit = session->max_body_bytes();
  body.watcher = watcher;
  easy->error[0] = '\0';
  CURLcode rc = curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  if (rc == CURLE_OK) rc = curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  if (rc == CURLE_OK) rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    detail::HttpSession::abandon(body);
    ERR_clear_error();  // leave no stale OpenSSL errors on this worker thread
    if (body.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
      return fail(LcuError::Http{body_too_large_text(body.limit)});
    }
    std::string text = curl_easy_strerror(rc);
    if (easy->error[0] != '\0') {
      text += ": ";
      text += easy->error.data();
    }
    return fail(LcuError::Http{std::move(text), rc == CURLE_PEER_FAILED_VERIFICATION});
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  RawResponse response;
  response.status = static_cast<std::uint16_t>(status);
  response.body = std::move(body.bytes);
  response.elapsed = std::chrono::steady_clock::now() - started;
  return response;
}

Result<std::string, LcuError> LcuClient::get_success_body(std::string_view path) const {
  auto response = get(path);
  if (!response) return fail(std::move(response.error()));
  if (!is_success_status(response->status)) {
    return fail(LcuError::status(response->status, std::string(path), response->body));
  }
  return std::move(response->body);
}

}  // namespace lcu

#include "backend/http_client.hpp"

#include <cctype>
#include <cstring>

#include "lcu/util/curl_body.hpp"

namespace lt::backend {

namespace {

struct Transfer {
  HttpResponse response;  // its body collects in `body`
  lcu::curl::LimitedBody body;
  int last_status = 0;        // of the last status line seen
  bool headers_done = false;  // the final (non-1xx) answer's header block has ended
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  // Each answer of a redirect chain starts with its status line: keep the last answer's only.
  if (line.starts_with("HTTP/")) {
    t->response.headers.clear();
    t->headers_done = false;
    t->last_status = 0;
    if (const size_t space = line.find(' '); space != std::string_view::npos && line.size() >= space + 4) {
      for (char c : line.substr(space + 1, 3))
        t->last_status = t->last_status * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    }
    return n;
  }
  // The empty line that ends a header block; a 1xx answer (100 Continue) is followed by another.
  if (line == "\r\n" || line == "\n") {
    t->headers_done = t->last_status >= 200;
    return n;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  std::string name(line.substr(0, colon));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() &&
         (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t'))
    value.remove_suffix(1);
  t->response.headers.emplace_back(std::move(name), std::string(value));
  return n;
}

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// "Name: value" with a token as the name and no control byte but tab in the value.
bool is_valid_header_line(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  for (unsigned char c : line.substr(0, colon))
    if (!is_token_char(c)) return false;
  for (unsigned char c : line.substr(colon + 1))
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

std::string curl_error(CURLcode code, const char* buffer) {
  if (buffer != nullptr && buffer[0] != '\0') return buffer;
  return curl_easy_strerror(code);
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers)
    if (name == lower_name) return value;
  return std::nullopt;
}

lcu::Result<HttpClient, std::string> HttpClient::build(HttpClientSettings settings) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  bool https = false;
  for (const char* const* p = info->protocols; p != nullptr && *p != nullptr; ++p)
    if (std::strcmp(*p, "https") == 0) https = true;
  if (!https || (info->features & CURL_VERSION_SSL) == 0)
    return lcu::fail(std::string("this libcurl cannot speak HTTPS"));
  HttpClient client(std::make_shared<const HttpClientSettings>(std::move(settings)));
  // Every option must take, or requests would go out with settings other than these.
  auto probe = client.configured_handle();
  if (!probe) return lcu::fail(std::move(probe.error()));
  return client;
}

lcu::Result<lcu::curl::EasyPtr, std::string> HttpClient::configured_handle() const {
  lcu::curl::EasyPtr h(curl_easy_init());
  if (!h) return lcu::fail(std::string("libcurl could not make a handle"));
  const HttpClientSettings& s = *settings_;
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(h.get(), option, value);
  };
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_USERAGENT, s.user_agent.c_str());
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(s.total_timeout.count()));
  set(CURLOPT_FOLLOWLOCATION, s.max_redirects > 0 ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, s.max_redirects);
  // An answer that announces a larger body is refused before any of it is read.
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.max_body_bytes));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // Loopback never goes through a proxy from the environment.
  set(CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  if (s.root_pem_override) {
    curl_blob blob{const_cast<char*>(s.root_pem_override->data()), s.root_pem_override->size(), CURL_BLOB_COPY};
    set(CURLOPT_CAINFO_BLOB, &blob);
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  if (rc != CURLE_OK) return lcu::fail(std::string("libcurl refused a setting: ") + curl_easy_strerror(rc));
  return h;
}

lcu::Result<HttpResponse, std::string> HttpClient::send(const HttpRequest& request, HttpDeadline deadline) const {
  return perform(request, deadline, false);
}

lcu::Result<HttpResponse, std::string> HttpClient::send_keeping_status(const HttpRequest& request,
                                                                       HttpDeadline deadline) const {
  return perform(request, deadline, true);
}

lcu::Result<HttpResponse, std::string> HttpClient::perform(const HttpRequest& request, HttpDeadline deadline,
                                                           bool keep_status) const {
  for (const std::string& line : request.headers)
    if (!is_valid_header_line(line)) return lcu::fail(std::string("a request header is not a valid header line"));
  auto handle = configured_handle();
  if (!handle) return lcu::fail(std::move(handle.error()));
  CURL* h = handle->get();
  Transfer transfer;
  transfer.body.limit = settings_->max_body_bytes;
  char error_buffer[CURL_ERROR_SIZE] = {};
  lcu::curl::SlistPtr headers;
  for (const std::string& line : request.headers) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next == nullptr) return lcu::fail(std::string("out of memory for request headers"));
    (void)headers.release();
    headers.reset(next);
  }
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
  };
  set(CURLOPT_ERRORBUFFER, error_buffer);
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_WRITEFUNCTION, lcu::curl::append_limited);
  set(CURLOPT_WRITEDATA, &transfer.body);
  set(CURLOPT_HEADERFUNCTION, on_header);
  set(CURLOPT_HEADERDATA, &transfer);
  if (headers) set(CURLOPT_HTTPHEADER, headers.get());
  if (request.body) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    set(CURLOPT_POSTFIELDS, request.body->data());
  }
  if (request.method != "GET" && !(request.method == "POST" && request.body))
    set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    // libcurl reads a time-out of 0 as none at all.
    if (left.count() <= 0) return lcu::fail(std::string("the request's deadline passed before it was sent"));
    if (left < settings_->total_timeout) set(CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  }
  if (rc != CURLE_OK) return lcu::fail(curl_error(rc, error_buffer));
  rc = curl_easy_perform(h);
  if (rc == CURLE_FILESIZE_EXCEEDED) transfer.body.too_large = true;
  // An announced length past the limit is refused while the headers are still being read.
  if (rc != CURLE_OK && keep_status && (transfer.headers_done || transfer.body.too_large)) {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status == 0) status = transfer.last_status;
    transfer.response.status = static_cast<std::uint16_t>(status);
    transfer.response.body_complete = false;
    transfer.response.body_too_large = transfer.body.too_large;
    transfer.response.body = std::move(transfer.body.bytes);
    return std::move(transfer.response);
  }
  if (transfer.body.too_large)
    return lcu::fail("the answer is larger than " + std::to_string(settings_->max_body_bytes) + " bytes");
  if (rc != CURLE_OK) return lcu::fail(curl_error(rc, error_buffer));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = static_cast<std::uint16_t>(status);
  const char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr)
    transfer.response.effective_url = effective;
  transfer.response.body = std::move(transfer.body.bytes);
  return std::move(transfer.response);
}

}  // namespace lt::backend

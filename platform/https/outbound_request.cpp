/*
 * Sends one HTTPS request through libcurl and returns the answer as a value. outbound_handle
 * builds a handle from OutboundSettings with certificate checks on and https as the only protocol.
 * send_outbound adds the request's URL, headers, body and method, then runs the transfer and
 * blocks until it ends. While the transfer runs, the two callbacks fill a Transfer on
 * send_outbound's stack with the final answer's headers and the size-limited body. Afterwards the
 * status, length, effective URL and body move into an outcome whose failure field separates setup,
 * size and transfer errors.
 */
#include "platform/https/outbound_request.hpp"

#include <cctype>

#include "lcu/util/curl_body.hpp"

namespace lt::platform {

namespace {

// The state that both callbacks share through their user pointer. It must outlive
// curl_easy_perform.
struct Transfer {
  CURL* handle = nullptr;
  OutboundAnswer answer;  // its body collects in `body`
  lcu::curl::LimitedBody body;
  const OutboundRequest* request = nullptr;
  // Parsed from the status line by hand. It is the fallback when libcurl reports no response code.
  long last_status = 0;  // of the last status line seen
};

// Absent when the answer announced no length; a negative value from libcurl is treated the same
// way.
std::optional<std::uint64_t> announced_length(CURL* handle) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    return static_cast<std::uint64_t>(length);
  return std::nullopt;
}

std::size_t on_outbound_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // The value goes back to libcurl unchanged. A count other than size*count makes libcurl abort
  // the transfer.
  const std::size_t kept = lcu::curl::append_limited(data, size, count, &t->body);
  // on_body receives only the bytes that were kept, along with the announced length for progress.
  if (kept != 0 && t->request->on_body) t->request->on_body(std::string_view(data, kept), announced_length(t->handle));
  return kept;
}

std::size_t on_outbound_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  // Each answer of a redirect chain starts with its status line: keep the last answer's only.
  if (line.starts_with("HTTP/")) {
    t->answer.headers.clear();
    t->answer.headers_complete = false;
    t->last_status = 0;
    // The three characters after the first space form the code. For example, "HTTP/1.1 404 Not
    // Found" gives 404; a non-digit counts as 0.
    if (const std::size_t space = line.find(' '); space != std::string_view::npos && line.size() >= space + 4) {
      for (char c : line.substr(space + 1, 3))
        t->last_status = t->last_status * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    }
    return n;
  }
  // The empty line that ends a header block; a 1xx answer (100 Continue) is followed by another.
  if (line == "\r\n" || line == "\n") {
    // A 100 Continue block leaves headers_complete false until the final answer's block ends.
    t->answer.headers_complete = t->last_status >= 200;
    return n;
  }
  const std::size_t colon = line.find(':');
  // Lines without a colon are ignored.
  if (colon == std::string_view::npos) return n;
  // Names are stored lower-cased. Values are stored without leading blanks or trailing blanks and
  // line endings.
  std::string name(line.substr(0, colon));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() &&
         (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t'))
    value.remove_suffix(1);
  t->answer.headers.emplace_back(std::move(name), std::string(value));
  return n;
}

std::string curl_reason(CURLcode code, const char* buffer) {
  if (buffer != nullptr && buffer[0] != '\0') return buffer;
  return curl_easy_strerror(code);
}

OutboundOutcome setup_failure(std::string reason) {
  OutboundOutcome outcome;
  outcome.failure = OutboundFailure::Setup;
  outcome.error = std::move(reason);
  return outcome;
}

}  // namespace

// Every setting goes through set, which skips calls after the first failure, so rc keeps the first
// error. Loopback addresses bypass any proxy.
lcu::Result<lcu::curl::EasyPtr, std::string> outbound_handle(const OutboundSettings& s) {
  lcu::curl::EasyPtr h(curl_easy_init());
  if (!h) return lcu::fail(std::string("libcurl could not make a handle"));
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(h.get(), option, value);
  };
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // libcurl keeps its own copy of every text it is given.
  set(CURLOPT_USERAGENT, std::string(s.user_agent).c_str());
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(s.total_timeout.count()));
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connect_timeout.count()));
  set(CURLOPT_LOW_SPEED_LIMIT, s.stall_timeout.count() > 0 ? 1L : 0L);
  set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.stall_timeout.count()));
  set(CURLOPT_FOLLOWLOCATION, s.max_redirects > 0 ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, s.max_redirects);
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.max_body_bytes));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  if (!s.roots_pem.empty()) {
    // CURL_BLOB_COPY makes libcurl copy the PEM, so the local blob may end with this block.
    curl_blob blob{const_cast<char*>(s.roots_pem.data()), s.roots_pem.size(), CURL_BLOB_COPY};
    set(CURLOPT_CAINFO_BLOB, &blob);
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  // When roots_file is set it is applied after any in-memory roots.
  if (!s.roots_file.empty()) set(CURLOPT_CAINFO, std::string(s.roots_file).c_str());
  if (rc != CURLE_OK) return lcu::fail(std::string("libcurl refused a setting: ") + curl_easy_strerror(rc));
  return h;
}

OutboundOutcome send_outbound(const OutboundSettings& settings, const OutboundRequest& request) {
  auto handle = outbound_handle(settings);
  if (!handle) return setup_failure(std::move(handle.error()));
  CURL* h = handle->get();
  lcu::curl::SlistPtr headers;
  for (const std::string& line : request.headers) {
    // curl_slist_append returns null on failure and leaves the list untouched. The early return
    // then frees it through SlistPtr.
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next == nullptr) return setup_failure("out of memory for request headers");
    (void)headers.release();
    // The returned head is the same list, so the old pointer is released rather than freed before
    // it is adopted again.
    headers.reset(next);
  }
  Transfer transfer;
  transfer.handle = h;
  transfer.request = &request;
  transfer.body.limit = settings.max_body_bytes;
  // libcurl writes detailed failure text here; it must stay alive until perform returns.
  char error_buffer[CURL_ERROR_SIZE] = {};
  const std::string& method = request.method;
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
  };
  set(CURLOPT_ERRORBUFFER, error_buffer);
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_WRITEFUNCTION, on_outbound_body);
  set(CURLOPT_WRITEDATA, &transfer);
  set(CURLOPT_HEADERFUNCTION, on_outbound_header);
  set(CURLOPT_HEADERDATA, &transfer);
  if (headers) set(CURLOPT_HTTPHEADER, headers.get());
  if (request.body) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    set(CURLOPT_POSTFIELDS, request.body->data());
  }
  // GET is the default, and POSTFIELDS alone makes a POST. Any other method, or a POST without a
  // body, is sent as a custom request, for example "PUT" with its body.
  if (method != "GET" && !(method == "POST" && request.body)) set(CURLOPT_CUSTOMREQUEST, method.c_str());
  if (rc != CURLE_OK) return setup_failure(curl_reason(rc, error_buffer));

  rc = curl_easy_perform(h);
  OutboundOutcome outcome;
  // A status of 0 means libcurl completed no answer. The last parsed status line is used instead.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.answer.status);
  if (transfer.answer.status == 0) transfer.answer.status = transfer.last_status;
  transfer.answer.announced_length = announced_length(h);
  const char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr)
    transfer.answer.effective_url = effective;
  transfer.answer.body = std::move(transfer.body.bytes);
  outcome.answer = std::move(transfer.answer);
  // An announced length past the limit is refused while the headers are still being read.
  if (transfer.body.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    outcome.failure = OutboundFailure::TooLarge;
  } else if (rc != CURLE_OK) {
    outcome.failure = OutboundFailure::Transfer;
    outcome.error = curl_reason(rc, error_buffer);
  }
  return outcome;
}

}  // namespace lt::platform

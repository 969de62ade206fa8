#include "testsupport/fake_website.hpp"
#include "testsupport/header_name.hpp"

#include <httplib.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace testsupport {
namespace {

const PeerPki& website_pki() {
  // Built once on first use. The constructor's default certificate and root_pem() come from this
  // same instance, so the default certificate chains to that root.
  static const PeerPki pki = make_peer_pki("Trovanta Test Website Root", 9);
  return pki;
}

// Example: "POST" and "/api/v1/snapshots" give "POST /api/v1/snapshots". Paths carry no query, so
// requests that differ only in their query share a script.
std::string script_key(std::string_view method, std::string_view path) {
  std::string key(method);
  key += ' ';
  key += path;
  return key;
}

}  // namespace

WebsiteReply json_reply(int status, const nlohmann::json& body) {
  WebsiteReply reply;
  reply.status = status;
  reply.body = body.dump();
  return reply;
}

WebsiteReply error_reply(int status, std::string_view code) {
  return json_reply(status, nlohmann::json{{"error", std::string(code)}});
}

WebsiteReply redirect_reply(int status, std::string location) {
  WebsiteReply reply;
  reply.status = status;
  reply.headers.emplace_back("Location", std::move(location));
  reply.content_type = "text/plain";
  return reply;
}

WebsiteReply dropped_reply() {
  WebsiteReply reply;
  reply.drop = true;
  return reply;
}

// First match in received order; names compare without regard to case.
std::optional<std::string> WebsiteRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (same_header_name(key, name)) return value;
  return std::nullopt;
}

nlohmann::ordered_json WebsiteRequest::json() const {
  // With exceptions off, a body that is not JSON parses to a discarded value instead of throwing.
  auto value = nlohmann::ordered_json::parse(body, nullptr, false);
  // A discarded value would compare unequal to everything and print as "<discarded>".
  return value.is_discarded() ? nlohmann::ordered_json() : value;
}

std::optional<std::string> gunzip(std::string_view data) {
  // Zero-initialised, so the allocator fields are null and zlib uses its default allocator.
  z_stream z{};
  // 16 + window bits: a gzip wrapper and nothing else.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[16384];
  int rc = Z_OK;
  // Each inflate call fills up to 16 KiB of buffer, which is appended. The loop goes on while zlib
  // reports Z_OK.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // input ended before the stream did
  }
  // Whole only when the stream ended and no input is left over, so bytes trailing the gzip stream
  // also give nullopt.
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return out;
}

// A given certificate is used as it is; otherwise the server certificate from the fake's own
// authority.
FakeWebsite::FakeWebsite(std::optional<TestCert> certificate)
    : server_("fake website", certificate ? std::move(*certificate) : website_pki().server, LoopbackHttpsOptions{},
              [this](const httplib::Request& req, const RecordedRequest& record, httplib::Response& res) {
                handle(req, record, res);
              }) {}

FakeWebsite::~FakeWebsite() { server_.stop(); }

std::string FakeWebsite::base_url() const { return "https://127.0.0.1:" + std::to_string(port()); }

// A static copy, so the returned reference stays valid for the life of the process.
const std::string& FakeWebsite::root_pem() {
  static const std::string pem = website_pki().root.cert_pem();
  return pem;
}

void FakeWebsite::answer(std::string_view method, std::string_view path, WebsiteReply reply) {
  // A single reply becomes a one-item turn list, which never empties and so answers every later
  // request.
  answer_in_turn(method, path, {std::move(reply)});
}

void FakeWebsite::answer_in_turn(std::string_view method, std::string_view path, std::vector<WebsiteReply> replies) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier script for the same key, including a handler or the turns still left.
  scripts_.insert_or_assign(script_key(method, path), Script{std::move(replies), nullptr});
}

void FakeWebsite::answer_with(std::string_view method, std::string_view path, Handler handler) {
  std::lock_guard lock(mutex_);
  scripts_.insert_or_assign(script_key(method, path), Script{{}, std::move(handler)});
}

void FakeWebsite::clear_answers() {
  std::lock_guard lock(mutex_);
  scripts_.clear();
}

std::vector<WebsiteRequest> FakeWebsite::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<WebsiteRequest> FakeWebsite::requests_to(std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<WebsiteRequest> out;
  for (const WebsiteRequest& r : log_)
    if (r.path == path) out.push_back(r);
  return out;
}

void FakeWebsite::clear_requests() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void FakeWebsite::handle(const httplib::Request& req, const RecordedRequest& record, httplib::Response& res) {
  // body and raw_body both start as received, and body_decoded stays true unless a gzip body fails
  // to decode.
  WebsiteRequest request{record.method, record.path, record.target, record.headers, record.body, record.body, true};
  // Only a Content-Encoding of exactly "gzip", in any case, is decoded; a list of encodings is
  // logged undecoded.
  if (auto encoding = record.header("Content-Encoding"); encoding && same_header_name(*encoding, "gzip")) {
    auto decoded = gunzip(record.body);
    request.body = decoded.value_or("");
    // A body that fails to decode leaves body empty and body_decoded false, with the raw bytes
    // still in raw_body.
    request.body_decoded = decoded.has_value();
  }

  std::optional<WebsiteReply> reply;
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    // Logged before any answer, so dropped and delayed requests appear in the log too.
    log_.push_back(request);
    if (auto it = scripts_.find(script_key(request.method, request.path)); it != scripts_.end()) {
      Script& script = it->second;
      if (script.handler) {
        handler = script.handler;
      } else if (!script.in_turn.empty()) {
        reply = script.in_turn.front();
        // The front is removed only while more than one reply remains. With [401, 200], the first
        // request gets 401, and the second and every later one get 200.
        if (script.in_turn.size() > 1) script.in_turn.erase(script.in_turn.begin());
      }
    }
  }
  // Called outside the lock, so a handler may take its time or call the fake's own methods.
  if (handler) reply = handler(request);
  if (!reply) reply = error_reply(404, "not_found");

  // pause returns false when the server stops during the delay; the request then gets 503 instead
  // of its reply.
  if (reply->delay.count() > 0 && !server_.pause(reply->delay)) {
    res.status = 503;
    return;
  }
  if (reply->drop) {
    // Shutting the socket both ways ends the connection, so the client sees it close instead of an
    // answer.
    if (req.ssl != nullptr) ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
    res.status = 500;
    return;
  }
  res.status = reply->status;
  for (const auto& [name, value] : reply->headers) res.set_header(name, value);
  if (reply->endless) {
    // An empty body is replaced by 16384 blanks, so each write sends something.
    std::string piece = reply->body.empty() ? std::string(16384, ' ') : reply->body;
    // A failed write is the client gone; pause(0) fails once the fake stops.
    res.set_chunked_content_provider(
        reply->content_type, [this, piece = std::move(piece)](std::size_t, httplib::DataSink& sink) {
          return sink.write(piece.data(), piece.size()) && server_.pause(std::chrono::milliseconds(0));
        });
    return;
  }
  if (reply->announced_length) {
    // At least the body size plus one is announced, so the body always falls short. Example: a
    // 20-byte body with announced_length 10 announces 21.
    res.set_content_provider(std::max(*reply->announced_length, reply->body.size() + 1), reply->content_type,
                             [body = reply->body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset == 0 && !body.empty()) sink.write(body.data(), body.size());
                               return false;  // closes the connection before the announced end
                             });
    return;
  }
  // A 204 with an empty body gets no content; any other status gets the body and content type,
  // even an empty body.
  if (!reply->body.empty() || reply->status != 204) res.set_content(reply->body, reply->content_type);
}

}  // namespace testsupport

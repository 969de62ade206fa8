/*
 * Serves an update manifest and a program download over loopback HTTPS, and lets the test change
 * their behaviour between requests. offer, the set_ methods and hold_download_after write shared
 * state under mutex_. handle reads that state on the server's thread and copies what a download
 * needs before unlocking, so the body streams while the test goes on changing settings. A held
 * download parks its sending thread in wait_for_release on released_cv_. It is woken by
 * release_download, or by the destructor, which sets stopping_ before it stops the server.
 */
#include "testsupport/fake_update_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

namespace testsupport {

namespace {

constexpr const char* kManifestPrefix = "/api/v1/updates/";
constexpr const char* kDownloadPath = "/download/app";

}  // namespace

FakeUpdateServer::FakeUpdateServer(Observer observer)
    : observer_(std::move(observer)),
      server_("fake update server", TestPki::shared().server(), LoopbackHttpsOptions{},
              [this](const httplib::Request& request, const RecordedRequest& record, httplib::Response& response) {
                // Each request reaches handle only after the base server has recorded it.
                handle(request, record, response);
              }) {}

FakeUpdateServer::~FakeUpdateServer() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set and waiters are woken before server_.stop(), so a download parked in
    // wait_for_release gives up instead of keeping its connection thread blocked while the server
    // stops.
    stopping_ = true;
  }
  released_cv_.notify_all();
  server_.stop();
}

std::string FakeUpdateServer::base() const { return "https://127.0.0.1:" + std::to_string(server_.port()); }

std::string FakeUpdateServer::root_pem() const { return TestPki::shared().root.cert_pem(); }

void FakeUpdateServer::offer(const std::string& version, const std::string& program, const std::string& signature) {
  // The manifest is built before the lock is taken; base() reads only the port, not state under
  // mutex_.
  const nlohmann::json manifest = {{"version", version},
                                   {"notes", "Neue Version"},
                                   {"pub_date", "2026-12-01T10:00:00Z"},
                                   {"url", base() + kDownloadPath},
                                   {"signature", signature}};
  std::lock_guard lock(mutex_);
  manifest_ = manifest.dump();
  program_ = program;
}

void FakeUpdateServer::set_manifest_status(int status) {
  std::lock_guard lock(mutex_);
  manifest_status_ = status;
}

void FakeUpdateServer::set_chunked(bool chunked) {
  std::lock_guard lock(mutex_);
  chunked_ = chunked;
}

void FakeUpdateServer::hold_download_after(std::optional<std::size_t> bytes) {
  std::lock_guard lock(mutex_);
  hold_after_ = bytes;
  // Each new hold starts unreleased, so a release_download from an earlier hold does not let the
  // next download through.
  released_ = false;
}

void FakeUpdateServer::release_download() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  released_cv_.notify_all();
}

int FakeUpdateServer::manifest_requests() const {
  std::lock_guard lock(mutex_);
  return manifest_requests_;
}

bool FakeUpdateServer::wait_for_release() {
  std::unique_lock lock(mutex_);
  released_cv_.wait(lock, [this] { return released_ || stopping_; });
  // False only when woken by the destructor; the sender then returns false and httplib abandons
  // the response.
  return !stopping_;
}

void FakeUpdateServer::handle(const httplib::Request&, const RecordedRequest& record, httplib::Response& response) {
  if (observer_) observer_(record);
  std::unique_lock lock(mutex_);
  // rfind at position 0 is a starts-with test, so any path under the prefix gets the manifest,
  // whatever follows it.
  if (record.path.rfind(kManifestPrefix, 0) == 0) {
    ++manifest_requests_;
    response.status = manifest_status_;
    // Any other status goes out with no body at all.
    if (manifest_status_ == 200) response.set_content(manifest_, "application/json");
    return;
  }
  if (record.path != kDownloadPath) {
    response.status = 404;
    return;
  }
  // Shared so the content providers, which run after the unlock, keep this program's bytes even if
  // offer replaces program_ meanwhile.
  auto body = std::make_shared<const std::string>(program_);
  // Unset, the hold equals the size. Set beyond the size, it is clamped to it. Examples: hold 100
  // on 3000 bytes gives 100; hold 5000 on 3000 bytes gives 3000.
  const std::size_t hold = std::min(hold_after_.value_or(body->size()), body->size());
  // Kept apart from hold because hold equals the size both when no hold is set and when one is set
  // at or past the end.
  const bool held = hold_after_.has_value();
  const bool chunked = chunked_;
  lock.unlock();
  response.status = 200;
  // Sends up to the hold, waits for the release there, then sends the rest.
  auto send = [this, body, hold, held](std::size_t offset, httplib::DataSink& sink) {
    // Waits only when the next byte to send is the one at the hold.
    if (held && offset == hold && !wait_for_release()) return false;
    // Example with hold 2500 and 3000 bytes: offset 2000 writes 500 bytes (end 2500). The call at
    // 2500 waits, then writes the last 500 bytes. No write exceeds 1000 bytes.
    const std::size_t end = offset < hold ? hold : body->size();
    return sink.write(body->data() + offset, std::min<std::size_t>(end - offset, 1000));
  };
  if (chunked) {
    response.set_chunked_content_provider("application/octet-stream",
                                          [body, send](std::size_t offset, httplib::DataSink& sink) {
                                            // The chunked stream must end itself with done() once
                                            // the offset reaches the size.
                                            if (offset >= body->size()) {
                                              sink.done();
                                              return true;
                                            }
                                            return send(offset, sink);
                                          });
  } else {
    // The fixed-length form announces the whole program size as Content-Length.
    response.set_content_provider(
        body->size(), "application/octet-stream",
        [send](std::size_t offset, std::size_t, httplib::DataSink& sink) { return send(offset, sink); });
  }
}

}  // namespace testsupport

#pragma once
// A loopback HTTPS update server as the program's updater reads it: the manifest under
// "/api/v1/updates/{target}/{arch}/{current_version}" (any such path) and the offered program
// under "/download/app", with a certificate of the shared test root. Every request is recorded.
//
// The manifest is {"version", "notes", "pub_date", "url", "signature"}; "url" points at this
// server's download. The download can be held after its first bytes until release_download(),
// so a test can watch a download in progress.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/loopback_https_server.hpp"

namespace testsupport {

class FakeUpdateServer {
 public:
  // Called for every request once it is recorded, on the server's thread.
  using Observer = std::function<void(const RecordedRequest&)>;

  explicit FakeUpdateServer(Observer observer = {});
  ~FakeUpdateServer();
  FakeUpdateServer(const FakeUpdateServer&) = delete;
  FakeUpdateServer& operator=(const FakeUpdateServer&) = delete;

  std::string base() const;  // "https://127.0.0.1:PORT"
  std::uint16_t port() const { return server_.port(); }
  std::string root_pem() const;  // the root that issued the server's certificate

  // Offers `version`: the manifest names it with `signature`; the download serves `program`.
  void offer(const std::string& version, const std::string& program, const std::string& signature);
  // The manifest's status: 200 (the offer), or another status without a body (204: no update).
  void set_manifest_status(int status);
  // The download in chunked transfer coding, without its length announced.
  void set_chunked(bool chunked);
  // The download stops after `bytes` bytes until release_download(); absent: not held.
  void hold_download_after(std::optional<std::size_t> bytes);
  void release_download();

  int manifest_requests() const;
  std::vector<RecordedRequest> requests() const { return server_.requests(); }

 private:
  void handle(const httplib::Request& request, const RecordedRequest& record, httplib::Response& response);
  // Waits until the download is released or the server stops; false when it stops.
  bool wait_for_release();

  Observer observer_;
  mutable std::mutex mutex_;
  std::condition_variable released_cv_;
  std::string manifest_;
  std::string program_;
  int manifest_status_ = 200;
  bool chunked_ = false;
  std::optional<std::size_t> hold_after_;
  bool released_ = false;
  bool stopping_ = false;
  int manifest_requests_ = 0;
  // Last: it serves on its own thread until destroyed, and the handler uses the members above.
  LoopbackHttpsServer server_;
};

}  // namespace testsupport

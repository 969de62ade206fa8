#pragma once
// Self-update: fetch the signed update manifest, download the new program, verify its minisign
// signature with the configured key, and replace the running program's file atomically. The
// manifest format is described in the README ("Updates").
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/util/result.hpp"

namespace lt::webview {

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // tried in order; {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;                  // base64 of a minisign public-key file
  std::string current_version;
  std::string target = "linux";
  std::string arch;                  // empty: the architecture the program was built for
  std::filesystem::path executable;  // the file an update replaces
  std::string user_agent;
  std::string ca_file;  // extra trust root for the update server (tests); empty: the system's
  long connect_timeout_seconds = 30;
  long manifest_timeout_seconds = 60;
  uint64_t max_download_bytes = uint64_t{1} << 30;
};

struct UpdateInfo {
  std::string version;
  std::string current_version;
  std::string date;  // RFC 3339 text, or empty
  std::string notes;
  std::string url;        // https address of the new program
  std::string signature;  // base64 of the minisign signature file
  std::string raw_json;   // the manifest as received

  bool operator==(const UpdateInfo&) const = default;
};

struct DownloadEvent {
  enum class Kind { Started, Progress, Finished };
  Kind kind = Kind::Started;
  std::optional<uint64_t> content_length;  // Started: when the server said
  uint64_t chunk_length = 0;               // Progress
};

class Updater {
 public:
  explicit Updater(UpdaterConfig config);

  // An update newer than the running version, or none (the server answered 204 or offers the
  // same or an older version).
  lcu::Result<std::optional<UpdateInfo>, std::string> check() const;

  // Downloads, verifies and installs; the program file is untouched unless everything
  // succeeded. `on_event` is called on this thread.
  lcu::Result<void, std::string> download_and_install(const UpdateInfo& update,
                                                      const std::function<void(const DownloadEvent&)>& on_event) const;

  const UpdaterConfig& config() const { return config_; }

 private:
  UpdaterConfig config_;
};

// The processor architecture the program was built for ("x86_64", "aarch64", ...).
std::string_view build_arch();

std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view version);

// <0, 0, >0 like strcmp for semantic versions ("1.2.3", "v1.2.3-beta.1+build"); absent when
// either is not a version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

lcu::Result<std::optional<UpdateInfo>, std::string> parse_manifest(std::string_view body,
                                                                   std::string_view current_version);

// Replaces `target` with `bytes` in one rename, keeping its permission bits.
lcu::Result<void, std::string> replace_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace lt::webview

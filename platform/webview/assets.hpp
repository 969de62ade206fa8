#pragma once
// The page's files, compiled into the program brotli-compressed (tools/embedgen), and how a
// request for one of them is answered.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lt::webview {

struct Asset {
  std::string_view path;          // request path, "/index.html"
  std::string_view content_type;  // "text/html; charset=utf-8"
  std::span<const unsigned char> brotli;
  std::size_t size = 0;  // decompressed size
};

struct AssetTable {
  std::span<const Asset> assets;
  // CSP hash sources ("'sha256-…'") of the scripts among the assets.
  std::span<const std::string_view> script_hashes;

  const Asset* find(std::string_view path) const;
};

struct AssetResponse {
  int status = 200;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type among them
  std::string body;
};

// Answers a request path of the page's origin: "/" is "/index.html"; a query or fragment is
// ignored; anything not in the table answers 404. Every answer carries the policy.
AssetResponse serve_asset(const AssetTable& table, std::string_view request_path, std::string_view csp);

// Decompresses one asset; empty on a corrupt entry (the caller answers 500).
bool decompress_asset(const Asset& asset, std::string& out);

}  // namespace lt::webview

/*
 * Answers requests for the embedded page files. It looks a file up by exact path in a linear scan,
 * inflates its brotli data in one shot into a buffer of the recorded size, and builds the HTTP
 * response around both.
 */
#include "platform/webview/assets.hpp"

#include <brotli/decode.h>

namespace lt::webview {

const Asset* AssetTable::find(std::string_view path) const {
  for (const Asset& a : assets)
    if (a.path == path) return &a;
  return nullptr;
}

bool decompress_asset(const Asset& asset, std::string& out) {
  // decoded carries the buffer size in and the written size out; a stream that fails or writes
  // fewer bytes than recorded clears out and fails.
  out.assign(asset.size, '\0');
  size_t decoded = asset.size;
  if (BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &decoded,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != asset.size) {
    out.clear();
    return false;
  }
  return true;
}

AssetResponse serve_asset(const AssetTable& table, std::string_view request_path, std::string_view csp) {
  // "/app.js?v=2#top" becomes "/app.js"; with neither character, the whole path stays.
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";

  AssetResponse r;
  // These are set before the lookup, so the 404 and 500 answers carry them too.
  r.headers.emplace_back("Content-Security-Policy", std::string(csp));
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("Cache-Control", "no-store");
  const Asset* asset = table.find(path);
  if (!asset) {
    r.status = 404;
    r.reason = "Not Found";
    r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    r.body = "not found";
    return r;
  }
  if (!decompress_asset(*asset, r.body)) {
    r.status = 500;
    r.reason = "Internal Server Error";
    r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    r.body = "corrupt embedded file";
    return r;
  }
  r.reason = "OK";
  r.headers.emplace_back("Content-Type", std::string(asset->content_type));
  return r;
}

}  // namespace lt::webview

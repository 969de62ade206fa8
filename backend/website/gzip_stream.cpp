#include "backend/website/gzip_stream.hpp"

#include <zlib.h>

namespace lt::backend {

std::optional<std::string> gzip_stream(std::string_view text) {
  if (text.size() > 0xffffffffu) return std::nullopt;  // zlib counts input in 32 bits
  z_stream z{};
  // 16 + 15 window bits: the gzip wrapper around a 32 KiB window, as zlib's defaults do.
  if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  // Without its own header zlib writes the operating system of the build (3 on Unix).
  gz_header header{};
  header.os = 255;
  header.time = 0;
  if (deflateSetHeader(&z, &header) != Z_OK) {
    deflateEnd(&z);
    return std::nullopt;
  }
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  const std::size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  out.resize(written);
  return out;
}

}  // namespace lt::backend

#pragma once
// The snapshot upload's body: a gzip stream (RFC 1952) with a fixed header, so the same text
// always gives the same bytes whatever the machine: 1f 8b 08 00 00 00 00 00 00 ff (deflate,
// no flags, no modification time, no extra flags, operating system 255 "unknown"), the
// deflate data at level 6, then CRC-32 and size.
#include <optional>
#include <string>
#include <string_view>

namespace lt::backend {

// The stream, or nothing when zlib fails (it does not for any input short of running out of
// memory).
std::optional<std::string> gzip_stream(std::string_view text);

}  // namespace lt::backend

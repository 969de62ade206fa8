#pragma once
// Minisign public keys and signatures, and their verification (Ed25519 over the file, or over
// its BLAKE2b-512 digest for prehashed "ED" signatures). The trusted comment is covered by the
// global signature and checked too.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "lcu/util/result.hpp"

namespace lt::webview::minisign {

struct PublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<uint8_t, 64> global_signature{};
};

// `text`: a public-key file ("untrusted comment: ..." line, then the key line), or the base64
// encoding of such a file (the configured form), or the key line alone.
lcu::Result<PublicKey, std::string> parse_public_key(std::string_view text);

// `text`: a signature file (four lines), or the base64 encoding of one.
lcu::Result<Signature, std::string> parse_signature(std::string_view text);

lcu::Result<void, std::string> verify(const PublicKey& key, const Signature& signature, std::string_view data);

// Standard base64 (with padding) of bytes, and back; absent when `text` is not base64.
std::string base64_encode(std::string_view bytes);
lcu::Result<std::string, std::string> base64_decode(std::string_view text);

}  // namespace lt::webview::minisign

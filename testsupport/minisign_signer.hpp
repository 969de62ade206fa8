#pragma once
// A minisign signing key made at test time, as the release tooling would make one: the public
// key in the configured form (the base64 of a public-key file) and signatures of files in the
// form an update manifest carries (the base64 of a signature file).
#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>

namespace testsupport {

class MinisignSigner {
 public:
  MinisignSigner();  // a fresh Ed25519 key pair with a random key id

  // Base64 of "untrusted comment: ...\n<base64 of 'Ed' + key id + public key>\n".
  std::string public_key_config() const;
  // Base64 of the four-line signature file over `data`: Ed25519 over the bytes, or over their
  // BLAKE2b-512 digest when `prehashed` ("ED"); the global signature covers the trusted comment.
  std::string sign(const std::string& data, bool prehashed, const std::string& comment = "timestamp:1 file:app") const;

  const std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES>& public_key() const { return pk_; }

 private:
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk_{};
  std::array<std::uint8_t, 8> id_{};
};

// Standard base64 with padding.
std::string base64(const std::string& bytes);

}  // namespace testsupport

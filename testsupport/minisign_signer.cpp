/*
 * Makes minisign-format keys and signatures with libsodium. The constructor makes a key pair and a
 * random 8-byte key id. `public_key_config` and `sign` put that id in front of the public key or
 * of each signature and wrap the text file in base64. `sign` also adds the global signature over
 * the signature and its trusted comment.
 */
#include "testsupport/minisign_signer.hpp"

#include <stdexcept>

namespace testsupport {

namespace {

std::string bytes_of(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace

std::string base64(const std::string& bytes) {
  // The encoded length libsodium reports counts the terminating NUL: 3 bytes give 5 (4 characters
  // plus NUL).
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

MinisignSigner::MinisignSigner() {
  // A negative result is a failure; sodium_init may be called again, so several signers can be
  // made.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  crypto_sign_keypair(pk_.data(), sk_.data());
  randombytes_buf(id_.data(), id_.size());
}

std::string MinisignSigner::public_key_config() const {
  const std::string raw = "Ed" + bytes_of(id_.data(), id_.size()) + bytes_of(pk_.data(), pk_.size());
  return base64("untrusted comment: minisign public key\n" + base64(raw) + "\n");
}

std::string MinisignSigner::sign(const std::string& data, bool prehashed, const std::string& comment) const {
  std::array<std::uint8_t, crypto_sign_BYTES> sig{};
  if (prehashed) {
    // 64 bytes: crypto_generichash is BLAKE2b, so this is BLAKE2b-512.
    std::array<std::uint8_t, 64> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       nullptr, 0);
    crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), sk_.data());
  } else {
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                         sk_.data());
  }
  const std::string sig_bytes = bytes_of(sig.data(), sig.size());
  // 2 algorithm bytes + 8 id bytes + 64 signature bytes = 74 bytes. The algorithm bytes tell a
  // verifier whether the signature covers the digest or the raw data.
  const std::string line = std::string(prehashed ? "ED" : "Ed") + bytes_of(id_.data(), id_.size()) + sig_bytes;
  // The global signature covers the file signature plus the comment text, so a changed trusted
  // comment fails verification.
  const std::string global_input = sig_bytes + comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global{};
  crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                       global_input.size(), sk_.data());
  const std::string file = "untrusted comment: signature from minisign secret key\n" + base64(line) +
                           "\ntrusted comment: " + comment + "\n" + base64(bytes_of(global.data(), global.size())) +
                           "\n";
  return base64(file);
}

}  // namespace testsupport

/*
 * Builds the envelope text returned to the page and the keyed short hash used as a large answer's
 * digest. The key is made once per process on first use, after libsodium starts; a failed start is
 * fatal. Errors become an ASCII JSON string, and values are appended as ASCII JSON.
 */
#include "platform/webview/reply.hpp"

#include <sodium.h>

#include <array>
#include <string_view>

#include "lcu/json/text.hpp"
#include "lcu/util/fatal.hpp"
#include "platform/webview/ascii_json.hpp"

namespace lt::webview {

namespace {

const std::array<unsigned char, crypto_shorthash_KEYBYTES>& digest_key() {
  static const std::array<unsigned char, crypto_shorthash_KEYBYTES> key = [] {
    LT_EXPECT(sodium_init() >= 0, "libsodium failed to start");
    std::array<unsigned char, crypto_shorthash_KEYBYTES> k{};
    crypto_shorthash_keygen(k.data());
    return k;
  }();
  return key;
}

}  // namespace

std::string answer_digest(std::string_view text) {
  std::array<unsigned char, crypto_shorthash_BYTES> hash{};
  crypto_shorthash(hash.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest_key().data());
  // sodium_bin2hex writes a terminating NUL, so one extra byte is allocated and then popped. An
  // 8-byte hash gives 16 digits.
  std::string hex(2 * hash.size() + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
  hex.pop_back();
  return hex;
}

std::string reply_envelope(const Answer& answer) {
  if (!answer.ok) return "{\"ok\":false,\"error\":" + lcu::json::compact_ascii_text(answer.text) + "}";
  const std::string head = answer.text.size() < kDigestFrom
                               ? std::string("{\"ok\":true,\"value\":")
                               : "{\"ok\":true,\"digest\":\"" + answer_digest(answer.text) + "\",\"value\":";
  std::string envelope;
  // Reserving the exact final size lets the appends run without reallocating.
  envelope.reserve(head.size() + ascii_json_size(answer.text) + 1);  // written once, never moved
  envelope = head;
  append_ascii_json(envelope, answer.text);
  envelope += '}';
  return envelope;
}

}  // namespace lt::webview

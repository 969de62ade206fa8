/*
 * Reads minisign public keys and signatures from text, either as the files themselves or as their
 * base64 encoding, and checks data against them with libsodium's Ed25519. unwrap, lines and trim
 * turn either input form into trimmed lines. The parsers then base64-decode the key or signature
 * line and copy its fixed fields into the header's structs: the algorithm tag, the 8-byte key id,
 * and the key or signature bytes. verify needs a parsed key and signature. It compares key ids,
 * checks the signature over the data or over its BLAKE2b-512 digest, then checks the global
 * signature over the signature bytes followed by the trusted comment.
 */
#include "platform/updater/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "lcu/util/ui_language.hpp"

namespace lt::webview::minisign {

namespace {

// The page shows these reasons after its own "update failed": in the page's language.
std::string minisign_text(std::string_view german, std::string_view english) {
  // Both language forms are passed at each failure site and the choice is made when the failure
  // happens, so the language in effect at that moment decides the text.
  return std::string(lcu::pick_text(german, english));
}

std::string_view trim(std::string_view s) {
  // Only space, tab, CR and LF are stripped from either end; other whitespace stays part of the
  // text.
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    // An empty line in the middle is kept, and a final line without a newline is kept too. A
    // trailing newline adds no empty last line because the loop stops once text is empty. Example:
    // "a\r\nb\n" gives "a" and "b".
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Texts given in their base64 form decode to a text whose first line is a comment.
std::string unwrap(std::string_view text) {
  // The plain form wins when the trimmed input already starts with the comment marker. Otherwise
  // the decoded form is used only if it is itself such a file. Anything else is returned trimmed,
  // so a bare key line reaches the caller's own checks.
  text = trim(text);
  if (text.rfind("untrusted comment:", 0) == 0) return std::string(text);
  auto decoded = base64_decode(text);
  if (decoded && decoded->rfind("untrusted comment:", 0) == 0) return *decoded;
  return std::string(text);
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  // ENCODED_LEN counts the terminating NUL that sodium_bin2base64 writes; the strlen resize drops
  // it.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

lcu::Result<std::string, std::string> base64_decode(std::string_view text) {
  // Every 4 base64 characters decode to at most 3 bytes, and the extra 3 cover a length that is
  // not a multiple of 4. Example: 56 characters get a 45-byte buffer. Empty input decodes to an
  // empty string.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  // No characters are ignored, so whitespace stops decoding. Requiring end to reach the last
  // character turns any leftover text after the accepted part into "not base64".
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return lcu::fail(std::string("not base64"));
  out.resize(len);
  return out;
}

lcu::Result<PublicKey, std::string> parse_public_key(std::string_view text) {
  std::string file = unwrap(text);
  std::string_view key_line;
  // The first non-empty line that is not an untrusted comment is the key. If there are only
  // comments, key_line stays empty, decodes to zero bytes and fails the size check below.
  for (std::string_view line : lines(file)) {
    line = trim(line);
    if (line.empty() || line.rfind("untrusted comment:", 0) == 0) continue;
    key_line = line;
    break;
  }
  auto raw = base64_decode(key_line);
  // 42 bytes: the 2-byte tag "Ed", the 8-byte key id at offset 2 and the 32-byte Ed25519 key at
  // offset 10.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return lcu::fail(minisign_text("der Update-Schlüssel ist kein öffentlicher minisign-Ed25519-Schlüssel",
                                   "the update public key is not a minisign Ed25519 public key"));
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

lcu::Result<Signature, std::string> parse_signature(std::string_view text) {
  const std::string malformed = minisign_text("die Update-Signatur ist keine minisign-Signatur",
                                              "the update signature is not a minisign signature");
  std::string file = unwrap(text);
  auto all = lines(file);
  std::vector<std::string_view> parts;
  // Blank lines are dropped before positions are counted, so parts[0..3] are the untrusted
  // comment, signature line, trusted comment and global signature; any further lines are ignored.
  for (auto l : all)
    if (!trim(l).empty()) parts.push_back(l);
  if (parts.size() < 4 || parts[0].rfind("untrusted comment:", 0) != 0 || parts[2].rfind("trusted comment: ", 0) != 0)
    return lcu::fail(malformed);
  auto sig = base64_decode(trim(parts[1]));
  // 74 bytes: the 2-byte algorithm tag, the 8-byte key id at offset 2 and the 64-byte signature at
  // offset 10.
  if (!sig || sig->size() != 74) return lcu::fail(malformed);
  Signature s;
  // "Ed" covers the data itself and "ED" covers its BLAKE2b-512 digest; verify picks its path from
  // prehashed.
  if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
    s.prehashed = false;
  else if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
    s.prehashed = true;
  else
    return lcu::fail(minisign_text("die Update-Signatur verwendet ein unbekanntes Verfahren",
                                   "the update signature uses an unknown algorithm"));
  std::memcpy(s.key_id.data(), sig->data() + 2, 8);
  std::memcpy(s.signature.data(), sig->data() + 10, 64);
  // The comment is kept exactly as it follows the prefix, untrimmed, because verify checks the
  // global signature over these very bytes.
  s.trusted_comment = std::string(parts[2].substr(std::strlen("trusted comment: ")));
  auto global = base64_decode(trim(parts[3]));
  if (!global || global->size() != 64) return lcu::fail(malformed);
  std::memcpy(s.global_signature.data(), global->data(), 64);
  return s;
}

lcu::Result<void, std::string> verify(const PublicKey& key, const Signature& s, std::string_view data) {
  // sodium_init may be called again and again; only a negative result means libsodium cannot be
  // used.
  if (sodium_init() < 0)
    return lcu::fail(minisign_text("libsodium konnte nicht gestartet werden", "libsodium failed to start"));
  // A key id mismatch is reported before any signature check, which gives a clearer reason than a
  // failed signature would.
  if (s.key_id != key.key_id)
    return lcu::fail(
        minisign_text("das Update wurde mit einem anderen Schlüssel als dem eingestellten Update-Schlüssel signiert",
                      "the update was signed with another key than the configured update key"));
  int rc;
  if (s.prehashed) {
    // crypto_generichash_BYTES_MAX is 64, so this is the unkeyed 512-bit BLAKE2b digest that
    // prehashed signatures cover.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                       0);
    rc = crypto_sign_verify_detached(s.signature.data(), digest, sizeof digest, key.key.data());
  } else {
    rc = crypto_sign_verify_detached(s.signature.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                     data.size(), key.key.data());
  }
  if (rc != 0)
    return lcu::fail(minisign_text("die Update-Datei passt nicht zu ihrer Signatur",
                                   "the update file does not match its signature"));
  // The global signature covers the 64 signature bytes followed by the trusted comment, so an
  // edited comment fails here even after the data check passed.
  std::string global(reinterpret_cast<const char*>(s.signature.data()), s.signature.size());
  global += s.trusted_comment;
  if (crypto_sign_verify_detached(s.global_signature.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key.key.data()) != 0)
    return lcu::fail(minisign_text("der vertrauenswürdige Kommentar der Update-Signatur passt nicht zu ihr",
                                   "the update signature's trusted comment does not match its signature"));
  return {};
}

}  // namespace lt::webview::minisign

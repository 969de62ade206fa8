#pragma once
// Certificates made at test time with OpenSSL for the loopback TLS peers: a test root shaped
// like the League client's (version 1, self-signed, RSA), server certificates it issues, and the
// impostors the client must refuse (another root, the same root name with another key, expired,
// not yet valid). Keys are generated once per process and kind and then shared, so a test can
// mint many certificates cheaply.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

enum class KeyKind { Rsa2048, RsaPss2048, EcP256, EcP384, EcP521, Ed25519 };

// A shared key of that kind. Different `slot`s give different keys of the same kind.
std::shared_ptr<EVP_PKEY> test_key(KeyKind kind, int slot = 0);

// Attribute short name (CN, C, ST, L, O, OU, emailAddress, ...) and UTF-8 value, in order.
using NameParts = std::vector<std::pair<std::string, std::string>>;

struct TestCert {
  std::shared_ptr<X509> cert;
  std::shared_ptr<EVP_PKEY> key;

  std::vector<std::uint8_t> der() const;
  std::string cert_pem() const;
  std::string key_pem() const;
};

struct CertSpec {
  NameParts subject = {{"CN", "127.0.0.1"}};
  KeyKind key = KeyKind::Rsa2048;
  int key_slot = 0;
  int version = 3;  // 1 (no extensions) or 3
  // Validity in Unix seconds; the defaults are one day ago to thirty days ahead.
  std::int64_t not_before = 0;
  std::int64_t not_after = 0;
  const EVP_MD* digest = nullptr;  // nullptr: SHA-256 (Ed25519 signers always use none)
  bool is_ca = false;              // v3 only: basicConstraints CA:TRUE
};

// The subject of the test root: the structure of the League client's root with test values.
NameParts test_root_name();

// A self-signed certificate (the signer is its own key).
TestCert make_self_signed(const CertSpec& spec);
// A certificate over spec's subject and key, issued and signed by `issuer`.
TestCert issue(const TestCert& issuer, const CertSpec& spec);

// The usual set: the trusted root and the impostors a verifier must tell apart from it.
struct TestPki {
  TestCert root;           // version 1, RSA, self-signed, test_root_name()
  TestCert other_root;     // another authority with another name and (EC) key
  TestCert impostor_root;  // the root's exact name, but another (EC) key

  static const TestPki& shared();  // made once per process

  TestCert server(const CertSpec& spec = {}) const { return issue(root, spec); }
};

// The root of a loopback fake of its own (a CA named `root_name` with the EC P-256 key of
// `key_slot`) and the server certificate it issues for 127.0.0.1 and ::1 (the EC P-256 key of
// `key_slot` + 1): a client that trusts one such fake trusts no other peer.
struct PeerPki {
  TestCert root;
  TestCert server;
};
PeerPki make_peer_pki(const std::string& root_name, int key_slot);

std::int64_t unix_now();

}  // namespace testsupport

/*
 * Builds the test certificates with OpenSSL: keys are generated once per (kind, slot) and cached.
 * `build` turns a CertSpec into a self-signed or issued certificate, and `TestPki::shared` and
 * `make_peer_pki` assemble ready roots and leaves from those two. OpenSSL failures become
 * std::runtime_error carrying the library's queued error text.
 */
#include "testsupport/test_pki.hpp"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>

#include "lcu/connection/openssl_handles.hpp"

namespace testsupport {
namespace {

[[noreturn]] void pki_failure(const std::string& what) {
  throw std::runtime_error("test PKI: " + what + ": " + lcu::ossl::take_error_text());
}

EVP_PKEY* generate(KeyKind kind) {
  switch (kind) {
    case KeyKind::Rsa2048:
      // Both RSA kinds use 2048-bit keys.
      return EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", std::size_t{2048});
    case KeyKind::RsaPss2048: {
      // Built step by step through a context, because the RSA-PSS key size has to be set before
      // generation.
      lcu::ossl::EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA-PSS", nullptr));
      EVP_PKEY* key = nullptr;
      if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 2048) != 1 ||
          EVP_PKEY_generate(ctx.get(), &key) != 1) {
        // A null result is turned into a "key generation" failure by test_key.
        return nullptr;
      }
      return key;
    }
    case KeyKind::EcP256:
      return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    case KeyKind::EcP384:
      return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-384");
    case KeyKind::EcP521:
      return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-521");
    case KeyKind::Ed25519:
      return EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  }
  // Reached only for a value outside the listed kinds, which also reports a generation failure.
  return nullptr;
}

std::string bio_text(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // A memory BIO's data is not NUL-terminated, so the length it returns bounds the copy.
  return std::string(data, static_cast<std::size_t>(n));
}

// "+KEY" adds the attribute to the previous relative distinguished name (a multi-valued RDN).
lcu::ossl::X509NamePtr make_name(const NameParts& parts) {
  lcu::ossl::X509NamePtr name(X509_NAME_new());
  for (const auto& [key, value] : parts) {
    // Example: {{"CN","a"},{"+O","b"}} yields one RDN holding CN=a and O=b, while
    // {{"CN","a"},{"O","b"}} yields two RDNs.
    const bool same_rdn = !key.empty() && key.front() == '+';
    const std::string field = same_rdn ? key.substr(1) : key;
    if (X509_NAME_add_entry_by_txt(name.get(), field.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value.c_str()),
                                   static_cast<int>(value.size()), -1, same_rdn ? -1 : 0) != 1) {
      pki_failure("name attribute " + field);
    }
  }
  return name;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Passing the issuer lets extensions that refer to the signer find its certificate. For a
  // self-signed certificate, the issuer is the certificate itself.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  lcu::ossl::X509ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) pki_failure("extension");
}

TestCert build(const CertSpec& spec, const TestCert* issuer) {
  std::shared_ptr<EVP_PKEY> key = test_key(spec.key, spec.key_slot);
  std::shared_ptr<X509> cert(X509_new(), X509_free);
  // Shared by every build under a mutex, so each certificate in the process gets a distinct
  // serial, starting at 0x1001.
  static std::mutex serial_mutex;
  static std::uint64_t serial = 0x1000;
  {
    std::lock_guard lock(serial_mutex);
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), ++serial);
  }
  // The X.509 version field is zero-based: spec.version 3 is stored as 2.
  X509_set_version(cert.get(), spec.version - 1);
  const lcu::ossl::X509NamePtr subject = make_name(spec.subject);
  X509_set_subject_name(cert.get(), subject.get());
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer->cert.get()) : subject.get());
  const std::int64_t now = unix_now();
  // Zero means unset. Example with now = 1,000,000: not_before is 913,600 (a day ago) and
  // not_after is 3,592,000 (thirty days ahead).
  const std::int64_t not_before = spec.not_before != 0 ? spec.not_before : now - 86400;
  const std::int64_t not_after = spec.not_after != 0 ? spec.not_after : now + 30 * 86400;
  if (!ASN1_TIME_set(X509_getm_notBefore(cert.get()), static_cast<time_t>(not_before)) ||
      !ASN1_TIME_set(X509_getm_notAfter(cert.get()), static_cast<time_t>(not_after))) {
    pki_failure("validity");
  }
  // Set before the extensions, because subjectKeyIdentifier "hash" is computed from the subject's
  // public key.
  X509_set_pubkey(cert.get(), key.get());
  X509* signer_cert = issuer ? issuer->cert.get() : cert.get();
  EVP_PKEY* signer_key = issuer ? issuer->key.get() : key.get();
  // A version 1 certificate gets no extensions at all, not even basicConstraints.
  if (spec.version >= 3) {
    add_extension(cert.get(), signer_cert, NID_basic_constraints, spec.is_ca ? "critical,CA:TRUE" : "CA:FALSE");
    add_extension(cert.get(), signer_cert, NID_subject_key_identifier, "hash");
    if (!spec.is_ca) {
      add_extension(cert.get(), signer_cert, NID_subject_alt_name, "IP:127.0.0.1,IP:::1");
    }
  }
  // The test is on the signing key, not the subject's. Ed25519 signs without a separate digest, so
  // OpenSSL requires a null digest for it.
  const bool digestless = EVP_PKEY_is_a(signer_key, "ED25519");
  const EVP_MD* md = digestless ? nullptr : (spec.digest ? spec.digest : EVP_sha256());
  if (X509_sign(cert.get(), signer_key, md) <= 0) pki_failure("signing");
  return TestCert{std::move(cert), std::move(key)};
}

}  // namespace

std::shared_ptr<EVP_PKEY> test_key(KeyKind kind, int slot) {
  static std::mutex mutex;
  static std::map<std::pair<KeyKind, int>, std::shared_ptr<EVP_PKEY>> keys;
  std::lock_guard lock(mutex);
  // operator[] makes an empty entry on first use, which is filled below. Repeated calls with the
  // same kind and slot return the same key, so certificates sharing a slot share a key.
  auto& key = keys[{kind, slot}];
  if (!key) {
    // Cleared so that pki_failure reports only the errors from this generation.
    ERR_clear_error();
    key.reset(generate(kind), EVP_PKEY_free);
    // The empty entry stays in the map, so the next call for this kind and slot tries to generate
    // again.
    if (!key) pki_failure("key generation");
  }
  return key;
}

std::vector<std::uint8_t> TestCert::der() const { return lcu::ossl::certificate_der(cert.get()); }

std::string TestCert::cert_pem() const {
  lcu::ossl::BioPtr bio(BIO_new(BIO_s_mem()));
  if (PEM_write_bio_X509(bio.get(), cert.get()) != 1) pki_failure("PEM");
  return bio_text(bio.get());
}

std::string TestCert::key_pem() const {
  lcu::ossl::BioPtr bio(BIO_new(BIO_s_mem()));
  // No cipher and no passphrase: the key is written unencrypted.
  if (PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    pki_failure("key PEM");
  }
  return bio_text(bio.get());
}

NameParts test_root_name() {
  // Seven attributes, each in its own RDN, since no key starts with "+".
  return {{"C", "US"},
          {"ST", "Nevada"},
          {"L", "Testville"},
          {"O", "Trovanta Test Games"},
          {"OU", "Loopback Test Engineering"},
          {"CN", "Loopback Test Certificate Authority"},
          {"emailAddress", "root@test.invalid"}};
}

TestCert make_self_signed(const CertSpec& spec) { return build(spec, nullptr); }

TestCert issue(const TestCert& issuer, const CertSpec& spec) { return build(spec, &issuer); }

const TestPki& TestPki::shared() {
  // A function-local static: built once on first use, with thread-safe initialization, then reused
  // by every caller.
  static const TestPki pki = [] {
    const std::int64_t now = unix_now();
    CertSpec root;
    root.subject = test_root_name();
    // Version 1, so this root carries no extensions.
    root.version = 1;
    root.key_slot = 100;
    root.not_before = now - 365 * 86400;
    // One year back and twenty years ahead, so tests never run outside its validity.
    root.not_after = now + 20 * 365 * 86400;

    // The impostors sign with EC keys: quick to make, and just as foreign to the root's key.
    CertSpec other = root;
    other.subject = {{"O", "Elsewhere Test Authority"}, {"CN", "Elsewhere Root"}};
    other.key = KeyKind::EcP256;
    other.key_slot = 101;

    // Same subject as the root but a different key, so its name matches the root's while its
    // signatures do not verify against the root.
    CertSpec impostor = root;
    impostor.key = KeyKind::EcP256;
    impostor.key_slot = 102;

    return TestPki{make_self_signed(root), make_self_signed(other), make_self_signed(impostor)};
  }();
  return pki;
}

PeerPki make_peer_pki(const std::string& root_name, int key_slot) {
  CertSpec ca;
  ca.subject = {{"CN", root_name}};
  ca.is_ca = true;
  ca.key = KeyKind::EcP256;
  // The leaf takes key_slot + 1, so callers must keep both slots free of other uses.
  ca.key_slot = key_slot;
  TestCert root = make_self_signed(ca);
  CertSpec leaf;  // CN and IP addresses 127.0.0.1, ::1
  leaf.key = KeyKind::EcP256;
  leaf.key_slot = key_slot + 1;
  // The root is copied into the result; its certificate and key are shared pointers, so the issued
  // leaf and the returned root use the same objects.
  return PeerPki{root, issue(root, leaf)};
}

std::int64_t unix_now() {
  // Whole seconds since the Unix epoch by the system clock; validity defaults and the shared
  // roots' dates are counted from it.
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace testsupport

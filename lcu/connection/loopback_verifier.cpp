/*
 * Judges the League client's server certificate for TLS. A pure function checks the target, parses
 * and describes the leaf, then tests issuer name, signature and validity against a pinned root.
 * LoopbackCaVerifier supplies the clock and keeps the latest record under a mutex.
 * configure_client_tls installs a callback that hands each handshake's leaf to that verifier, and
 * rejections are mapped to X509 error codes for OpenSSL's report.
 */
#include "lcu/connection/loopback_verifier.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "lcu/connection/openssl_handles.hpp"

namespace lcu {
namespace {

// The refusal prefix for a NotLoopback outcome; describe_target's text is appended after its last
// space.
constexpr std::string_view kLoopbackOnly = "LCU-Verifier akzeptiert nur Loopback-Ziele, nicht ";

// The range of a certificate time (GeneralizedTime years 0000..9999) in Unix seconds.
constexpr std::int64_t kCertTimeMin = -62167219200;  // 0000-01-01T00:00:00Z
constexpr std::int64_t kCertTimeMax = 253402300799;  // 9999-12-31T23:59:59Z

// Removes one pair of enclosing brackets, as in "[::1]"; any other text, a lone bracket included,
// comes back unchanged.
std::string_view strip_brackets(std::string_view name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    return name.substr(1, name.size() - 2);
  }
  return name;
}

// How a refused target is named in the refusal text: its kind and its value.
std::string describe_target(std::string_view server_name) {
  // Brackets are stripped only to classify the name. An IP is shown bare, so "[::1]" reads "IP
  // address ::1", while a DNS name keeps its original text in quotes.
  const std::string bare(strip_brackets(server_name));
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, bare.c_str(), &v4) == 1 || inet_pton(AF_INET6, bare.c_str(), &v6) == 1) {
    return "IP address " + bare;
  }
  return "DNS name \"" + std::string(server_name) + "\"";
}

// CaUnparsable and SystemTimeInvalid, like every outcome other than Rejected, fall through to the
// generic application-verification code.
int verify_error_code(CertJudgement::Outcome outcome, std::optional<CertRejection> rejection) {
  if (outcome == CertJudgement::Outcome::Rejected && rejection) {
    switch (*rejection) {
      case CertRejection::UnknownIssuer:
        return X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY;
      case CertRejection::BadSignature:
        return X509_V_ERR_CERT_SIGNATURE_FAILURE;
      case CertRejection::NotValidYet:
        return X509_V_ERR_CERT_NOT_YET_VALID;
      case CertRejection::Expired:
        return X509_V_ERR_CERT_HAS_EXPIRED;
      case CertRejection::CaUnparsable:
      case CertRejection::SystemTimeInvalid:
        break;
    }
  }
  return X509_V_ERR_APPLICATION_VERIFICATION;
}

// Replaces OpenSSL's whole chain check. Must not throw: it runs inside the handshake.
int verify_callback(X509_STORE_CTX* store, void* arg) noexcept {
  // An exception, such as a failed allocation while copying the DER, becomes a refusal with an
  // out-of-memory code, since it must not cross OpenSSL's C frames.
  try {
    const auto* binding = static_cast<const VerifierBinding*>(arg);
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    if (binding == nullptr || binding->verifier == nullptr || leaf == nullptr) {
      X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
      return 0;
    }
    // Only the leaf is judged; the store context's other certificates are not looked at.
    const std::vector<std::uint8_t> der = ossl::certificate_der(leaf);
    const CertJudgement judgement = binding->verifier->check_server_certificate(der, binding->target_host);
    if (judgement.accepted()) {
      X509_STORE_CTX_set_error(store, X509_V_OK);
      return 1;
    }
    X509_STORE_CTX_set_error(store, verify_error_code(judgement.outcome, judgement.rejection));
    return 0;
  } catch (...) {
    X509_STORE_CTX_set_error(store, X509_V_ERR_OUT_OF_MEM);
    return 0;
  }
}

// Builds a judgement with neither record nor rejection, for refusals made before a certificate is
// read.
CertJudgement refuse_before_record(CertJudgement::Outcome outcome, std::string text) {
  CertJudgement j;
  j.outcome = outcome;
  j.refusal = std::move(text);
  return j;
}

}  // namespace

std::string_view rejection_text(CertRejection reason) {
  switch (reason) {
    case CertRejection::CaUnparsable:
      return "unexpected error: CA nicht parsebar";
    case CertRejection::UnknownIssuer:
      return "invalid peer certificate: UnknownIssuer";
    case CertRejection::BadSignature:
      return "invalid peer certificate: BadSignature";
    case CertRejection::SystemTimeInvalid:
      return "unexpected error: Systemzeit ungültig";
    case CertRejection::NotValidYet:
      return "invalid peer certificate: NotValidYet";
    case CertRejection::Expired:
      return "invalid peer certificate: Expired";
  }
  return "unexpected error";
}

bool is_loopback_target(std::string_view server_name) {
  const std::string bare(strip_brackets(server_name));
  in_addr v4{};
  if (bare == std::string_view(server_name) && inet_pton(AF_INET, bare.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, bare.c_str(), &v6) == 1) {
    return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  }
  return false;
}

CertJudgement judge_server_certificate(std::span<const std::uint8_t> ca_der, std::span<const std::uint8_t> leaf_der,
                                       std::string_view server_name, std::int64_t now_unix) {
  // The target comes first, so nothing from a non-loopback peer is parsed or recorded.
  if (!is_loopback_target(server_name)) {
    return refuse_before_record(CertJudgement::Outcome::NotLoopback,
                                std::string(kLoopbackOnly) + describe_target(server_name));
  }
  const ossl::X509Ptr leaf = ossl::parse_der_certificate(leaf_der);
  std::optional<PeerCertInfo> info = leaf ? describe_certificate(leaf.get(), leaf_der) : std::nullopt;
  if (!info) {
    // Clears what the failed parse may have queued so it cannot surface as the error of a later,
    // unrelated OpenSSL call.
    ERR_clear_error();
    return refuse_before_record(CertJudgement::Outcome::BadEncoding, "invalid peer certificate: BadEncoding");
  }

  // Returns the first failing check in enum order, so a foreign and expired certificate reports
  // UnknownIssuer.
  const auto decide = [&]() -> std::optional<CertRejection> {
    const ossl::X509Ptr ca = ossl::parse_der_certificate(ca_der);
    if (!ca) return CertRejection::CaUnparsable;

    const unsigned char* issuer_der = nullptr;
    std::size_t issuer_len = 0;
    const unsigned char* root_subject_der = nullptr;
    std::size_t root_subject_len = 0;
    // Compares raw DER bytes, so two names that differ only in encoding count as different
    // issuers.
    if (X509_NAME_get0_der(X509_get_issuer_name(leaf.get()), &issuer_der, &issuer_len) != 1 ||
        X509_NAME_get0_der(X509_get_subject_name(ca.get()), &root_subject_der, &root_subject_len) != 1 ||
        issuer_len != root_subject_len || std::memcmp(issuer_der, root_subject_der, issuer_len) != 0) {
      return CertRejection::UnknownIssuer;
    }

    EVP_PKEY* root_key = X509_get0_pubkey(ca.get());
    if (root_key == nullptr || X509_verify(leaf.get(), root_key) != 1) {
      return CertRejection::BadSignature;
    }

    // Checked before the certificate times are read, so an out-of-range clock is never compared
    // with them.
    if (now_unix < kCertTimeMin || now_unix > kCertTimeMax) {
      return CertRejection::SystemTimeInvalid;
    }
    // describe_certificate already proved both times readable.
    const std::int64_t not_before = *cert_time_to_unix(X509_get0_notBefore(leaf.get()));
    const std::int64_t not_after = *cert_time_to_unix(X509_get0_notAfter(leaf.get()));
    // Strict comparisons make both bounds inclusive: now equal to notBefore or notAfter passes.
    if (now_unix < not_before) return CertRejection::NotValidYet;
    if (now_unix > not_after) return CertRejection::Expired;
    return std::nullopt;
  };

  CertJudgement j;
  j.rejection = decide();
  ERR_clear_error();
  if (j.rejection) {
    j.outcome = CertJudgement::Outcome::Rejected;
    j.refusal = std::string(rejection_text(*j.rejection));
    // The record carries the refusal text, so last_peer_info shows why the latest handshake
    // failed.
    info->rejected = j.refusal;
  } else {
    j.outcome = CertJudgement::Outcome::Accepted;
  }
  j.record = std::move(info);
  return j;
}

LoopbackCaVerifier::LoopbackCaVerifier(std::vector<std::uint8_t> ca_der, Clock clock)
    : ca_der_(std::move(ca_der)), clock_(clock ? std::move(clock) : Clock(&std::chrono::system_clock::now)) {}

CertJudgement LoopbackCaVerifier::check_server_certificate(std::span<const std::uint8_t> leaf_der,
                                                           std::string_view server_name) {
  // floor rounds times before the epoch down, so -0.5 s becomes -1 rather than 0.
  const auto now = std::chrono::floor<std::chrono::seconds>(clock_().time_since_epoch());
  CertJudgement judgement = judge_server_certificate(ca_der_, leaf_der, server_name, now.count());
  // Target refusals and unreadable leaves carry no record, so they leave the previous one in
  // place.
  if (judgement.record) {
    std::lock_guard lock(mutex_);
    last_peer_ = judgement.record;
  }
  return judgement;
}

std::optional<PeerCertInfo> LoopbackCaVerifier::last_peer_info() const {
  std::lock_guard lock(mutex_);
  return last_peer_;
}

std::string configure_client_tls(SSL_CTX* ctx, const VerifierBinding* binding) {
  std::string sigalgs;
  // Gives "ecdsa_secp384r1_sha384:ecdsa_secp256r1_sha256:..." in preference order, the form
  // set1_sigalgs_list parses.
  for (std::string_view scheme : kSignatureSchemes) {
    if (!sigalgs.empty()) sigalgs += ':';
    sigalgs += scheme;
  }
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) != 1 || SSL_CTX_set1_sigalgs_list(ctx, sigalgs.c_str()) != 1) {
    std::string text = ossl::take_error_text();
    // A failure may queue no error text, and "" would read as success.
    return text.empty() ? std::string("TLS 1.2/1.3 not available") : text;
  }
  // With SSL_VERIFY_PEER a failed verification aborts the handshake; the callback below replaces
  // OpenSSL's chain building.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // OpenSSL takes a plain void* argument; the callback only reads through it.
  SSL_CTX_set_cert_verify_callback(ctx, &verify_callback, const_cast<VerifierBinding*>(binding));
  return {};
}

}  // namespace lcu

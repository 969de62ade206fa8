#pragma once
// The server-certificate check of the local API client. The League client's certificate is
// issued by its own root and names no host we could check, so instead of the usual chain and
// host checks a server is accepted only when we connect to loopback, its certificate was issued
// and signed by the pinned root, and it is within its validity (both bounds inclusive).
//
// The judgement is a pure function of (root DER, leaf DER, target, now) so its rules can be
// tested without a handshake; LoopbackCaVerifier adds the clock and the record of the latest
// judged handshake, and plugs into OpenSSL through `configure_client_tls`.
#include <openssl/ssl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/connection/peer_cert_info.hpp"

namespace lcu {

// Why a certificate that could be read was refused, in the order the checks run.
enum class CertRejection {
  CaUnparsable,       // the pinned root itself does not parse
  UnknownIssuer,      // issuer DER != root subject DER
  BadSignature,       // not signed by the root's key
  SystemTimeInvalid,  // "now" cannot be written as a certificate time
  NotValidYet,
  Expired,
};

// The text kept in PeerCertInfo::rejected, e.g. "invalid peer certificate: UnknownIssuer".
std::string_view rejection_text(CertRejection reason);

struct CertJudgement {
  enum class Outcome {
    Accepted,
    NotLoopback,  // refused before anything was parsed; `refusal` holds the text
    BadEncoding,  // the leaf is not an X.509 certificate
    Rejected,     // `rejection` says why
  };
  Outcome outcome = Outcome::BadEncoding;
  std::optional<CertRejection> rejection;
  std::string refusal;                 // the text of any refusal ("" when accepted)
  std::optional<PeerCertInfo> record;  // present for Accepted and Rejected only

  bool accepted() const { return outcome == Outcome::Accepted; }
};

// True for an IPv4 address 127.x.y.z and for the IPv6 address ::1 (brackets allowed).
bool is_loopback_target(std::string_view server_name);

// `now_unix` is whole seconds since the Unix epoch; a time outside the years 0000..9999 cannot
// be compared with certificate times.
CertJudgement judge_server_certificate(std::span<const std::uint8_t> ca_der, std::span<const std::uint8_t> leaf_der,
                                       std::string_view server_name, std::int64_t now_unix);

// The handshake signature schemes the client offers and accepts, in preference order. OpenSSL
// enforces them: under TLS 1.3 it also refuses the pkcs1 ones for handshake signatures.
inline constexpr std::array<std::string_view, 9> kSignatureSchemes = {
    "ecdsa_secp384r1_sha384", "ecdsa_secp256r1_sha256", "ed25519",
    "rsa_pss_rsae_sha512",    "rsa_pss_rsae_sha384",    "rsa_pss_rsae_sha256",
    "rsa_pkcs1_sha512",       "rsa_pkcs1_sha384",       "rsa_pkcs1_sha256",
};

class LoopbackCaVerifier {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  explicit LoopbackCaVerifier(std::vector<std::uint8_t> ca_der, Clock clock = {});
  LoopbackCaVerifier(const LoopbackCaVerifier&) = delete;
  LoopbackCaVerifier& operator=(const LoopbackCaVerifier&) = delete;

  // Judges a server certificate at the clock's current time and, when it could be read,
  // replaces the record with what it saw. Safe to call from several handshakes at once.
  CertJudgement check_server_certificate(std::span<const std::uint8_t> leaf_der, std::string_view server_name);

  // A copy of the record of the latest judged full handshake; nullopt before the first.
  std::optional<PeerCertInfo> last_peer_info() const;

  const std::vector<std::uint8_t>& ca_der() const { return ca_der_; }

 private:
  const std::vector<std::uint8_t> ca_der_;
  const Clock clock_;
  mutable std::mutex mutex_;
  std::optional<PeerCertInfo> last_peer_;
};

// What the OpenSSL verify callback needs; must outlive every SSL_CTX it is installed on.
struct VerifierBinding {
  LoopbackCaVerifier* verifier = nullptr;
  std::string target_host;  // the host of the client's base URL (no SNI is sent for an IP)
};

// Sets TLS 1.2..1.3, the signature schemes above, and hands every server certificate to the
// verifier alone (no trust store, no host check). Returns "" or OpenSSL's error text.
std::string configure_client_tls(SSL_CTX* ctx, const VerifierBinding* binding);

}  // namespace lcu

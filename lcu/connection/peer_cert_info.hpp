#pragma once
// What the local API client saw of the League client's server certificate on its latest full
// TLS handshake, in the display forms that error texts and the raw-dump manifest show.
#include <openssl/x509.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "lcu/json/record.hpp"

namespace lcu {

struct PeerCertInfo {
  std::string subject;              // one-line name form, see format_x509_name
  std::string issuer;               // same form
  std::uint32_t version = 0;        // version field + 1: 1 when absent, 3 for v3
  std::string signature_algorithm;  // dotted OID, e.g. "1.2.840.113549.1.1.11"
  std::string not_before;           // time form, see format_cert_time
  std::string not_after;
  std::string sha256_fingerprint;       // "AB:CD:..." 95 characters
  std::optional<std::string> rejected;  // the refusal text, absent when accepted

  bool operator==(const PeerCertInfo&) const = default;
};

// The name's relative distinguished names in certificate order joined by ", ", the attributes
// of one RDN joined by " + ", each as SHORT=value. Known short names: CN C L ST O OU DC Email;
// other types by OpenSSL's short name, else the dotted OID. String values are written as text
// (BMPString and UniversalString decoded to UTF-8); other value types as upper-case hex of the
// bytes OpenSSL holds for them. A name with a string that is not valid text is written as
// "<X509Error: Invalid X.509 name>".
std::string format_x509_name(const X509_NAME* name);

// A UTC instant as "Mon DD HH:MM:SS YYYY +00:00" with the day padded by a space ("Dec  4 ...").
std::string format_cert_time(std::int64_t unix_seconds);

// Seconds since the Unix epoch of a certificate time; nullopt when it is malformed.
std::optional<std::int64_t> cert_time_to_unix(const ASN1_TIME* time);

// SHA-256 of the bytes as 32 upper-case hex pairs joined by ":".
std::string sha256_fingerprint(std::span<const std::uint8_t> bytes);

// Every field but `rejected` from a parsed certificate and its DER bytes; nullopt when a field
// cannot be read (a malformed validity time).
std::optional<PeerCertInfo> describe_certificate(const X509* cert, std::span<const std::uint8_t> der);

// The record as one JSON object (the raw-dump manifest's form), members in declared order,
// "rejected" null when accepted.
constexpr auto json_record(json::For<PeerCertInfo>) {
  using json::field;
  using P = PeerCertInfo;
  return json::record<PeerCertInfo>(
             "PeerCertInfo", field("subject", &P::subject), field("issuer", &P::issuer), field("version", &P::version),
             field("signature_algorithm", &P::signature_algorithm), field("not_before", &P::not_before),
             field("not_after", &P::not_after), field("sha256_fingerprint", &P::sha256_fingerprint),
             field("rejected", &P::rejected))
      .camel_case();
}

}  // namespace lcu

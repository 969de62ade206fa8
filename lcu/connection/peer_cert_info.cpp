/*
 * Builds the display record of a certificate. describe_certificate converts both validity times
 * first and gives up if either fails, then fills the names, version, signature OID, time texts and
 * fingerprint. Each name goes entry by entry through attribute_value_text and
 * attribute_short_name, and one undecodable string value replaces the whole name with a fixed
 * error text. Times pass between cert_time_to_unix and format_cert_time as Unix seconds.
 * kHexDigits serves both the hex dump of non-string values and the fingerprint, so both are upper
 * case.
 */
#include "lcu/connection/peer_cert_info.hpp"

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <array>
#include <ctime>

#include "lcu/util/time_text.hpp"
#include "lcu/util/utf8.hpp"

namespace lcu {
namespace {

constexpr std::string_view kInvalidName = "<X509Error: Invalid X.509 name>";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes only the last two decimal digits, zero padded; the callers pass hours, minutes or
// seconds, all below 100, so 7 gives "07".
void append_two_digits(std::string& out, unsigned v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

// Rejects surrogates and values past 0x10FFFF, so UTF-32 input naming either counts as invalid
// text.
bool is_scalar(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// The text of one attribute value, or nullopt when a string type holds no valid text.
std::optional<std::string> attribute_value_text(const ASN1_STRING* value) {
  const unsigned char* data = ASN1_STRING_get0_data(value);
  const auto size = static_cast<std::size_t>(ASN1_STRING_length(value));
  const std::span<const unsigned char> bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  switch (ASN1_STRING_type(value)) {
    case V_ASN1_UTF8STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_T61STRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_GENERALSTRING:
    case V_ASN1_GRAPHICSTRING:
    case V_ASN1_VIDEOTEXSTRING:
      // These types are taken as UTF-8 bytes as they stand; one invalid sequence makes the value,
      // and so the whole name, unreadable.
      if (!utf8::is_valid(text)) return std::nullopt;
      return std::string(text);
    case V_ASN1_BMPSTRING: {  // UTF-16BE
      // An odd length cannot hold whole 16-bit units.
      if (size % 2 != 0) return std::nullopt;
      std::string out;
      for (std::size_t i = 0; i < size; i += 2) {
        char32_t unit = static_cast<char32_t>(bytes[i] << 8 | bytes[i + 1]);
        // A high surrogate must be followed by a low one; they combine as 0x10000 + ((high -
        // 0xD800) << 10) + (low - 0xDC00), so 0xD801 then 0xDC02 gives 0x10402.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          // i + 3 is the last byte of the low unit and must lie inside the value.
          if (i + 3 >= size) return std::nullopt;
          const char32_t low = static_cast<char32_t>(bytes[i + 2] << 8 | bytes[i + 3]);
          if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          // A low surrogate with no high one before it is not text.
          return std::nullopt;
        }
        utf8::append(out, unit);
      }
      return out;
    }
    case V_ASN1_UNIVERSALSTRING: {  // UTF-32BE
      if (size % 4 != 0) return std::nullopt;
      std::string out;
      for (std::size_t i = 0; i < size; i += 4) {
        const char32_t cp = static_cast<char32_t>(bytes[i]) << 24 | static_cast<char32_t>(bytes[i + 1]) << 16 |
                            static_cast<char32_t>(bytes[i + 2]) << 8 | bytes[i + 3];
        if (!is_scalar(cp)) return std::nullopt;
        utf8::append(out, cp);
      }
      return out;
    }
    default: {
      std::string out;
      // Two hex digits per byte, so 0x3A gives "3A"; an empty value gives "".
      out.reserve(size * 2);
      for (unsigned char b : bytes) {
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0xF];
      }
      return out;
    }
  }
}

std::string attribute_short_name(const ASN1_OBJECT* type) {
  switch (OBJ_obj2nid(type)) {
    case NID_commonName:
      return "CN";
    case NID_countryName:
      return "C";
    case NID_localityName:
      return "L";
    case NID_stateOrProvinceName:
      return "ST";
    case NID_organizationName:
      return "O";
    case NID_organizationalUnitName:
      return "OU";
    case NID_domainComponent:
      return "DC";
    case NID_pkcs9_emailAddress:
      return "Email";
    case NID_undef:
      // An unknown type has no short name, so it goes to the dotted form below.
      break;
    default:
      if (const char* sn = OBJ_nid2sn(OBJ_obj2nid(type))) return sn;
  }
  char buf[256];
  const int n = OBJ_obj2txt(buf, sizeof buf, type, 1);
  // With no_name set to 1 the OID is always written as dotted numbers; n is the full length, so n
  // at or above the buffer size means the text was cut and "?" is written instead.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return "?";
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string format_x509_name(const X509_NAME* name) {
  std::string out;
  const int count = X509_NAME_entry_count(name);
  int current_set = -1;
  for (int i = 0; i < count; ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    // Entries sharing a set number form one relative distinguished name; current_set starts at -1
    // so nothing matches before the first entry.
    const int set = X509_NAME_ENTRY_set(entry);
    if (i > 0) out += set == current_set ? " + " : ", ";
    current_set = set;
    auto value = attribute_value_text(X509_NAME_ENTRY_get_data(entry));
    // One bad value discards everything written so far.
    if (!value) return std::string(kInvalidName);
    out += attribute_short_name(X509_NAME_ENTRY_get_object(entry));
    out += '=';
    out += *value;
  }
  return out;
}

std::string format_cert_time(std::int64_t unix_seconds) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Division truncates toward zero, so for -1 days is 0 and secs is -1; the next line borrows a
  // day, giving day -1 and 86399 seconds, written as Dec 31 23:59:59 1969.
  std::int64_t days = unix_seconds / 86400;
  std::int64_t secs = unix_seconds % 86400;
  if (secs < 0) secs += 86400, days -= 1;
  const CivilDate date = civil_from_days(days);
  std::string out(kMonths[date.month - 1]);
  out += ' ';
  // Days below 10 get a leading space, keeping the day field two characters wide.
  if (date.day < 10) out += ' ';
  out += std::to_string(date.day);
  out += ' ';
  append_two_digits(out, static_cast<unsigned>(secs / 3600));
  out += ':';
  append_two_digits(out, static_cast<unsigned>(secs / 60 % 60));
  out += ':';
  append_two_digits(out, static_cast<unsigned>(secs % 60));
  out += ' ';
  out += std::to_string(date.year);
  out += " +00:00";
  return out;
}

std::optional<std::int64_t> cert_time_to_unix(const ASN1_TIME* time) {
  if (time == nullptr) return std::nullopt;
  std::tm tm{};
  if (ASN1_TIME_to_tm(time, &tm) != 1) return std::nullopt;
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted back to calendar values.
  const std::int64_t days = days_from_civil(static_cast<std::int64_t>(tm.tm_year) + 1900,
                                            static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
  return days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

std::string sha256_fingerprint(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1) {
    return {};
  }
  std::string out;
  // For a 32-byte digest the text is 64 hex digits plus 31 colons, 95 characters.
  out.reserve(len * 3);
  for (unsigned int i = 0; i < len; ++i) {
    if (i > 0) out += ':';
    out += kHexDigits[digest[i] >> 4];
    out += kHexDigits[digest[i] & 0xF];
  }
  return out;
}

std::optional<PeerCertInfo> describe_certificate(const X509* cert, std::span<const std::uint8_t> der) {
  const auto not_before = cert_time_to_unix(X509_get0_notBefore(cert));
  const auto not_after = cert_time_to_unix(X509_get0_notAfter(cert));
  // Times are checked first, so no partly filled record is ever returned.
  if (!not_before || !not_after) return std::nullopt;

  PeerCertInfo info;
  info.subject = format_x509_name(X509_get_subject_name(cert));
  info.issuer = format_x509_name(X509_get_issuer_name(cert));
  // The stored version is zero-based: v1 reports 1, v3 reports 3.
  info.version = static_cast<std::uint32_t>(X509_get_version(cert) + 1);
  const X509_ALGOR* alg = nullptr;
  X509_get0_signature(nullptr, &alg, cert);
  const ASN1_OBJECT* oid = nullptr;
  X509_ALGOR_get0(&oid, nullptr, nullptr, alg);
  char buf[256];
  const int n = OBJ_obj2txt(buf, sizeof buf, oid, 1);
  // An OID too long for the buffer leaves signature_algorithm empty rather than cut.
  if (n > 0 && static_cast<std::size_t>(n) < sizeof buf) {
    info.signature_algorithm.assign(buf, static_cast<std::size_t>(n));
  }
  info.not_before = format_cert_time(*not_before);
  info.not_after = format_cert_time(*not_after);
  // The fingerprint is taken over the caller's DER bytes, not re-encoded from cert, so both must
  // be the same certificate.
  info.sha256_fingerprint = sha256_fingerprint(der);
  // rejected stays unset here.
  return info;
}

}  // namespace lcu

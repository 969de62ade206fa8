/*
 * Tests the display forms against fixed texts: time writing and reading, the fingerprint shape,
 * names from real test certificates and from hand-built raw entries, the embedded root
 * certificate's exact properties, and the JSON form of PeerCertInfo. utc computes expected seconds
 * with timegm, independently of the civil-date helpers being tested. Test certificates come from
 * the shared test PKI and are read back from DER, so their names pass through OpenSSL's encoder
 * and decoder before being formatted.
 */
#include "lcu/connection/peer_cert_info.hpp"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "lcu/connection/openssl_handles.hpp"
#include "lcu/json/record_writer.hpp"
#include "testsupport/test_pki.hpp"

namespace lcu {
// Declared here to reach the program's embedded root PEM text.
extern const std::string_view kEmbeddedRootPem;
}

namespace {

using testsupport::CertSpec;
using testsupport::NameParts;

// Takes a calendar month 1..12 and shifts it to std::tm form; timegm reads the fields as UTC, so
// results do not depend on the machine's time zone.
std::int64_t utc(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = static_cast<int>(m) - 1;
  tm.tm_mday = static_cast<int>(d);
  tm.tm_hour = hh;
  tm.tm_min = mm;
  tm.tm_sec = ss;
  return static_cast<std::int64_t>(timegm(&tm));
}

TEST(CertTimeForm, WritesMonthPaddedDayTimeYearAndZeroOffset) {
  struct Case {
    std::int64_t unix;
    const char* text;
  };
  // Cases cover day padding, the epoch, one second before it (a negative input), a leap day, the
  // day after February in the non-leap century year 2100, and the last second of year 9999.
  const Case cases[] = {
      {utc(2013, 12, 4, 0, 48, 39), "Dec  4 00:48:39 2013 +00:00"},
      {utc(2043, 11, 27, 0, 48, 39), "Nov 27 00:48:39 2043 +00:00"},
      {0, "Jan  1 00:00:00 1970 +00:00"},
      {-1, "Dec 31 23:59:59 1969 +00:00"},
      {utc(2024, 2, 29, 23, 59, 59), "Feb 29 23:59:59 2024 +00:00"},
      {utc(2100, 3, 1, 12, 0, 5), "Mar  1 12:00:05 2100 +00:00"},
      {253402300799, "Dec 31 23:59:59 9999 +00:00"},
  };
  for (const Case& c : cases) {
    // Streaming c.unix names the failing case in the output.
    EXPECT_EQ(lcu::format_cert_time(c.unix), c.text) << c.unix;
  }
}

TEST(CertTimeForm, ReadsUtcTimeAndGeneralizedTimeToTheSecond) {
  // ASN1_TIME_set picks UTCTime up to 2049 and GeneralizedTime from 2050 on.
  for (std::int64_t t :
       {utc(1999, 1, 1, 0, 0, 0), utc(2049, 12, 31, 23, 59, 59), utc(2050, 1, 1, 0, 0, 0), utc(2243, 6, 15, 7, 8, 9)}) {
    // ASN1_TIME_set chooses the encoding from the time; 1999 checks that a two-digit year reads
    // back as 1999, and 2243 lies past the range of signed 32-bit seconds.
    lcu::ossl::Asn1TimePtr time(ASN1_TIME_set(nullptr, static_cast<time_t>(t)));
    ASSERT_TRUE(time);
    EXPECT_EQ(lcu::cert_time_to_unix(time.get()), t);
  }
  // Built by hand, since ASN1_TIME_set would never produce an impossible month.
  lcu::ossl::Asn1TimePtr bad(ASN1_STRING_type_new(V_ASN1_GENERALIZEDTIME));
  ASSERT_EQ(ASN1_STRING_set(bad.get(), "20231332000000Z", -1), 1);  // month 13
  EXPECT_EQ(lcu::cert_time_to_unix(bad.get()), std::nullopt);
}

TEST(Fingerprint, IsUpperCaseHexPairsJoinedByColons) {
  const std::string abc = "abc";
  // The well-known SHA-256 value of "abc" checks the digest and its text form together.
  const std::string fp = lcu::sha256_fingerprint({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()});
  EXPECT_EQ(fp,
            "BA:78:16:BF:8F:01:CF:EA:41:41:40:DE:5D:AE:22:23:B0:03:61:A3:96:17:7A:9C:B4:10:FF:61:"
            "F2:00:15:AD");
  // 32 pairs plus 31 colons.
  EXPECT_EQ(fp.size(), 95u);
}

// The subject of a certificate made with `subject`, as read back from its DER bytes.
std::string subject_line(const NameParts& subject) {
  // Only the subject is set; every other certificate property keeps the spec's defaults.
  CertSpec spec;
  spec.subject = subject;
  const auto cert = testsupport::TestPki::shared().server(spec);
  const auto der = cert.der();
  // Reading back from DER checks the name as a peer would deliver it, not the in-memory form it
  // was built from.
  const auto parsed = lcu::ossl::parse_der_certificate(der);
  return lcu::format_x509_name(X509_get_subject_name(parsed.get()));
}

TEST(NameForm, WritesShortNamesInCertificateOrder) {
  struct Case {
    NameParts parts;
    const char* text;
  };
  // The long case uses every fixed short name and non-ASCII values in an unusual order, showing
  // entries are written as stored, not sorted.
  const Case cases[] = {
      {{{"CN", "127.0.0.1"}}, "CN=127.0.0.1"},
      {{{"C", "DE"},
        {"ST", "Bayern"},
        {"L", "München"},
        {"O", "Ä GmbH"},
        {"OU", "Dev"},
        {"CN", "x"},
        {"emailAddress", "a@b.c"},
        {"DC", "example"}},
       "C=DE, ST=Bayern, L=München, O=Ä GmbH, OU=Dev, CN=x, Email=a@b.c, DC=example"},
      // Two attributes in one relative distinguished name.
      {{{"O", "Org"}, {"CN", "a"}, {"+OU", "b"}}, "O=Org, CN=a + OU=b"},
      // Types outside the eight keep OpenSSL's short name.
      {{{"serialNumber", "42"}, {"title", "Boss"}}, "serialNumber=42, title=Boss"},
      // A value with a comma or equals sign is written as it is.
      {{{"CN", "a, b=c"}}, "CN=a, b=c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(subject_line(c.parts), c.text);
  }
}

// A one-entry name holding `bytes` as a value of the given ASN.1 type, exactly as a decoder
// would hold it (OpenSSL itself refuses to decode some of these, but the form must not break).
std::string render_raw_entry(const char* oid, int type, const std::string& bytes) {
  // The entry is appended (loc -1) as a new relative distinguished name (set 0).
  lcu::ossl::X509NamePtr name(X509_NAME_new());
  // With no_name set to 1, OBJ_txt2obj takes the text only as dotted numbers, so the type is
  // exactly the OID given.
  ASN1_OBJECT* obj = OBJ_txt2obj(oid, 1);
  EXPECT_EQ(X509_NAME_add_entry_by_OBJ(name.get(), obj, type, reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()), -1, 0),
            1);
  ASN1_OBJECT_free(obj);
  return lcu::format_x509_name(name.get());
}

TEST(NameForm, DecodesStringTypesAndHexesOtherValues) {
  struct Case {
    const char* oid;
    int type;
    std::string bytes;
    const char* text;
  };
  // One valid case per decoding path, plus an unnamed OID, a non-string value, and one invalid
  // value for each of UTF-8, BMPString and UniversalString.
  const Case cases[] = {
      {"2.5.4.3", V_ASN1_BMPSTRING, std::string("\x00\xC4\x00z", 4), "CN=Äz"},
      {"2.5.4.3", V_ASN1_BMPSTRING, std::string("\xD8\x3D\xDE\x00", 4), "CN=😀"},
      {"2.5.4.3", V_ASN1_UNIVERSALSTRING, std::string("\x00\x00\x00\xFC", 4), "CN=ü"},
      {"2.5.4.3", V_ASN1_PRINTABLESTRING, "Plain", "CN=Plain"},
      // An attribute type without any short name is written by its dotted number.
      {"1.3.6.1.4.1.99999.1", V_ASN1_UTF8STRING, "v", "1.3.6.1.4.1.99999.1=v"},
      // Not a string type: the value's encoding in upper-case hex.
      {"2.5.4.3", V_ASN1_SEQUENCE, std::string("\x30\x03\x02\x01\x05", 5), "CN=3003020105"},
      // Not valid text: the whole name cannot be rendered.
      {"2.5.4.3", V_ASN1_UTF8STRING, std::string("a\xFF", 2), "<X509Error: Invalid X.509 name>"},
      {"2.5.4.3", V_ASN1_BMPSTRING, std::string("\xDC\x00", 2), "<X509Error: Invalid X.509 name>"},
      {"2.5.4.3", V_ASN1_UNIVERSALSTRING, std::string("\x00\x11\x00\x00", 4), "<X509Error: Invalid X.509 name>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_raw_entry(c.oid, c.type, c.bytes), c.text) << c.text;
  }
}

// The shipped program trusts exactly this certificate; its properties are part of the contract.
TEST(EmbeddedRoot, IsTheLeagueClientRootCertificate) {
  const std::string_view pem = lcu::kEmbeddedRootPem;
  // Size and line layout pin the PEM text, so any change to the embedded text fails here first.
  EXPECT_EQ(pem.size(), 1493u);
  EXPECT_TRUE(pem.starts_with("-----BEGIN CERTIFICATE-----\n"));
  EXPECT_TRUE(pem.ends_with("-----END CERTIFICATE-----\n"));
  EXPECT_EQ(std::count(pem.begin(), pem.end(), '\n'), 25);  // begin + 23 Base64 lines + end

  lcu::ossl::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  lcu::ossl::X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  ASSERT_TRUE(cert);
  const auto der = lcu::ossl::certificate_der(cert.get());
  EXPECT_EQ(der.size(), 1060u);

  // A version-1 certificate with no extensions; the stored value X509_VERSION_1 is what
  // describe_certificate reports as 1.
  EXPECT_EQ(X509_get_version(cert.get()), X509_VERSION_1);
  EXPECT_EQ(X509_get_ext_count(cert.get()), 0);
  // Nine content bytes once encoded (the leading zero keeps the number positive).
  EXPECT_EQ(i2d_ASN1_INTEGER(X509_get0_serialNumber(cert.get()), nullptr), 2 + 9);
  // Subject equals issuer: the certificate is self-issued.
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(cert.get()), X509_get_issuer_name(cert.get())), 0);
  EVP_PKEY* key = X509_get0_pubkey(cert.get());
  ASSERT_TRUE(key);
  EXPECT_TRUE(EVP_PKEY_is_a(key, "RSA"));
  EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
  // EVP_PKEY_get_bn_param allocates e, so it is freed below after the check.
  BIGNUM* e = nullptr;
  ASSERT_EQ(EVP_PKEY_get_bn_param(key, "e", &e), 1);
  EXPECT_EQ(BN_get_word(e), 65537u);
  BN_free(e);

  // The DER passed here is the re-encoding from certificate_der, so the fingerprint covers those
  // bytes.
  const auto info = lcu::describe_certificate(cert.get(), der);
  ASSERT_TRUE(info);
  const std::string name =
      "C=US, ST=California, L=Santa Monica, O=Riot Games, OU=LoL Game Engineering, "
      "CN=LoL Game Engineering Certificate Authority, Email=gametechnologies@riotgames.com";
  EXPECT_EQ(info->subject, name);
  EXPECT_EQ(info->issuer, name);
  EXPECT_EQ(info->version, 1u);
  EXPECT_EQ(info->signature_algorithm, "1.2.840.113549.1.1.5");
  EXPECT_EQ(info->not_before, "Dec  4 00:48:39 2013 +00:00");
  EXPECT_EQ(info->not_after, "Nov 27 00:48:39 2043 +00:00");
  // Only the length and both ends of the fingerprint are pinned.
  EXPECT_EQ(info->sha256_fingerprint.size(), 95u);
  EXPECT_TRUE(info->sha256_fingerprint.starts_with("CA:8C:9D:32:"));
  EXPECT_TRUE(info->sha256_fingerprint.ends_with(":4A:50:4E:A3"));
  // describe_certificate leaves rejected unset.
  EXPECT_EQ(info->rejected, std::nullopt);
}

TEST(DescribeCertificate, ReportsVersionAlgorithmAndValidityOfATestCertificate) {
  CertSpec spec;
  spec.subject = {{"CN", "127.0.0.1"}, {"O", "Test"}};
  spec.not_before = utc(2020, 1, 2, 3, 4, 5);
  spec.not_after = utc(2060, 10, 11, 12, 13, 14);
  spec.digest = EVP_sha384();
  // Versions 1 and 3 must both come back as given, checking the +1 on the zero-based stored field.
  for (int version : {1, 3}) {
    spec.version = version;
    const auto cert = testsupport::TestPki::shared().server(spec);
    const auto info = lcu::describe_certificate(cert.cert.get(), cert.der());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, static_cast<std::uint32_t>(version));
    EXPECT_EQ(info->subject, "CN=127.0.0.1, O=Test");
    EXPECT_EQ(info->issuer,
              "C=US, ST=Nevada, L=Testville, O=Trovanta Test Games, OU=Loopback Test "
              "Engineering, CN=Loopback Test Certificate Authority, Email=root@test.invalid");
    EXPECT_EQ(info->signature_algorithm, "1.2.840.113549.1.1.12");  // sha384WithRSAEncryption
    EXPECT_EQ(info->not_before, "Jan  2 03:04:05 2020 +00:00");
    EXPECT_EQ(info->not_after, "Oct 11 12:13:14 2060 +00:00");
  }
}

TEST(PeerCertInfoJson, WritesTheMembersInOrderWithNullForAnAcceptedCertificate) {
  // Aggregate initialization follows declared member order; only rejected changes between cases.
  lcu::PeerCertInfo info{
      "CN=a",  "CN=b",      3, "1.2.840.113549.1.1.11", "Jan  1 00:00:00 2024 +00:00", "Jan  1 00:00:00 2025 +00:00",
      "AB:CD", std::nullopt};
  struct Case {
    std::optional<std::string> rejected;
    const char* tail;
  };
  // The second case checks that quotes inside the refusal text are escaped with backslashes.
  const Case cases[] = {
      {std::nullopt, "\"rejected\":null}"},
      {"invalid peer certificate: \"x\"", "\"rejected\":\"invalid peer certificate: \\\"x\\\"\"}"},
  };
  for (const Case& c : cases) {
    info.rejected = c.rejected;
    // Members appear in declared order with camel-case names, e.g. signature_algorithm as
    // signatureAlgorithm.
    EXPECT_EQ(lcu::json::to_json(info), std::string("{\"subject\":\"CN=a\",\"issuer\":\"CN=b\",\"version\":3,"
                                                    "\"signatureAlgorithm\":\"1.2.840.113549.1.1.11\","
                                                    "\"notBefore\":\"Jan  1 00:00:00 2024 +00:00\","
                                                    "\"notAfter\":\"Jan  1 00:00:00 2025 +00:00\","
                                                    "\"sha256Fingerprint\":\"AB:CD\",") +
                                            c.tail);
  }
}

}  // namespace

/*
 * Tests the loopback target check, the pure judgement and LoopbackCaVerifier with certificates
 * from a shared test PKI: its root, an unrelated root, and an impostor root that carries the real
 * root's name under another key. The judgement tests trace each rejection and the order of the
 * checks, and show that the record describes the peer even on rejection. The verifier tests show
 * which checks replace the record, that the time comes from the clock, and that parallel checks
 * leave a consistent record.
 */
#include "lcu/connection/loopback_verifier.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testsupport/test_pki.hpp"

namespace {

using lcu::CertJudgement;
using lcu::CertRejection;
using testsupport::CertSpec;
using testsupport::TestCert;
using testsupport::TestPki;

// Only a dotted-quad 127/8 address without brackets and ::1 in any spelling pass; a host name, a
// v4-mapped address, "127.1" and a trailing space all fail.
TEST(LoopbackTarget, AcceptsOnly127SlashEightAndTheIpv6Loopback) {
  struct Case {
    const char* name;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},
      {"127.0.0.2", true},
      {"127.255.255.254", true},
      {"::1", true},
      {"[::1]", true},
      {"0:0:0:0:0:0:0:1", true},
      {"localhost", false},
      {"10.0.0.1", false},
      {"128.0.0.1", false},
      {"::ffff:127.0.0.1", false},
      {"::2", false},
      {"127.1", false},
      {"[127.0.0.1]", false},
      {"", false},
      {"127.0.0.1 ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lcu::is_loopback_target(c.name), c.loopback) << '"' << c.name << '"';
  }
}

// One row of the judgement table; a nullopt rejection means the certificate must be accepted.
struct JudgeCase {
  const char* what;
  TestCert cert;
  std::string host = "127.0.0.1";
  std::int64_t now = 0;                    // 0: the certificate's middle of validity
  std::optional<CertRejection> rejection;  // expected; nullopt = accepted
};

constexpr std::int64_t kNotBefore = 1700000000;  // 2023-11-14T22:13:20Z
constexpr std::int64_t kNotAfter = 1800000000;   // 2027-01-15T08:00:00Z

// Version 1 checks that a certificate without extensions is judged the same as a v3 one.
CertSpec spec_valid_between(std::int64_t from, std::int64_t to, int version = 3) {
  CertSpec spec;
  spec.not_before = from;
  spec.not_after = to;
  spec.version = version;
  return spec;
}

TEST(JudgeServerCertificate, AppliesIssuerSignatureAndInclusiveValidityInThatOrder) {
  const TestPki& pki = TestPki::shared();
  const CertSpec window = spec_valid_between(kNotBefore, kNotAfter);
  const TestCert good = pki.server(window);
  const TestCert good_v1 = pki.server(spec_valid_between(kNotBefore, kNotAfter, 1));
  const TestCert foreign = testsupport::issue(pki.other_root, window);
  const TestCert forged = testsupport::issue(pki.impostor_root, window);
  // (1700000000 + 1800000000) / 2 = 1750000000, well inside both bounds.
  const std::int64_t mid = (kNotBefore + kNotAfter) / 2;

  // The boundary rows pin inclusivity: kNotBefore and kNotAfter pass, and one second either side
  // fails.
  const JudgeCase cases[] = {
      {"v3 inside validity", good, "127.0.0.1", mid, std::nullopt},
      {"v1 inside validity", good_v1, "127.0.0.1", mid, std::nullopt},
      {"any 127.x address", good, "127.0.0.2", mid, std::nullopt},
      {"ipv6 loopback", good, "::1", mid, std::nullopt},
      {"first second of validity", good, "127.0.0.1", kNotBefore, std::nullopt},
      {"last second of validity", good, "127.0.0.1", kNotAfter, std::nullopt},
      {"one second early", good, "127.0.0.1", kNotBefore - 1, CertRejection::NotValidYet},
      {"one second late", good, "127.0.0.1", kNotAfter + 1, CertRejection::Expired},
      {"other authority", foreign, "127.0.0.1", mid, CertRejection::UnknownIssuer},
      {"root's name, other key", forged, "127.0.0.1", mid, CertRejection::BadSignature},
      // Issuer and signature are decided before the time.
      {"other authority and expired", foreign, "127.0.0.1", kNotAfter + 1, CertRejection::UnknownIssuer},
      {"forged and not yet valid", forged, "127.0.0.1", kNotBefore - 1, CertRejection::BadSignature},
      {"now beyond year 9999", good, "127.0.0.1", 253402300800, CertRejection::SystemTimeInvalid},
  };
  const auto root = pki.root.der();
  for (const JudgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto leaf = c.cert.der();
    const CertJudgement j = lcu::judge_server_certificate(root, leaf, c.host, c.now);
    // Every row here reaches the parsed certificate, so even a rejection must carry a record.
    ASSERT_TRUE(j.record);
    EXPECT_EQ(j.rejection, c.rejection);
    EXPECT_EQ(j.accepted(), !c.rejection);
    if (c.rejection) {
      EXPECT_EQ(j.outcome, CertJudgement::Outcome::Rejected);
      EXPECT_EQ(j.record->rejected, std::string(lcu::rejection_text(*c.rejection)));
    } else {
      EXPECT_EQ(j.record->rejected, std::nullopt);
    }
    // The record describes the peer's certificate whatever the outcome.
    const auto info = lcu::describe_certificate(c.cert.cert.get(), leaf);
    EXPECT_EQ(j.record->subject, info->subject);
    EXPECT_EQ(j.record->issuer, info->issuer);
    EXPECT_EQ(j.record->sha256_fingerprint, info->sha256_fingerprint);
  }
}

TEST(JudgeServerCertificate, RejectionTextsArePrefixPlusWord) {
  const std::pair<CertRejection, const char*> texts[] = {
      {CertRejection::CaUnparsable, "unexpected error: CA nicht parsebar"},
      {CertRejection::UnknownIssuer, "invalid peer certificate: UnknownIssuer"},
      {CertRejection::BadSignature, "invalid peer certificate: BadSignature"},
      {CertRejection::SystemTimeInvalid, "unexpected error: Systemzeit ungültig"},
      {CertRejection::NotValidYet, "invalid peer certificate: NotValidYet"},
      {CertRejection::Expired, "invalid peer certificate: Expired"},
  };
  for (const auto& [reason, text] : texts) EXPECT_EQ(lcu::rejection_text(reason), text);
}

// The root is replaced by bytes that do not parse as a certificate. The leaf has already been
// parsed, so the peer is still recorded, with the CaUnparsable text.
TEST(JudgeServerCertificate, AnUnreadableRootRejectsButStillRecordsThePeer) {
  const TestCert leaf = TestPki::shared().server();
  const std::vector<std::uint8_t> garbage = {0x30, 0x03, 0x02, 0x01, 0x01};
  const auto j = lcu::judge_server_certificate(garbage, leaf.der(), "127.0.0.1", testsupport::unix_now());
  EXPECT_EQ(j.rejection, CertRejection::CaUnparsable);
  ASSERT_TRUE(j.record);
  EXPECT_EQ(j.record->rejected, "unexpected error: CA nicht parsebar");
}

TEST(JudgeServerCertificate, RefusesBeforeParsingAndRecordsNothing) {
  const TestPki& pki = TestPki::shared();
  const auto root = pki.root.der();
  const auto good = pki.server().der();
  ASSERT_GT(good.size(), 100u);
  // A leaf cut to 100 bytes and one with a trailing zero byte must both count as unreadable, like
  // the empty and three-byte leaves.
  const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 100);
  std::vector<std::uint8_t> trailing = good;
  trailing.insert(trailing.end(), 1, std::uint8_t{0});
  struct Case {
    const char* host;
    std::vector<std::uint8_t> leaf;
    CertJudgement::Outcome outcome;
    const char* refusal_prefix;
  };
  const Case cases[] = {
      {"localhost", good, CertJudgement::Outcome::NotLoopback,
       "LCU-Verifier akzeptiert nur Loopback-Ziele, nicht DNS name \"localhost\""},
      {"10.0.0.1", good, CertJudgement::Outcome::NotLoopback,
       "LCU-Verifier akzeptiert nur Loopback-Ziele, nicht IP address 10.0.0.1"},
      // The target is checked first: garbage for a foreign target is still a target refusal.
      {"192.168.1.1", {1, 2, 3}, CertJudgement::Outcome::NotLoopback, "LCU-Verifier akzeptiert nur Loopback-Ziele"},
      {"127.0.0.1", {1, 2, 3}, CertJudgement::Outcome::BadEncoding, ""},
      {"127.0.0.1", {}, CertJudgement::Outcome::BadEncoding, ""},
      {"127.0.0.1", truncated, CertJudgement::Outcome::BadEncoding, ""},
      {"127.0.0.1", trailing, CertJudgement::Outcome::BadEncoding, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const auto j = lcu::judge_server_certificate(root, c.leaf, c.host, testsupport::unix_now());
    EXPECT_EQ(j.outcome, c.outcome);
    EXPECT_FALSE(j.accepted());
    EXPECT_FALSE(j.record);
    // BadEncoding rows give an empty prefix, which every refusal starts with, so for them only the
    // outcome and the missing record are checked.
    EXPECT_TRUE(j.refusal.starts_with(c.refusal_prefix)) << j.refusal;
  }
}

TEST(LoopbackCaVerifier, KeepsTheLatestJudgedRecordAndIgnoresRefusalsBeforeParsing) {
  const TestPki& pki = TestPki::shared();
  // Atomic because the clock lambda reads it on every check while the test thread assigns it
  // later.
  std::atomic<std::int64_t> now{(kNotBefore + kNotAfter) / 2};
  lcu::LoopbackCaVerifier verifier(
      pki.root.der(), [&] { return std::chrono::system_clock::time_point(std::chrono::seconds(now.load())); });
  EXPECT_EQ(verifier.last_peer_info(), std::nullopt);

  const TestCert good = pki.server(spec_valid_between(kNotBefore, kNotAfter));
  const TestCert foreign = testsupport::issue(pki.other_root, spec_valid_between(kNotBefore, kNotAfter));

  EXPECT_EQ(verifier.check_server_certificate(foreign.der(), "127.0.0.1").rejection, CertRejection::UnknownIssuer);
  ASSERT_TRUE(verifier.last_peer_info());
  EXPECT_EQ(verifier.last_peer_info()->rejected, "invalid peer certificate: UnknownIssuer");

  EXPECT_TRUE(verifier.check_server_certificate(good.der(), "127.0.0.1").accepted());
  ASSERT_TRUE(verifier.last_peer_info());
  EXPECT_EQ(verifier.last_peer_info()->rejected, std::nullopt);
  const auto accepted_record = verifier.last_peer_info();

  // Neither a foreign target nor an unreadable certificate touches the record.
  EXPECT_FALSE(verifier.check_server_certificate(foreign.der(), "localhost").accepted());
  EXPECT_FALSE(verifier.check_server_certificate(std::vector<std::uint8_t>{0x30}, "::1").accepted());
  EXPECT_EQ(verifier.last_peer_info(), accepted_record);

  // The verifier judges at its clock's time.
  now = kNotAfter + 1;
  EXPECT_EQ(verifier.check_server_certificate(good.der(), "127.0.0.1").rejection, CertRejection::Expired);
  EXPECT_EQ(verifier.last_peer_info()->rejected, "invalid peer certificate: Expired");
}

// Four threads make 50 checks each, odd ones with the good certificate and even ones with the
// foreign one, reading the record in between.
TEST(LoopbackCaVerifier, ConcurrentJudgementsLeaveOneWholeRecord) {
  const TestPki& pki = TestPki::shared();
  lcu::LoopbackCaVerifier verifier(pki.root.der());
  const TestCert good = pki.server();
  const TestCert foreign = testsupport::issue(pki.other_root, {});
  const auto good_der = good.der();
  const auto foreign_der = foreign.der();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        verifier.check_server_certificate(t % 2 ? good_der : foreign_der, "127.0.0.1");
        (void)verifier.last_peer_info();
      }
    });
  }
  for (auto& th : threads) th.join();
  const auto record = verifier.last_peer_info();
  ASSERT_TRUE(record);
  // A whole record pairs the fingerprint and the rejection text from one judgement: the good
  // certificate with no text, or the foreign one with a text; a mix of the two would fail here.
  const bool is_good = record->sha256_fingerprint == lcu::sha256_fingerprint(good_der);
  EXPECT_EQ(record->rejected.has_value(), !is_good);
}

}  // namespace

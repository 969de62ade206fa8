// The program's outside HTTPS clients against a loopback HTTPS server with certificates made
// here: what every request carries, https only, header lines checked before sending, that
// libcurl follows no redirect for either client (the website client follows its own, see
// website/website_client_test.cpp), the answer size limit, and the roots.
#include "backend/http_client.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "backend/names.hpp"
#include "backend/website/website_client.hpp"  // website_http_settings
#include "lt_settings.hpp"
#include "testsupport/test_pki.hpp"

namespace lt::backend {
namespace {

// The test root and the loopback server's certificate issued by it.
struct WebRoot {
  testsupport::TestCert root;
  testsupport::TestCert server;
};

// Built once in a function-local static and shared by every test in the process.
const WebRoot& web_root() {
  static const WebRoot pki = [] {
    testsupport::CertSpec ca;
    ca.subject = {{"CN", "Trovanta Test Web Root"}};
    ca.is_ca = true;
    ca.key = testsupport::KeyKind::EcP256;
    auto root = testsupport::make_self_signed(ca);
    testsupport::CertSpec leaf;  // CN and IP address 127.0.0.1
    return WebRoot{root, testsupport::issue(root, leaf)};
  }();
  return pki;
}

// Starts a fresh loopback HTTPS server for each test and counts the requests its handlers see.
class LoopbackWeb : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<httplib::SSLServer>(web_root().server.cert.get(), web_root().server.key.get());
    ASSERT_TRUE(server->is_valid());
    // Echoes the User-Agent and Accept headers joined by '|', so a test can see what the client
    // sent.
    server->Get("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      ++requests;
      res.set_content(req.get_header_value("User-Agent") + "|" + req.get_header_value("Accept"), "text/plain");
    });
    // /hop/N redirects to /hop/N-1; /hop/0 answers.
    server->Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      ++requests;
      int n = std::stoi(req.matches[1]);
      if (n == 0) return res.set_content("arrived", "text/plain");
      res.set_redirect("/hop/" + std::to_string(n - 1), 302);
    });
    // Exactly 4096 bytes, the size the two limit tests turn on.
    server->Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "text/plain");
    });
    // Port 0 binding lets the system pick a free loopback port, so tests can run in parallel.
    port = server->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    // The server must stop before the join, or listen_after_bind never returns and the join
    // blocks.
    server->stop();
    if (thread.joinable()) thread.join();
  }
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }

  // With trust_test_root false the settings keep their own roots, which do not include the test
  // root.
  static HttpClient client(HttpClientSettings settings, bool trust_test_root = true) {
    if (trust_test_root) settings.root_pem_override = web_root().root.cert_pem();
    auto built = HttpClient::build(std::move(settings));
    EXPECT_TRUE(built) << (built ? "" : built.error());
    return *built;
  }

  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  // Atomic because the handlers run on the server's threads while the test thread reads the count.
  std::atomic<int> requests{0};
};

TEST_F(LoopbackWeb, EveryRequestCarriesTheProgramsUserAgentAndAcceptsAnything) {
  // Both the website's and the names' settings must carry the same user agent and accept header.
  for (const HttpClientSettings& settings : {website_http_settings(), names_http_settings()}) {
    auto answer = client(settings).get(url("/echo"));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "lol-trovanta-desktop/" LT_APP_VERSION "|*/*");
    EXPECT_EQ(answer->header("content-type").value_or(""), "text/plain");
  }
  EXPECT_EQ(website_http_settings().total_timeout, std::chrono::seconds(60));
}

TEST_F(LoopbackWeb, RefusesEveryAddressThatIsNotHttps) {
  // A plain HTTP server on loopback that would answer if asked.
  httplib::Server plain;
  plain.Get("/echo", [this](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content("plain", "text/plain");
  });
  int plain_port = plain.bind_to_any_port("127.0.0.1");
  std::thread t([&] { plain.listen_after_bind(); });
  while (!plain.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Three non-https schemes: a plain HTTP server that really listens, an FTP address and a local
  // file.
  for (const std::string& address : {"http://127.0.0.1:" + std::to_string(plain_port) + "/echo",
                                     std::string("ftp://127.0.0.1/echo"), std::string("file:///etc/passwd")}) {
    auto answer = client(website_http_settings()).get(address);
    EXPECT_FALSE(answer) << address;
  }
  plain.stop();
  t.join();
  // The plain server's handler also counts into requests, so 0 shows that no request reached it.
  EXPECT_EQ(requests.load(), 0);
}

TEST_F(LoopbackWeb, LibcurlFollowsNoRedirect) {
  for (const HttpClientSettings& settings : {website_http_settings(), names_http_settings()}) {
    // /hop/1 answers 302 to /hop/0; getting the 302 back shows that libcurl did not follow it.
    auto answer = client(settings).get(url("/hop/1"));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->status, 302);
    EXPECT_EQ(answer->header("location"), "/hop/0");
  }
  // One request per client, each stopping at /hop/1, gives 2; a followed redirect would have added
  // more.
  EXPECT_EQ(requests.load(), 2);
}

TEST_F(LoopbackWeb, AHeaderLineThatCouldAddALineIsRefusedBeforeSending) {
  const std::string refused[] = {
      "authorization: Bearer a\r\nx-evil: 1",
      "authorization: Bearer a\nb",
      "authorization: Bearer a\rb",
      std::string("authorization: Bearer a\0b", 25),
      "authorization: Bearer a\x01",
      "authorization: Bearer a\x7f",
      "bad name: x",
      "no-colon",
      ": empty name",
      "x(y): z",
  };
  for (const std::string& line : refused) {
    HttpRequest request{"GET", url("/echo"), {line}, {}};
    auto answer = client(website_http_settings()).send(request);
    ASSERT_FALSE(answer) << line;
    EXPECT_EQ(answer.error(), "a request header is not a valid header line");
  }
  // None of the refused lines reached the server.
  EXPECT_EQ(requests.load(), 0);
  // Tab and bytes above 0x7f are header bytes.
  HttpRequest fine{"GET", url("/echo"), {"x-note: a\tb \xc3\xbc", "x-Token_1.~: v"}, {}};
  EXPECT_TRUE(client(website_http_settings()).send(fine));
}

TEST_F(LoopbackWeb, TrustsOnlyItsRoots) {
  // With the system's roots, the loopback server's test certificate is refused.
  auto system_roots = client(website_http_settings(), false).get(url("/echo"));
  ASSERT_FALSE(system_roots);
  EXPECT_FALSE(system_roots.error().empty());
  EXPECT_EQ(requests.load(), 0);
}

// 4096 bytes fail under a limit of 4095 but pass under 4096, so the limit itself is allowed.
TEST_F(LoopbackWeb, AnAnswerLargerThanTheLimitFails) {
  HttpClientSettings settings = website_http_settings();
  settings.max_body_bytes = 4095;
  auto answer = client(settings).get(url("/big"));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "the answer is larger than 4095 bytes");
  settings.max_body_bytes = 4096;
  EXPECT_TRUE(client(settings).get(url("/big")));
}

TEST_F(LoopbackWeb, KeepingTheStatusTellsABodyPastTheLimitFromABrokenOne) {
  HttpClientSettings settings = website_http_settings();
  for (std::size_t limit : {std::size_t{4095}, std::size_t{4096}}) {
    settings.max_body_bytes = limit;
    // Under 4095 the answer still comes back with its 200 status, and body_too_large tells it
    // apart from a broken transfer.
    auto answer = client(settings).send_keeping_status(HttpRequest{"GET", url("/big"), {}, {}});
    ASSERT_TRUE(answer) << limit << ": " << answer.error();
    EXPECT_EQ(answer->status, 200) << limit;
    EXPECT_EQ(answer->body_complete, limit == 4096) << limit;
    EXPECT_EQ(answer->body_too_large, limit == 4095) << limit;
  }
}

TEST_F(LoopbackWeb, ARequestPastItsDeadlineIsNotSent) {
  const HttpRequest request{"GET", url("/echo"), {}, {}};
  // A deadline already 1 ms in the past.
  const auto passed = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
  for (bool keep_status : {false, true}) {
    HttpClient c = client(website_http_settings());
    auto answer = keep_status ? c.send_keeping_status(request, passed) : c.send(request, passed);
    ASSERT_FALSE(answer) << keep_status;
  }
  EXPECT_EQ(requests.load(), 0);
  EXPECT_TRUE(
      client(website_http_settings()).send(request, std::chrono::steady_clock::now() + std::chrono::minutes(5)));
  EXPECT_EQ(requests.load(), 1);
}

}  // namespace
}  // namespace lt::backend

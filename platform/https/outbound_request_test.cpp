// The one outbound request against a loopback HTTPS server with a root of its own: what goes
// out, https only also after a redirect, the caller's redirect limit, the body's limit whether
// announced or not, what a broken transfer leaves, and which roots are trusted.
#include "platform/https/outbound_request.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/loopback_https_server.hpp"
#include "testsupport/temp_dir.hpp"
#include "testsupport/test_pki.hpp"

namespace lt::platform {
namespace {

using testsupport::LoopbackHttpsServer;
namespace reply = testsupport::reply;

// The function-local static builds the PKI once for the whole test binary, so every fixture
// instance and root_pem share the same root and server certificate.
const testsupport::PeerPki& outbound_pki() {
  static const testsupport::PeerPki pki = testsupport::make_peer_pki("Trovanta Test Outbound Root", 21);
  return pki;
}

// Each test gets a fresh loopback server; a path given a reply through set_reply answers that way,
// and any other path answers 200 "fine".
class OutboundRequestTest : public ::testing::Test {
 protected:
  // Each test starts from these: only the test root trusted through roots_pem, 1 << 20 = 1048576
  // body bytes allowed, a five-minute bound on the whole transfer, and no redirects followed.
  OutboundSettings settings() const {
    OutboundSettings s;
    s.user_agent = "outbound-test/1";
    s.total_timeout = std::chrono::minutes(5);
    s.max_body_bytes = std::size_t{1} << 20;
    s.roots_pem = root_pem;
    return s;
  }
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(server.port()) + path; }

  // Declared before server, so it is initialised first; settings() hands out a view into it that
  // stays valid while the fixture lives.
  const std::string root_pem = outbound_pki().root.cert_pem();
  LoopbackHttpsServer server{
      "outbound test server", outbound_pki().server, testsupport::LoopbackHttpsOptions{},
      [this](const httplib::Request& req, const testsupport::RecordedRequest& record, httplib::Response& res) {
        // Scripted replies come first; the fallback keeps unscripted paths such as /echo
        // answering.
        if (!server.answer_scripted(req, record, res)) {
          res.status = 200;
          res.set_content("fine", "text/plain");
        }
      }};
};

// The request log is cleared before each method, so requests()[0] is that method's request; the
// tab inside x-note shows the header line reaches the server byte for byte.
TEST_F(OutboundRequestTest, SendsTheMethodHeadersBodyAndUserAgentAsGiven) {
  struct Case {
    std::string method;
    std::optional<std::string> body;
  };
  // GET and DELETE go without a body, and the server must then record an empty one (value_or("")).
  const Case cases[] = {{"GET", std::nullopt}, {"POST", "{\"a\":1}"}, {"PUT", "put body"}, {"DELETE", std::nullopt}};
  const std::vector<std::string> headers = {"x-note: a\tb", "content-type: application/json"};
  for (const Case& c : cases) {
    server.clear_requests();
    OutboundRequest request;
    request.url = url("/echo");
    request.method = c.method;
    request.headers = headers;
    if (c.body) request.body = *c.body;
    OutboundOutcome outcome = send_outbound(settings(), request);
    ASSERT_EQ(outcome.failure, OutboundFailure::None) << c.method << ": " << outcome.error;
    EXPECT_EQ(outcome.answer.status, 200) << c.method;
    EXPECT_EQ(outcome.answer.body, "fine") << c.method;
    EXPECT_TRUE(outcome.answer.headers_complete) << c.method;
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << c.method;
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].body, c.body.value_or("")) << c.method;
    EXPECT_EQ(requests[0].header("x-note"), "a\tb") << c.method;
    EXPECT_EQ(requests[0].header("user-agent"), "outbound-test/1") << c.method;
  }
}

// Plain HTTP is tried two ways: its address given directly, and an https address redirecting to it
// while five redirects are allowed. Both must fail as Transfer and leave the plain server's
// counter at 0, so the refusal comes before any connection to it.
TEST_F(OutboundRequestTest, GoesOnlyToHttpsAddressesAlsoAfterARedirect) {
  // A plain HTTP server on loopback that would answer if asked.
  httplib::Server plain;
  std::atomic<int> plain_requests{0};
  plain.Get("/x", [&](const httplib::Request&, httplib::Response& res) {
    ++plain_requests;
    res.set_content("plain", "text/plain");
  });
  const int plain_port = plain.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { plain.listen_after_bind(); });
  while (!plain.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string plain_url = "http://127.0.0.1:" + std::to_string(plain_port) + "/x";
  server.set_reply("/to-plain", reply::Redirect{plain_url});

  OutboundSettings following = settings();
  following.max_redirects = 5;
  for (const std::string& address : {plain_url, url("/to-plain")}) {
    OutboundRequest request;
    request.url = address;
    OutboundOutcome outcome = send_outbound(following, request);
    EXPECT_EQ(outcome.failure, OutboundFailure::Transfer) << address;
    EXPECT_FALSE(outcome.error.empty()) << address;
  }
  // The server is stopped and its thread joined before the counter is read, so no late request can
  // change it.
  plain.stop();
  serving.join();
  EXPECT_EQ(plain_requests.load(), 0);
}

TEST_F(OutboundRequestTest, FollowsRedirectsUpToTheCallersLimit) {
  // /hop/n redirects to /hop/n-1 and only /hop/0 answers, so starting at /hop/n takes n redirects.
  server.set_reply("/hop/0", reply::Answer{200, "arrived", "text/plain"});
  for (int n = 1; n <= 3; ++n)
    server.set_reply("/hop/" + std::to_string(n), reply::Redirect{"/hop/" + std::to_string(n - 1)});
  struct Case {
    long max_redirects;
    int hops;
    OutboundFailure failure;
    long status;  // when it did not fail
    std::string effective_path;
  };
  // With limit 0 the 302 from /hop/1 comes back as the answer; limit 2 reaches /hop/0 from /hop/2;
  // from /hop/3 the third redirect is past the limit.
  const Case cases[] = {
      {0, 1, OutboundFailure::None, 302, "/hop/1"},  // handed back, not followed
      {2, 2, OutboundFailure::None, 200, "/hop/0"},
      {2, 3, OutboundFailure::Transfer, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.max_redirects) + ", " + std::to_string(c.hops) + " hops");
    server.clear_requests();
    OutboundSettings s = settings();
    s.max_redirects = c.max_redirects;
    OutboundRequest request;
    request.url = url("/hop/" + std::to_string(c.hops));
    OutboundOutcome outcome = send_outbound(s, request);
    ASSERT_EQ(outcome.failure, c.failure) << outcome.error;
    // The original request plus each redirect followed: limit 2 from /hop/3 sends /hop/3, /hop/2
    // and /hop/1, then fails, min(3,2)+1 = 3.
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(std::min<long>(c.hops, c.max_redirects) + 1));
    if (c.failure != OutboundFailure::None) continue;
    EXPECT_EQ(outcome.answer.status, c.status);
    EXPECT_EQ(outcome.answer.effective_url, url(c.effective_path));
    if (c.status == 302) {
      // The headers are the last answer's only, names lower-cased.
      bool location = false;
      // Matching the relative "/hop/0" shows the value is kept as the server sent it, not resolved
      // against the URL.
      for (const auto& [name, value] : outcome.answer.headers) location |= name == "location" && value == "/hop/0";
      EXPECT_TRUE(location);
    } else {
      EXPECT_EQ(outcome.answer.body, "arrived");
    }
  }
}

TEST_F(OutboundRequestTest, ABodyPastTheLimitFailsAndAnAnnouncedOneIsNotRead) {
  std::string body;
  // 10000 lines "line i\n" come to 98890 bytes, under the default limit and much larger than one
  // 4096-byte piece.
  for (int i = 0; i < 10000; ++i) body += "line " + std::to_string(i) + "\n";
  server.set_reply("/announced", reply::Answer{200, body, "text/plain"});
  server.set_reply("/chunked", reply::Trickle{body, 4096, std::chrono::milliseconds(0), true});
  struct Case {
    const char* path;
    std::size_t limit;
  };
  // Each reply is tried at exactly its size and one byte under it; the pass at limit == size shows
  // the limit itself is allowed.
  const Case cases[] = {{"/announced", body.size() - 1},
                        {"/announced", body.size()},
                        {"/chunked", body.size() - 1},
                        {"/chunked", body.size()}};
  for (const Case& c : cases) {
    const bool fits = c.limit == body.size();
    const bool announced = std::string_view(c.path) == "/announced";
    SCOPED_TRACE(std::string(c.path) + (fits ? ", fits" : ", one byte too large"));
    OutboundSettings s = settings();
    s.max_body_bytes = c.limit;
    std::string told;
    std::vector<std::optional<std::uint64_t>> lengths;
    OutboundRequest request;
    request.url = url(c.path);
    request.on_body = [&](std::string_view piece, std::optional<std::uint64_t> length) {
      told.append(piece);
      lengths.push_back(length);
    };
    OutboundOutcome outcome = send_outbound(s, request);
    if (fits) {
      ASSERT_EQ(outcome.failure, OutboundFailure::None) << outcome.error;
      EXPECT_EQ(outcome.answer.body, body);
      EXPECT_EQ(told, body);
    } else {
      ASSERT_EQ(outcome.failure, OutboundFailure::TooLarge) << outcome.error;
      // Whatever on_body was told never exceeds the limit and equals the kept body, so only kept
      // pieces are reported.
      EXPECT_LE(told.size(), c.limit);
      EXPECT_EQ(told, outcome.answer.body);
      // An announced length past the limit is refused before a byte of the body is read.
      if (announced) {
        EXPECT_TRUE(told.empty());
      }
    }
    const std::optional<std::uint64_t> expected_length =
        announced ? std::optional<std::uint64_t>(body.size()) : std::nullopt;
    // Every piece carries the same length: 98890 for /announced, none for the trickled reply; in
    // the refused announced case the list is empty.
    for (const auto& length : lengths) EXPECT_EQ(length, expected_length);
    if (fits) {
      EXPECT_EQ(outcome.answer.announced_length, expected_length);
    }
  }
}

TEST_F(OutboundRequestTest, ABrokenTransferKeepsWhatArrived) {
  // One reply breaks after its headers and "partial", the other closes before any answer, so
  // status stays 0 and headers_complete false.
  server.set_reply("/truncated", reply::Truncated{"partial", 100});
  server.set_reply("/closed", reply::Close{});
  struct Case {
    const char* path;
    bool headers_complete;
    long status;
    std::string body;
  };
  const Case cases[] = {{"/truncated", true, 200, "partial"}, {"/closed", false, 0, ""}};
  for (const Case& c : cases) {
    OutboundRequest request;
    request.url = url(c.path);
    OutboundOutcome outcome = send_outbound(settings(), request);
    EXPECT_EQ(outcome.failure, OutboundFailure::Transfer) << c.path;
    EXPECT_FALSE(outcome.error.empty()) << c.path;
    EXPECT_EQ(outcome.answer.headers_complete, c.headers_complete) << c.path;
    EXPECT_EQ(outcome.answer.status, c.status) << c.path;
    EXPECT_EQ(outcome.answer.body, c.body) << c.path;
  }
}

TEST_F(OutboundRequestTest, TrustsTheRootsItIsGivenInPlaceOfTheSystems) {
  lcu::TempDir dir{"lt-outbound"};
  // A root unrelated to the server's certificate, for the cases that must be refused.
  const std::string other_root = testsupport::TestPki::shared().other_root.cert_pem();
  const std::string right_file = dir.write_file("right.pem", root_pem).string();
  const std::string other_file = dir.write_file("other.pem", other_root).string();
  struct Case {
    const char* name;
    std::string_view roots_pem;
    std::string_view roots_file;
    bool trusted;
  };
  // The system's roots do not include the test root, so even that case must fail as Transfer; the
  // views point into strings that outlive the loop.
  const Case cases[] = {
      {"the system's roots", {}, {}, false},
      {"the server's root as text", root_pem, {}, true},
      {"another root as text", other_root, {}, false},
      {"the server's root in a file", {}, right_file, true},
      {"another root in a file", {}, other_file, false},
  };
  for (const Case& c : cases) {
    OutboundSettings s = settings();
    s.roots_pem = c.roots_pem;
    s.roots_file = c.roots_file;
    OutboundRequest request;
    request.url = url("/echo");
    OutboundOutcome outcome = send_outbound(s, request);
    EXPECT_EQ(outcome.failure, c.trusted ? OutboundFailure::None : OutboundFailure::Transfer) << c.name;
  }
}

}  // namespace
}  // namespace lt::platform

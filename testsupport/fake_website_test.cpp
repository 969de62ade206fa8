// The fake website itself: what its log keeps of a request body, answers in turn, and its
// connection count.
#include "testsupport/fake_website.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

using testsupport::FakeWebsite;

TEST(FakeWebsite, LogsTheRawAndTheDecodedBodyAndAnswersInTurn) {
  FakeWebsite website;
  // The first POST to this path gets 401; the second and every later one get the 200.
  website.answer_in_turn("POST", "/api/v1/snapshots",
                         {testsupport::error_reply(401, "expired"), testsupport::json_reply(200, {{"ok", 1}})});
  httplib::SSLClient client("127.0.0.1", website.port());
  // The client does not load the fake's root, so verification is turned off.
  client.enable_server_certificate_verification(false);
  // Keep-alive lets every request share one connection, which connection_count checks at the end.
  client.set_keep_alive(true);
  client.set_compress(true);  // gzip body with "Content-Encoding: gzip"
  const std::string text(3000, 'x');
  // The query stays in the logged target, but the script is keyed by path, so this request still
  // matches.
  auto first = client.Post("/api/v1/snapshots?x=1", text, "application/json");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 401);
  client.set_compress(false);
  auto second = client.Post("/api/v1/snapshots", R"({"a":2,"b":1})", "application/json");
  auto third = client.Post("/api/v1/snapshots", "{}", "application/json");
  ASSERT_TRUE(second && third);
  EXPECT_EQ(second->status, 200);
  EXPECT_EQ(third->body, R"({"ok":1})");  // the last answer stays
  auto unscripted = client.Get("/api/v1/me");
  ASSERT_TRUE(unscripted);
  EXPECT_EQ(unscripted->status, 404);
  EXPECT_EQ(unscripted->body, R"({"error":"not_found"})");

  const auto log = website.requests();
  // The unscripted GET is logged as well, making four entries.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].target, "/api/v1/snapshots?x=1");
  EXPECT_EQ(log[0].path, "/api/v1/snapshots");
  EXPECT_EQ(log[0].header("content-encoding"), "gzip");
  ASSERT_GE(log[0].raw_body.size(), 2u);
  EXPECT_EQ(log[0].raw_body.substr(0, 2), "\x1f\x8b");
  EXPECT_TRUE(log[0].body_decoded);
  EXPECT_EQ(log[0].body, text);
  EXPECT_EQ(log[1].body, R"({"a":2,"b":1})");
  // ordered_json keeps members in received order, so "a" comes first although it was written first
  // and "b" sorts after it anyway.
  EXPECT_EQ(log[1].json().begin().key(), "a");
  EXPECT_EQ(log[1].raw_body, log[1].body);
  EXPECT_EQ(website.requests_to("/api/v1/me").size(), 1u);
  // Bodies were read whole: all four went over one connection.
  EXPECT_EQ(website.connection_count(), 1u);
}

TEST(FakeWebsite, ACutGzipBodyIsMarkedUndecoded) {
  // Input that is not gzip gives nullopt instead of throwing.
  EXPECT_EQ(testsupport::gunzip("not gzip"), std::nullopt);
  // Input that begins a stream but stops short also gives nullopt, because the stream never
  // reaches its end.
  EXPECT_EQ(testsupport::gunzip(std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10)), std::nullopt);
}

}  // namespace

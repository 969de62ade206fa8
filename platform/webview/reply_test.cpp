#include "platform/webview/reply.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lt::webview {
namespace {

TEST(ReplyEnvelope, AnswersAndErrorsTravelWholeInAscii) {
  struct Case {
    Answer answer;
    std::string_view want;
  };
  const Case cases[] = {
      {{true, R"({"name":"Cora\u00e7\u00e3o"})"}, R"({"ok":true,"value":{"name":"Cora\u00e7\u00e3o"}})"},
      {{true, "{\"name\":\"Cora\xC3\xA7\xC3\xA3o\"}"}, R"({"ok":true,"value":{"name":"Cora\u00e7\u00e3o"}})"},
      {{true, "null"}, R"({"ok":true,"value":null})"},
      {{true, "[1,2]"}, R"({"ok":true,"value":[1,2]})"},
      {{false, "Nicht verbunden \xE2\x80\x94 \"x\""}, R"({"ok":false,"error":"Nicht verbunden \u2014 \"x\""})"},
  };
  for (const Case& c : cases) EXPECT_EQ(reply_envelope(c.answer), c.want) << c.answer.text;
}

// A collection is megabytes: the envelope is the answer's value, byte for byte where it is ASCII.
TEST(ReplyEnvelope, ALargeAnswerKeepsItsValue) {
  nlohmann::json skins = nlohmann::json::array();
  for (int i = 0; i < 30000; ++i) skins.push_back({{"skinId", i}, {"name", "Pulsefire Ezreal " + std::to_string(i)}});
  skins.push_back({{"skinId", -1}, {"name", "Cora\xC3\xA7\xC3\xA3o"}});
  const std::string text = nlohmann::json{{"skins", skins}}.dump();
  const std::string envelope = reply_envelope({true, text});
  for (char c : envelope) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(nlohmann::json::parse(envelope),
            (nlohmann::json{{"ok", true}, {"digest", answer_digest(text)}, {"value", nlohmann::json::parse(text)}}));
}

// The bridge reads the digest at a fixed place, before the value, without parsing the value.
TEST(ReplyEnvelope, LargeAnswersNameTheDigestOfTheirTextFirst) {
  const std::string filler(kDigestFrom, 'x');
  const std::string large = "{\"a\":\"" + filler + "\"}";
  const std::string changed = "{\"b\":\"" + filler + "\"}";
  const std::string small = "\"" + std::string(kDigestFrom - 3, 'x') + "\"";  // one byte short
  const std::string digest = answer_digest(large);
  EXPECT_EQ(digest.size(), 16U);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(reply_envelope({true, large}), "{\"ok\":true,\"digest\":\"" + digest + "\",\"value\":" + large + "}");
  EXPECT_EQ(answer_digest(large), digest);
  EXPECT_NE(answer_digest(changed), digest);
  EXPECT_EQ(reply_envelope({true, small}), "{\"ok\":true,\"value\":" + small + "}");
  EXPECT_EQ(reply_envelope({true, small + " "}).rfind("{\"ok\":true,\"digest\":\"", 0), 0U);
  // A failure's text is never taken for a value, however long.
  EXPECT_EQ(reply_envelope({false, filler}).rfind("{\"ok\":false,\"error\":\"x", 0), 0U);
}

}  // namespace
}  // namespace lt::webview

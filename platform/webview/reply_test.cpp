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
  EXPECT_EQ(nlohmann::json::parse(envelope), (nlohmann::json{{"ok", true}, {"value", nlohmann::json::parse(text)}}));
}

}  // namespace
}  // namespace lt::webview

/*
 * Checks append_ascii_json against the expected escaped text and ascii_json_size against the
 * length it appends. Then checks that a dump with characters beyond ASCII comes back pure ASCII
 * and parses to the same value.
 */
#include "platform/webview/ascii_json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lt::webview {
namespace {

std::string ascii(std::string_view json) {
  // The leading "[" shows that output is appended, which is why the size check subtracts one.
  std::string out = "[";  // appends after what is there
  append_ascii_json(out, json);
  return out;
}

TEST(AsciiJson, CharactersBeyondAsciiBecomeEscapes) {
  struct Case {
    std::string_view json, want;
  };
  // For the dragon, U+1F409 minus 0x10000 is 0xF409: its top ten bits, 0x3D, give D83D and its low
  // ten bits, 9, give DC09.
  const Case cases[] = {
      {R"({"a":[1,2.5,null,true],"q":"\"\\/"})", R"([{"a":[1,2.5,null,true],"q":"\"\\/"})"},
      {"\"Cora\xC3\xA7\xC3\xA3o\"", R"(["Cora\u00e7\u00e3o")"},  // two-byte sequences
      {"\"a\xE2\x80\xA8"
       "b\"",
       R"(["a\u2028b")"},                              // line separator
      {"\"\xF0\x9F\x90\x89\"", R"(["\ud83d\udc09")"},  // beyond U+FFFF
      {"\"\xEF\xBF\xBF\"", R"(["\uffff")"},            // last of the BMP
      {"\"x\xFF"
       "y\xE2\x82\"",
       R"(["x\ufffdy\ufffd")"},  // ill-formed bytes
      {"", "["},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii(c.json), c.want) << c.json;
    EXPECT_EQ(ascii_json_size(c.json), c.want.size() - 1) << c.json;  // without the "["
  }
}

TEST(AsciiJson, ParsesToTheSameValue) {
  const nlohmann::json value = {
      {"name",
       "Pulsefire Ezreal \xE2\x80\x94 \xE6\x99\xA8 \xF0\x9F\x90\x89 \"quoted\" \\ back \xE2\x80\xA8\xE2\x80\xA9"},
      {"list", {1, -2, 3.25, nullptr, false, "\xC3\xA9t\xC3\xA9"}},
  };
  const std::string utf8 = value.dump();
  std::string out;
  append_ascii_json(out, utf8);
  for (char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << out;
  EXPECT_EQ(nlohmann::json::parse(out), value);
}

}  // namespace
}  // namespace lt::webview

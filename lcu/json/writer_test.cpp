/*
 * Checks the writer against nlohmann::json's dump as the reference. It covers the escaping of each
 * ASCII byte and of ill-formed UTF-8, member order, integer limits, doubles, and whole documents
 * in both layouts. It also checks that misuse ends the process.
 */
#include "lcu/json/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

#include "lcu/util/utf8.hpp"
#include "testsupport/game_data_file.hpp"

namespace lcu::json {
namespace {

TEST(JsonWriterEscape, MatchesNlohmannForEveryAsciiByteAndUnicode) {
  std::vector<std::string> texts = {"",
                                    "plain",
                                    "a/b",
                                    "\"quoted\" \\ back",
                                    "\x7F",
                                    "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                    "\xE2\x80\xA8\xE2\x80\xA9",
                                    std::string("nul\0in", 6)};
  // Each ASCII byte is placed between two markers, so control bytes are compared inside
  // surrounding text.
  for (int b = 0; b < 0x80; ++b) texts.push_back(std::string("<") + static_cast<char>(b) + ">");
  for (const auto& t : texts) EXPECT_EQ(escaped(t), nlohmann::json(t).dump()) << t;
  EXPECT_EQ(escaped("\x1F"), "\"\\u001f\"");  // lower-case hex
  EXPECT_EQ(escaped("/"), "\"/\"");
}

TEST(JsonWriterEscape, IllFormedUtf8BecomesReplacementCharacters) {
  // Each input mixes ill-formed bytes with ASCII that is copied or escaped. The result must equal
  // dumping the repaired text, must be valid UTF-8, and must parse back to the repaired text.
  for (const std::string bad : {"a\xFF"
                                "b",
                                "\xE2\x82", "\xF0\x9F\x98\xF0\x9F\x98\x80", "\xED\xA0\x80\"", "\xC0\xAF\n"}) {
    const std::string out = escaped(bad);
    EXPECT_EQ(out, nlohmann::json(utf8::repair(bad)).dump()) << bad;
    EXPECT_TRUE(utf8::is_valid(out));
    EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), utf8::repair(bad));
  }
}

// Members come out in call order, not sorted. Only the value passed as nlohmann::json under "raw"
// shows its keys ascending, a before b.
TEST(JsonWriter, KeepsDeclaredMemberOrderAndWritesAbsentAsNull) {
  JsonWriter w;
  w.begin_object()
      .member("zeta", 1)
      .member("alpha", std::string("a"))
      .member("absent", std::optional<std::uint32_t>{})
      .member("present", std::optional<std::uint32_t>{7})
      .member("flag", true)
      .member("min", std::numeric_limits<std::int64_t>::min())
      .member("max", std::numeric_limits<std::uint64_t>::max())
      .member("list", std::vector<std::string>{"x", "y"})
      .member("empty", std::vector<int>{})
      .key("nested")
      .begin_object()
      .member("raw", nlohmann::json::parse(R"({"b": 1, "a": [true, null]})"))
      .end_object()
      .key("pre")
      .raw(R"({"already":"json"})")
      .end_object();
  // complete() needs the root written and every container closed.
  EXPECT_TRUE(w.complete());
  EXPECT_EQ(w.text(),
            R"({"zeta":1,"alpha":"a","absent":null,"present":7,"flag":true,"min":-9223372036854775808,)"
            R"("max":18446744073709551615,"list":["x","y"],"empty":[],"nested":{"raw":{"a":[true,null],"b":1}},)"
            R"("pre":{"already":"json"}})");
}

// Finite doubles must match nlohmann's text exactly, including -0.0, small and large exponents and
// the largest double.
TEST(JsonWriter, DoublesAsNlohmannWritesThem) {
  for (double d : {0.0, -0.0, 1.0, 0.1, 1.5e-7, 1e20, 123456789012.5, -2.5, 1.7976931348623157e308}) {
    JsonWriter w;
    w.value(d);
    EXPECT_EQ(w.text(), nlohmann::json(d).dump()) << d;
  }
  // NaN and infinity have no JSON form and must come out as null.
  for (double d : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    JsonWriter w;
    w.value(d);
    EXPECT_EQ(w.text(), "null");
  }
}

// Whole documents: compact output must equal dump(), indented output dump(2), byte for byte.
TEST(JsonWriter, LayoutsMatchNlohmannDumpOnRealAndTrickyDocuments) {
  // The hand-made documents cover empty containers at several depths, an empty key, a string with
  // a line feed and a bare top-level string. The two game data files add real size.
  std::vector<nlohmann::json> docs = {
      nlohmann::json::parse(R"({"a": [], "b": {}, "c": [[], [{}], {"d": [1, -1, 1.5, "x\ny", null, false]}], "": ""})"),
      nlohmann::json::parse("[]"),
      nlohmann::json::parse("{}"),
      nlohmann::json::parse("\"top\""),
      nlohmann::json::parse("[[[]]]"),
  };
  for (const char* file : {"champion-summary.json", "summoner-emotes.pt_BR.2023.json"}) {
    docs.push_back(nlohmann::json::parse(testsupport::game_data_text(file)));
  }
  for (const auto& doc : docs) {
    JsonWriter compact;
    compact.value(doc);
    EXPECT_EQ(compact.text(), doc.dump());
    JsonWriter indented(JsonWriter::Layout::Indented);
    indented.value(doc);
    EXPECT_EQ(indented.text(), doc.dump(2));
  }
}

// In indented layout, an empty object inside an array stays {} on its element's line, and keys
// keep call order.
TEST(JsonWriter, IndentedMembersInDeclaredOrder) {
  JsonWriter w(JsonWriter::Layout::Indented);
  w.begin_object().member("b", 1).key("a").begin_array().value("x").begin_object().end_object().end_array();
  w.member("n", nullptr).end_object();
  EXPECT_EQ(std::move(w).take(), "{\n  \"b\": 1,\n  \"a\": [\n    \"x\",\n    {}\n  ],\n  \"n\": null\n}");
}

// Each misuse must abort with a message containing the given text: a value without a key, and
// end_object closing an array.
TEST(JsonWriterDeathTest, MisuseIsAProgrammingError) {
  EXPECT_DEATH(
      {
        JsonWriter w;
        w.begin_object().value(1);
      },
      "needs a key");
  EXPECT_DEATH(
      {
        JsonWriter w;
        w.begin_array().end_object();
      },
      "end_object");
}

}  // namespace
}  // namespace lcu::json

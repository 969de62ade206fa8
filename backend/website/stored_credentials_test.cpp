// The stored credential record and the refresh answer: every member required, the record
// written in its fixed member order.
#include "backend/website/stored_credentials.hpp"

#include <gtest/gtest.h>

#include "lcu/json/reader.hpp"

namespace lt::backend {
namespace {

const Stored kRecord{"a.b.c", "2025-03-01T18:04:05Z", "r-1", "2025-06-01T00:00:00+02:00", "/u/x", "Jörg#EUW", "0f-ß"};

TEST(StoredCredentials, WrittenCompactInTheFixedOrder) {
  EXPECT_EQ(
      write_stored(kRecord),
      R"({"accessToken":"a.b.c","accessExpiresAt":"2025-03-01T18:04:05Z","refreshToken":"r-1",)"
      R"("refreshExpiresAt":"2025-06-01T00:00:00+02:00","profilePath":"/u/x","riotId":"Jörg#EUW","puuid":"0f-ß"})");
  Stored quoted = kRecord;
  quoted.access_token = "q\"\\\n\x01";
  EXPECT_EQ(read_stored(write_stored(quoted)), quoted);
  EXPECT_NE(write_stored(quoted).find(R"("q\"\\\n\u0001")"), std::string::npos);
}

// Returns a copy of `text` with the first occurrence of `from` replaced; the one call below passes
// a `from` that every record text contains.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST(StoredCredentials, ReadsOnlyCompleteRecords) {
  const std::string all =
      R"("accessToken":"a.b.c","accessExpiresAt":"2025-03-01T18:04:05Z","refreshToken":"r-1",)"
      R"("refreshExpiresAt":"2025-06-01T00:00:00+02:00","profilePath":"/u/x","riotId":"Jörg#EUW","puuid":"0f-ß")";
  const std::string array =
      R"(["a.b.c","2025-03-01T18:04:05Z","r-1","2025-06-01T00:00:00+02:00","/u/x","Jörg#EUW","0f-ß"])";
  struct Case {
    const char* what;
    std::string text;
    bool reads;
  };
  // The object cases share one member list, so each failing case differs from the readable form in
  // one way: an unknown member is read over, while a repeated known member, trailing text, a
  // second value or a leading byte order mark makes the whole text unreadable.
  const Case cases[] = {
      {"as written", "{" + all + "}", true},
      {"white space around", " \n\t{" + all + "}\r\n ", true},
      {"members in another order",
       R"({"puuid":"0f-ß","riotId":"Jörg#EUW","profilePath":"/u/x",)"
       R"("refreshExpiresAt":"2025-06-01T00:00:00+02:00","refreshToken":"r-1",)"
       R"("accessExpiresAt":"2025-03-01T18:04:05Z","accessToken":"a.b.c"})",
       true},
      {"an extra member of any kind", "{" + all + R"(,"extra":{"deep":[1,null]}})", true},
      {"an array of seven strings", array, true},
      {"a missing puuid", "{" + all.substr(0, all.find(",\"puuid\"")) + "}", false},
      {"a null member", R"({"accessToken":null,)" + all.substr(all.find("\"accessExpiresAt\"")) + "}", false},
      {"a number member", "{" + replaced(all, R"("profilePath":"/u/x")", R"("profilePath":5)") + "}", false},
      {"a repeated member", "{" + all + R"(,"riotId":"Other#1"})", false},
      {"trailing text", "{" + all + "}x", false},
      {"two values", "{" + all + "}{}", false},
      {"a byte order mark", "\xEF\xBB\xBF{" + all + "}", false},
      {"an array of six", R"(["a","b","c","d","e","f"])", false},
      {"an array of eight", R"(["a","b","c","d","e","f","g","h"])", false},
      {"an array holding a number", R"(["a","b","c","d","e","f",7])", false},
      {"a string", R"("a.b.c")", false},
      {"empty text", "", false},
      {"null", "null", false},
      {"not JSON", "{" + all, false},
  };
  for (const Case& c : cases) {
    const auto got = read_stored(c.text);
    EXPECT_EQ(got.has_value(), c.reads) << c.what;
    // The record is compared only for cases meant to read, so a case that reads by mistake reports
    // one failure instead of a mismatch as well.
    if (got && c.reads) {
      EXPECT_EQ(*got, kRecord) << c.what;
    }
  }
  // The empty text is a value like any other.
  EXPECT_EQ(read_stored(R"(["","","","","","",""])"), Stored{});
}

// Works on an already parsed value, so only structure is tested: an extra member such as
// profilePath is read over, while a missing member, a number token, an array of three or five
// elements, null or a bare string gives nothing.
TEST(StoredCredentials, TheRefreshAnswerNeedsAllFourTokenMembers) {
  using nlohmann::json;
  const TokenResponse tokens{"a2", "2025-03-01T18:05:00Z", "r2", "2025-09-01T00:00:00Z"};
  const json object = {{"accessToken", "a2"},
                       {"accessExpiresAt", "2025-03-01T18:05:00Z"},
                       {"refreshToken", "r2"},
                       {"refreshExpiresAt", "2025-09-01T00:00:00Z"}};
  struct Case {
    const char* what;
    json value;
    bool reads;
  };
  // Each variant is a copy of the readable object changed in one member, so a failing case points
  // at that one change.
  json without = object;
  without.erase("refreshExpiresAt");
  json extra = object;
  extra["profilePath"] = "/u/y";
  json wrong = object;
  wrong["refreshToken"] = 1;
  const Case cases[] = {
      {"object", object, true},
      {"with further members", extra, true},
      {"array of four", json::array({"a2", "2025-03-01T18:05:00Z", "r2", "2025-09-01T00:00:00Z"}), true},
      {"without refreshExpiresAt", without, false},
      {"a number token", wrong, false},
      {"array of three", json::array({"a2", "x", "r2"}), false},
      {"array of five", json::array({"a2", "x", "r2", "y", "z"}), false},
      {"null", json(nullptr), false},
      {"a string", json("a2"), false},
  };
  for (const Case& c : cases) {
    const auto got = read_token_response(c.value);
    EXPECT_EQ(got.has_value(), c.reads) << c.what;
    if (got && c.reads) {
      EXPECT_EQ(*got, tokens) << c.what;
    }
  }
}

}  // namespace
}  // namespace lt::backend

#include "lcu/collection/text_case.hpp"

#include <gtest/gtest.h>

namespace lcu {
namespace {

TEST(TextCase, ThreeLowerCasings) {
  struct Case {
    std::string in;
    std::string ascii;  // lower_ascii
    std::string first;  // lower_first_char
    std::string full;   // lower_full
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"ABC", "abc", "aBC", "abc"},
      {"Épico ÄÖ", "Épico ÄÖ", "épico ÄÖ", "épico äö"},
      // U+0130 grows to "i" + U+0307 in the full mapping (no Turkish rules).
      {"İSTANBUL", "İstanbul", "i\u0307STANBUL", "i\u0307stanbul"},
      // A capital sigma alone has no context; at a word's end it takes the final form.
      {"Σ", "Σ", "σ", "σ"},
      {"ΟΔΟΣ ΣΑ", "ΟΔΟΣ ΣΑ", "οΔΟΣ ΣΑ", "οδος σα"},
      // Letters without a lower-case form stay; titlecase digraphs fold.
      {"ß1_-", "ß1_-", "ß1_-", "ß1_-"},
      {"ǅx", "ǅx", "ǆx", "ǆx"},
      {"ＡＢ", "ＡＢ", "ａＢ", "ａｂ"},
      {"\x7F\x01"
       "Z",
       "\x7F\x01"
       "z",
       "\x7F\x01"
       "Z",
       "\x7F\x01"
       "z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lower_ascii(c.in), c.ascii) << c.in;
    EXPECT_EQ(lower_first_char(c.in), c.first) << c.in;
    EXPECT_EQ(lower_full(c.in), c.full) << c.in;
  }
}

TEST(TextCase, IllFormedUtf8) {
  // The first-character form keeps bytes it cannot decode; the full form repairs them.
  EXPECT_EQ(lower_first_char("\xC3X"), "\xC3X");
  EXPECT_EQ(lower_first_char("\xFF"
                             "AB"),
            "\xFF"
            "AB");
  EXPECT_EQ(lower_full("A\xFF"
                       "B"),
            "a\uFFFDb");
  EXPECT_EQ(lower_ascii("A\xFF"
                        "B"),
            "a\xFF"
            "b");
}

TEST(TextCase, ContainsLowerAsciiInAnyCase) {
  const struct {
    std::string_view text;
    bool found;
  } cases[] = {
      {"Prestige Ahri", true}, {"K/DA PRESTIGE", true},     {"prestIGe", true}, {"PrePrestige", true},
      {"prestig", false},      {"Prest\xC3\xADgio", false}, {"", false},        {"presTIGE\xFF", true},
  };
  for (const auto& c : cases) EXPECT_EQ(contains_lower_ascii(c.text, "prestige"), c.found) << c.text;
}

}  // namespace
}  // namespace lcu

/*
 * Pins the exact texts and values of decode_args and the ArgDecoder specialisations. Two string
 * enumerations get decoders through decode_string_enum, and table-driven cases compare whole
 * rejection strings, parameter order, optional handling, the 200-character cut of quoted input and
 * integer bounds.
 */
#include "platform/webview/args.hpp"

#include <gtest/gtest.h>

namespace lt::webview {

enum class Lang { De, En };
enum class Target { Home, Profile, Login };

// Specialised in the primary template's namespace, so decode_arg finds it for Lang parameters.
template <>
struct ArgDecoder<Lang> {
  static Decoded<Lang> decode(const nlohmann::json& v) {
    return decode_string_enum(
        v, std::array{std::pair{std::string_view("de"), Lang::De}, std::pair{std::string_view("en"), Lang::En}});
  }
};

template <>
struct ArgDecoder<Target> {
  static Decoded<Target> decode(const nlohmann::json& v) {
    return decode_string_enum(v, std::array{std::pair{std::string_view("home"), Target::Home},
                                            std::pair{std::string_view("profile"), Target::Profile},
                                            std::pair{std::string_view("login"), Target::Login}});
  }
};

namespace {

using nlohmann::json;

// A present null reaches the decoder and fails as a type, while a missing key fails as missing. A
// top-level null is no object, so decode_arg finds no key and answers missing too.
TEST(DecodeArgs, RejectionTexts) {
  struct Case {
    const char* args;
    std::string expected;
  };
  const Case cases[] = {
      {R"({})", "invalid args `lang` for command `set_language`: command set_language missing required key lang"},
      {R"({"lang":"fr"})",
       "invalid args `lang` for command `set_language`: unknown variant `fr`, expected `de` or `en`"},
      {R"({"lang":"DE"})",
       "invalid args `lang` for command `set_language`: unknown variant `DE`, expected `de` or `en`"},
      {R"({"lang":5})", "invalid args `lang` for command `set_language`: invalid type: integer `5`, expected a string"},
      {R"({"lang":null})", "invalid args `lang` for command `set_language`: invalid type: null, expected a string"},
      {R"({"lang":["de"]})",
       "invalid args `lang` for command `set_language`: invalid type: sequence, expected a string"},
      {R"(null)", "invalid args `lang` for command `set_language`: command set_language missing required key lang"},
  };
  for (const auto& c : cases) {
    auto r = decode_args<Lang>("set_language", json::parse(c.args), {"lang"});
    ASSERT_FALSE(r.has_value()) << c.args;
    EXPECT_EQ(r.error(), c.expected) << c.args;
  }
}

TEST(DecodeArgs, ReasonTextsByType) {
  struct Case {
    const char* value;
    std::string (*decode)(const json&);
    std::string reason;
  };
  // Unary plus turns each captureless lambda into the function pointer that Case::decode holds.
  auto as_bool = +[](const json& v) { return ArgDecoder<bool>::decode(v).error(); };
  auto as_u32 = +[](const json& v) { return ArgDecoder<uint32_t>::decode(v).error(); };
  auto as_i64 = +[](const json& v) { return ArgDecoder<int64_t>::decode(v).error(); };
  auto as_target = +[](const json& v) { return ArgDecoder<Target>::decode(v).error(); };
  // An unsigned target skips the signed range check, so -1 fails as a value, and 4294967296 is one
  // past u32's maximum. 1.5 and 1.0 are floating point to the reader, so both fail as types.
  const Case cases[] = {
      {R"("true")", as_bool, R"(invalid type: string "true", expected a boolean)"},
      {"1", as_bool, "invalid type: integer `1`, expected a boolean"},
      {"-1", as_u32, "invalid value: integer `-1`, expected u32"},
      {"4294967296", as_u32, "invalid value: integer `4294967296`, expected u32"},
      {"1.5", as_u32, "invalid type: floating point `1.5`, expected u32"},
      {"1.0", as_i64, "invalid type: floating point `1.0`, expected i64"},
      {"{}", as_i64, "invalid type: map, expected i64"},
      {R"("x")", as_target, "unknown variant `x`, expected one of `home`, `profile`, `login`"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.decode(json::parse(c.value)), c.reason) << c.value;
}

// The names list, not the object's key order, fixes the tuple order; "extra" is never looked up.
TEST(DecodeArgs, ValuesInParameterOrder) {
  auto r = decode_args<bool, bool>("run_raw_dump", json::parse(R"({"quick":true,"anonymize":false,"extra":1})"),
                                   {"anonymize", "quick"});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_tuple(false, true));

  // The first failing parameter in order decides the text, whatever the key order.
  auto bad = decode_args<bool, bool>("run_raw_dump", json::parse(R"({"quick":1})"), {"anonymize", "quick"});
  // quick is also wrong, but steps after the first error return early, so only the missing
  // anonymize is reported.
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(),
            "invalid args `anonymize` for command `run_raw_dump`: command run_raw_dump missing required key anonymize");
}

// A missing key gives an empty optional in decode_arg; a null gives one in
// ArgDecoder<std::optional>. A present value of the wrong type still fails.
TEST(DecodeArgs, OptionalIsAbsentWhenMissingOrNull) {
  for (const char* args : {R"({})", R"({"path":null})"}) {
    auto r = decode_args<std::optional<std::string>>("set_lockfile_path", json::parse(args), {"path"});
    ASSERT_TRUE(r.has_value()) << args;
    EXPECT_FALSE(std::get<0>(*r).has_value()) << args;
  }
  auto given =
      decode_args<std::optional<std::string>>("set_lockfile_path", json::parse(R"({"path":"C:/x"})"), {"path"});
  ASSERT_TRUE(given.has_value());
  EXPECT_EQ(std::get<0>(*given), "C:/x");
  auto wrong = decode_args<std::optional<std::string>>("set_lockfile_path", json::parse(R"({"path":3})"), {"path"});
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error(),
            "invalid args `path` for command `set_lockfile_path`: invalid type: integer `3`, expected a string");
}

TEST(DecodeArgs, LongValuesAreQuotedCutAt200Characters) {
  const std::string ellipsis = "\u2026";
  // Characters, not bytes: a cut never splits one, and a text of exactly 200 stays whole.
  const std::string two_hundred_umlauts = [] {
    // Two bytes each: 400 bytes but exactly 200 characters, so this string must come back uncut.
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\u00fc";
    return s;
  }();
  struct Case {
    std::string value;
    std::string quoted;
  };
  // In the last case, 199 x and two four-byte emoji make 201 characters, so the cut keeps one
  // whole emoji where a byte cut would split it.
  const Case cases[] = {
      {std::string(200, 'x'), std::string(200, 'x')},
      {std::string(201, 'x'), std::string(200, 'x') + ellipsis},
      {std::string(50'000'000, 'x'), std::string(200, 'x') + ellipsis},
      {two_hundred_umlauts + "\U0001F600", two_hundred_umlauts + ellipsis},
      {std::string(199, 'x') + "\U0001F600\U0001F600", std::string(199, 'x') + "\U0001F600" + ellipsis},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_input(c.value), c.quoted) << c.value.size();
    EXPECT_EQ(ArgDecoder<Lang>::decode(json(c.value)).error(),
              "unknown variant `" + c.quoted + "`, expected `de` or `en`")
        << c.value.size();
    // The type reason embeds the quoted text JSON-encoded, while the variant reason puts it raw
    // between backticks.
    EXPECT_EQ(ArgDecoder<bool>::decode(json(c.value)).error(),
              "invalid type: string " + json(c.quoted).dump() + ", expected a boolean")
        << c.value.size();
  }
}

// 9223372036854775808 reads as unsigned above int64's maximum, and 256 exceeds uint8's 255, so
// both fail; the two boundary values above pass.
TEST(DecodeArgs, IntegerBounds) {
  EXPECT_EQ(*ArgDecoder<int64_t>::decode(json::parse("-9223372036854775808")), INT64_MIN);
  EXPECT_EQ(*ArgDecoder<uint32_t>::decode(json::parse("4294967295")), 4294967295u);
  EXPECT_FALSE(ArgDecoder<int64_t>::decode(json::parse("9223372036854775808")).has_value());
  EXPECT_FALSE(ArgDecoder<uint8_t>::decode(json::parse("256")).has_value());
}

}  // namespace
}  // namespace lt::webview

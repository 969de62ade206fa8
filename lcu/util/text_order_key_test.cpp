#include "lcu/util/text_order_key.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lcu {
namespace {

int sign(int c) { return c == 0 ? 0 : (c < 0 ? -1 : 1); }

std::string bytes(std::initializer_list<unsigned char> list) { return std::string(list.begin(), list.end()); }

// Every pair of these must order as std::string::compare orders them: texts that differ only
// past the packed bytes, a text and its prefix padded with zero bytes, bytes above 0x7f (which
// a signed char would put first), and dates that tie up to the minute or the second.
TEST(TextOrderKey, EveryPairOrdersAsTheTextsCompare) {
  const std::string long_a(30, 'a');
  const std::vector<std::string> texts = {
      "",
      std::string(1, '\0'),
      std::string(2, '\0'),
      "a",
      std::string("a\0", 2),
      std::string("a\0b", 3),
      "ab",
      bytes({0x7f}),
      bytes({0x80}),
      bytes({0xff, 0x00}),
      "2023-05-01T10:20:30Z",
      "2023-05-01T10:20:31Z",
      "2023-05-01T10:21:00Z",
      "2023-05-01T10:20:30.5Z",
      "2023-05-01T10:20:30+0200",
      std::string(24, 'a'),
      std::string(23, 'a'),
      std::string(24, 'a') + std::string(1, '\0'),
      long_a,
      long_a + "b",
      std::string(25, 'a') + "b",
      std::string(29, 'a') + "b",
      std::string(24, 'a') + bytes({0x90}),
  };
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      EXPECT_EQ(TextOrderKey(a).compare(TextOrderKey(b)), sign(a.compare(b)))
          << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
    }
  }
}

}  // namespace
}  // namespace lcu

#include "lcu/json/free_memory.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lcu/json/reader.hpp"

namespace lcu {
namespace {

TEST(ReleaseFreeMemory, TheReadersIdleParsersGiveBackWhatTheyGrewTo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator keeps its own books";
#else
  // Bytes malloc has handed out and not had back, in every arena and in mapped blocks.
  const auto malloc_in_use = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  // A 4 MiB array: the parser that reads it grows buffers several times its size and, idle,
  // keeps them for the next read.
  std::string text = "[0";
  while (text.size() < (std::size_t{4} << 20)) text += ",1";
  text += "]";
  auto numbers = json::read<std::vector<std::int64_t> >(text);
  ASSERT_TRUE(numbers);
  ASSERT_EQ(numbers->size(), (text.size() - 1) / 2);

  const std::size_t before = malloc_in_use();
  release_free_memory();
  const std::size_t after = malloc_in_use();
  ASSERT_LT(after, before);
  EXPECT_GT(before - after, 4 * text.size());

  // Reading goes on with a fresh parser.
  EXPECT_EQ(json::read<std::vector<std::int64_t> >(std::string("[1,2,3]")), (std::vector<std::int64_t>{1, 2, 3}));
#endif
}

}  // namespace
}  // namespace lcu

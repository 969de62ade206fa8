#include "lcu/util/indirect_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace lcu {
namespace {

// A record whose sort key repeats often, so the order of ties shows; `serial` tells the records
// apart and `payload` must travel with its record.
struct Row {
  std::optional<std::string> date;
  int key = 0;
  int serial = 0;
  std::string payload;
  friend bool operator==(const Row&, const Row&) = default;
};

bool newest_first(const Row& a, const Row& b) {
  if (a.date && b.date && *a.date != *b.date) return *a.date > *b.date;
  if (a.date.has_value() != b.date.has_value()) return a.date.has_value();
  return a.key < b.key;
}

std::vector<Row> rows(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Row> out;
  for (std::size_t i = 0; i < n; ++i) {
    Row r;
    if (random() % 4 != 0) r.date = "2023-0" + std::to_string(1 + random() % 3);
    r.key = static_cast<int>(random() % 5);
    r.serial = static_cast<int>(i);
    r.payload = std::string(20 + random() % 30, static_cast<char>('a' + i % 26)) + std::to_string(i);
    out.push_back(std::move(r));
  }
  return out;
}

TEST(IndirectStableSort, GivesExactlyTheOrderOfStdStableSort) {
  for (const std::size_t n : {0u, 1u, 2u, 7u, 100u, 3000u}) {
    SCOPED_TRACE(n);
    std::vector<Row> expected = rows(n, static_cast<unsigned>(n) + 1);
    std::vector<Row> got = expected;
    std::stable_sort(expected.begin(), expected.end(), newest_first);
    indirect_stable_sort(got, newest_first);
    EXPECT_EQ(got, expected);
  }
}

// The key the keyed sort compares: views into the row, as the collection's sorts make them.
struct RowKey {
  const std::optional<std::string>* date;
  int key;
};

TEST(IndirectStableSort, ByKeyGivesExactlyTheOrderOfStdStableSort) {
  const auto key_of = [](const Row& r) { return RowKey{&r.date, r.key}; };
  const auto newest_key_first = [](const RowKey& a, const RowKey& b) {
    return newest_first(Row{*a.date, a.key, 0, {}}, Row{*b.date, b.key, 0, {}});
  };
  for (const std::size_t n : {0u, 1u, 2u, 7u, 100u, 3000u}) {
    SCOPED_TRACE(n);
    std::vector<Row> expected = rows(n, static_cast<unsigned>(n) + 11);
    std::vector<Row> got = expected;
    std::stable_sort(expected.begin(), expected.end(), newest_first);
    indirect_stable_sort_by_key(got, key_of, newest_key_first);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace lcu

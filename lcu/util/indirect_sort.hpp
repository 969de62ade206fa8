#pragma once
// Stable sorting of vectors of large records (many strings and optionals each).
//
// std::stable_sort moves every record about log2(n) times while it merges; for records of a
// few hundred bytes those moves cost more than the comparisons. Here the positions are sorted
// instead and each record is moved once into its place. The order is exactly std::stable_sort's
// with the same comparison: positions start in order and ties keep it.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace lcu {

template <class T, class Less>
void indirect_stable_sort(std::vector<T>& records, Less less) {
  std::vector<std::uint32_t> order(records.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&records, &less](std::uint32_t a, std::uint32_t b) { return less(records[a], records[b]); });
  std::vector<T> sorted;
  sorted.reserve(records.size());
  for (const std::uint32_t i : order) sorted.push_back(std::move(records[i]));
  records = std::move(sorted);
}

}  // namespace lcu

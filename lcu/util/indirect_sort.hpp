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
#include <type_traits>
#include <utility>
#include <vector>

namespace lcu {

namespace detail {

// Sorts the positions 0..n-1 stably by `less` on positions, then moves each record once.
template <class T, class LessAt>
void place_in_order(std::vector<T>& records, LessAt less_at) {
  std::vector<std::uint32_t> order(records.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::stable_sort(order.begin(), order.end(), less_at);
  std::vector<T> sorted;
  sorted.reserve(records.size());
  for (const std::uint32_t i : order) sorted.push_back(std::move(records[i]));
  records = std::move(sorted);
}

}  // namespace detail

template <class T, class Less>
void indirect_stable_sort(std::vector<T>& records, Less less) {
  detail::place_in_order(records,
                         [&records, &less](std::uint32_t a, std::uint32_t b) { return less(records[a], records[b]); });
}

// The same, comparing a small key made once per record instead of the records: the keys lie
// side by side, where the records' fields are spread over megabytes. `key(record)` may point
// into the record (no record moves before the order is known); `less` compares two keys.
template <class T, class KeyOf, class Less>
void indirect_stable_sort_by_key(std::vector<T>& records, KeyOf key_of, Less less) {
  using Key = std::invoke_result_t<KeyOf&, const T&>;
  std::vector<Key> keys;
  keys.reserve(records.size());
  for (const T& record : records) keys.push_back(key_of(record));
  detail::place_in_order(records, [&keys, &less](std::uint32_t a, std::uint32_t b) { return less(keys[a], keys[b]); });
}

}  // namespace lcu

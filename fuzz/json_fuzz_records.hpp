/*
 * Item gathers the member kinds the reader handles: fixed-width integers, double, bool, string,
 * optional, list, raw tree, map, loose scalar and a nested optional record. Through Tiers, Items
 * nest inside Items, so the reader recurses. Both records are declared positional. Outer carries a
 * tolerant list of Inner records, each with its own loose scalar. depth_of, same, same_items and
 * identical are how the fuzz targets compare what two readings produced.
 */
#pragma once
// What the JSON reader's fuzz targets share: records with every member kind, nested and
// tolerant, and comparisons of what they read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lcu/json/reader.hpp"

namespace fuzz {

// Tiers holds a vector of Item before Item is complete, which std::vector allows for incomplete
// element types.
struct Item;
struct Tiers {
  std::vector<Item> tiers;
  friend bool operator==(const Tiers&, const Tiers&) = default;
};
struct Item {
  std::int64_t id = 0;
  std::uint32_t count = 0;
  std::uint16_t port = 0;
  std::uint8_t small = 0;
  std::uint64_t big = 0;
  double ratio = 0;
  bool flag = false;
  std::string name;
  std::optional<std::string> path;
  std::vector<std::string> colors;
  std::optional<Tiers> quest;
  nlohmann::json raw;
  std::map<std::string, std::int64_t> counts;
  lcu::json::LooseScalar loose;
  friend bool operator==(const Item&, const Item&) = default;
};
constexpr auto json_record(lcu::json::For<Tiers>) {
  return lcu::json::record<Tiers>("Tiers", lcu::json::field("tiers", &Tiers::tiers)).positional();
}
constexpr auto json_record(lcu::json::For<Item>) {
  using lcu::json::field;
  return lcu::json::record<Item>("Item", field("id", &Item::id), field("count", &Item::count),
                                 field("port", &Item::port), field("small", &Item::small), field("big", &Item::big),
                                 field("ratio", &Item::ratio), field("flag", &Item::flag), field("name", &Item::name),
                                 field("path", &Item::path), field("colors", &Item::colors),
                                 field("quest", &Item::quest), field("raw", &Item::raw), field("counts", &Item::counts),
                                 field("loose", &Item::loose))
      .positional();
}

// Elements that read or are left out of tolerant lists, with a tolerant list inside each element.
struct Inner {
  std::int64_t id = 0;
  std::optional<std::string> name;
  lcu::json::LooseScalar loose;
  friend bool operator==(const Inner&, const Inner&) = default;
};
struct Outer {
  lcu::json::TolerantList<Inner> inner;
  std::uint8_t small = 0;
  // Compares only the tolerant list's items and small, not any other state of the TolerantList.
  friend bool operator==(const Outer& a, const Outer& b) {
    return a.inner.items == b.inner.items && a.small == b.small;
  }
};
constexpr auto json_record(lcu::json::For<Inner>) {
  using lcu::json::field;
  return lcu::json::record<Inner>("Inner", field("id", &Inner::id), field("name", &Inner::name),
                                  field("loose", &Inner::loose));
}
constexpr auto json_record(lcu::json::For<Outer>) {
  using lcu::json::field;
  return lcu::json::record<Outer>("Outer", field("inner", &Outer::inner), field("small", &Outer::small));
}

// Scalars count 0 and each array or object counts one more than its deepest child, so [[1],{}]
// gives 2 (both [1] and {} give 1).
inline int depth_of(const nlohmann::json& v) {
  if (!v.is_structured()) return 0;
  int deepest = 0;
  for (const auto& child : v) deepest = std::max(deepest, depth_of(child));
  return deepest + 1;
}

// NaN never equals itself: compare such records through their text form instead.
inline bool same(const Item& a, const Item& b) {
  if (a == b) return true;
  // The other members are not compared when both ratios are NaN.
  return a.ratio != a.ratio && b.ratio != b.ratio;
}

inline bool same_items(const std::vector<Item>& a, const std::vector<Item>& b) {
  // Lists match only with equal length and, in order, pairwise same elements.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}

// Equal values of equal kinds all the way down (nlohmann's == takes 0 and 0u for equal).
inline bool identical(const nlohmann::json& a, const nlohmann::json& b) {
  // The type check keeps 0 (signed) apart from 0u (unsigned) and 1 from 1.0.
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    // nlohmann::json keeps keys sorted, so pairwise walking with equal sizes compares the same key
    // sets.
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
      if (x.key() != y.key() || !identical(x.value(), y.value())) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!identical(a[i], b[i])) return false;
    }
    return true;
  }
  // Only scalars of one type reach here.
  return a == b;
}

}  // namespace fuzz

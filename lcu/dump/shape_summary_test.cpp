// The one-line shape of a dumped body.
#include "lcu/dump/shape_summary.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lcu::dump {
namespace {

nlohmann::json object_with_keys(const std::vector<std::string>& keys) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& key : keys) object[key] = 1;
  return object;
}

TEST(ShapeSummary, KindsCountsAndTheFirstEightKeys) {
  struct Case {
    nlohmann::json value;
    std::string shape;
  };
  const std::vector<Case> cases = {
      {nullptr, "null"},
      {true, "bool"},
      {0, "number"},
      {-3, "number"},
      {2.5, "number"},
      {"", "string"},
      {nlohmann::json::array(), "array[0]"},
      {nlohmann::json::array({1, "a", nullptr}), "array[3]"},
      {nlohmann::json::object(), "object{}"},
      {object_with_keys({"b", "a"}), "object{a, b}"},
      {object_with_keys({"h", "g", "f", "e", "d", "c", "b", "a"}), "object{a, b, c, d, e, f, g, h}"},
      // Nine keys: eight in byte order (upper case first), then the ellipsis.
      {object_with_keys({"i", "h", "g", "f", "e", "d", "c", "b", "A"}), "object{A, b, c, d, e, f, g, h, \u2026}"},
      {object_with_keys({"key, with comma", "\xC3\xA9t\xC3\xA9"}), "object{key, with comma, \xC3\xA9t\xC3\xA9}"},
  };
  for (const auto& c : cases) EXPECT_EQ(summarize_shape(c.value), c.shape) << c.value.dump();
}

}  // namespace
}  // namespace lcu::dump

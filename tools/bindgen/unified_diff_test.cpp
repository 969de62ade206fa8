/*
 * Checks unified_diff output byte for byte on small texts: equal texts, one change with three
 * context lines, an addition, removal of every line, a missing final line feed, and how far apart
 * changes may be before they split into two hunks.
 */
#include "tools/bindgen/unified_diff.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lt::bindgen {
namespace {

TEST(UnifiedDiff, HunksAsDiffShowsThem) {
  struct Case {
    const char* what;
    std::string old_text;
    std::string new_text;
    std::string diff;
  };
  const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  const Case cases[] = {
      {"equal", ten, ten, ""},
      {"one changed line with three lines of context", ten, "1\n2\n3\n4\nfive\n6\n7\n8\n9\n10\n",
       "--- a\n+++ b\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      {"line added at the start", "x\n", "new\nx\n", "--- a\n+++ b\n@@ -1 +1,2 @@\n+new\n x\n"},
      {"everything removed", "a\nb\n", "", "--- a\n+++ b\n@@ -1,2 +0,0 @@\n-a\n-b\n"},
      {"missing final line feed", "a\n", "a", "--- a\n+++ b\n@@ -1 +1 @@\n-a\n+a\n\\ No newline at end of file\n"},
      {"changes far apart make two hunks", ten, "one\n2\n3\n4\n5\n6\n7\n8\n9\nten\n",
       "--- a\n+++ b\n@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-10\n+ten\n"},
      {"changes close together share a hunk", ten, "1\nzwei\n3\n4\n5\n6\n7\nacht\n9\n10\n",
       "--- a\n+++ b\n@@ -1,10 +1,10 @@\n 1\n-2\n+zwei\n 3\n 4\n 5\n 6\n 7\n-8\n+acht\n 9\n 10\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(unified_diff(c.old_text, c.new_text, "a", "b"), c.diff) << c.what;
}

}  // namespace
}  // namespace lt::bindgen

/*
 * Pins how splitList cuts a text at a set of single-character delimiters, by a table of texts,
 * sets and expected entries, and that the set used for search lists cuts at the colon.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tools/toollookup.h"

namespace {

using List = std::vector<std::string>;

// A run of delimiters counts as one cut. A run at the start still leaves one empty entry before
// it, while a run at the end adds nothing: "::x::y:" gives "", "x", "y", and ":::" gives just the
// empty entry before the run.
TEST(SplitList, CutsAtAnyDelimiterOfTheSet) {
  struct Row {
    const char* label;
    std::string text, delimiters;
    List entries;
  };
  const Row rows[] = {
      {"empty text", "", ":", {""}},
      {"one entry", "x", ":", {"x"}},
      {"only delimiters", ":::", ":", {""}},
      {"leading delimiter", ":x", ":", {"", "x"}},
      {"trailing delimiter", "x:", ":", {"x"}},
      {"run of delimiters between entries", "x::y", ":", {"x", "y"}},
      {"runs everywhere", "::x::y:", ":", {"", "x", "y"}},
      {"two delimiters in the set", "x:y;z", ":;", {"x", "y", "z"}},
      {"order of the set does not matter", "x:y;z", ";:", {"x", "y", "z"}},
      {"repeats in the set do not matter", "x:y;z", ";;::", {"x", "y", "z"}},
      {"mixed run counts as one", ";:x;:;y", ":;", {"", "x", "y"}},
      {"character outside the set kept", "x;y:z", ":", {"x;y", "z"}},
      {"blanks as delimiters", " a\tb  c ", " \t", {"", "a", "b", "c"}},
      {"empty entries inside stay out", "/usr/bin::/bin:", ":", {"/usr/bin", "/bin"}},
      {"empty set keeps the whole text", "a:b;c", "", {"a:b;c"}},
      {"empty set and empty text", "", "", {""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(splitList(row.text, row.delimiters), row.entries);
  }
}

TEST(SplitList, SearchPathDelimitersAreTheColon) {
  EXPECT_EQ(splitList("/a:/b", kSearchPathDelimiters), (List{"/a", "/b"}));
}

}  // namespace

/*
 * Compares the target catalogue with a separate list of names, looks rows up by name, and takes
 * the joined item text apart again to match it with the row it came from. Adding, removing or
 * moving a row means changing the list of names too.
 */
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "support/catalogue_names.h"

using testing_support::kCatalogueNames;

namespace {

TEST(Catalogue, NamesAreUniqueNonEmptyAndInTheProductOrder) {
  // The loop indexes both lists with one counter, so unequal lengths must end the test here.
  ASSERT_EQ(kTargetCatalogue.size(), kCatalogueNames.size());
  std::set<std::string> seen;
  for (std::size_t i = 0; i < kTargetCatalogue.size(); ++i) {
    EXPECT_EQ(kTargetCatalogue[i].name, kCatalogueNames[i]);
    EXPECT_TRUE(seen.insert(kTargetCatalogue[i].name).second) << "duplicate " << kTargetCatalogue[i].name;
  }
}

TEST(Catalogue, FindTargetMatchesExactNamesOnly) {
  const struct {
    const char* label;
    const char* name;
    bool found;
  } cases[] = {
      {"exact", "cat", true},  {"last row", "yes", true},      {"letter case", "Cat", false},
      {"prefix", "ca", false}, {"longer", "cats", false},      {"trailing blank", "cat ", false},
      {"empty", "", false},    {"embedded dot", "c.t", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const TargetSpec* row = findTarget(c.name);
    EXPECT_EQ(row != nullptr, c.found);
    if (row != nullptr) {
      EXPECT_STREQ(row->name, c.name);
    }
  }
}

TEST(Catalogue, ItemsTextEndsEveryItemWithTheSuffix) {
  for (const TargetSpec& row : kTargetCatalogue) {
    SCOPED_TRACE(row.name);
    const std::string text = targetItemsText(row.name);
    std::size_t count = 0;
    // With items a and b and a suffix S, the text aSbS is cut at 1 and 3, and start moves from 0
    // to 2 to 4, where the loop ends.
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find(kItemSuffix, start);
      ASSERT_NE(end, std::string::npos) << "text does not end with the suffix: '" << text << "'";
      // Guards the index into row.items, which has six places.
      ASSERT_LT(count, 6u);
      EXPECT_EQ(text.substr(start, end - start), row.items[count]);
      ++count;
      start = end + std::strlen(kItemSuffix);
    }
    EXPECT_GE(count, 1u);
    // A full row has no place after its last item, so there is no null to look for.
    if (count < 6) {
      EXPECT_EQ(row.items[count], nullptr) << "an item was left out";
    }
  }
}

}  // namespace

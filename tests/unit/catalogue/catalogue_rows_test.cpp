// The catalogue rows name exactly the kit's own object files.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "support/tempdir.h"

using namespace testing_support;

namespace {

// KILN_SOURCE_DIR must be a string literal, because it is joined to the next literal at compile
// time.
std::string sourceDir() { return KILN_SOURCE_DIR "/kit/src"; }

// A null entry ends a row early; a row that fills the array has none, and the loop then stops at
// the array's end.
std::vector<std::string> itemsOf(const TargetSpec& row) {
  std::vector<std::string> items;
  for (const char* item : row.items) {
    if (item == nullptr) break;
    items.push_back(item);
  }
  return items;
}

// The stems the makefile archives as shared helpers (its KIT_HELPERS line).
std::set<std::string> helperStems() {
  std::istringstream makefile(readFile(sourceDir() + "/Makefile"));
  // The match covers a single line, so the names must all stand after := on that line. The first
  // matching line decides the result.
  const std::regex line(R"(^KIT_HELPERS\s*:=\s*(.*)$)");
  std::string text;
  while (std::getline(makefile, text)) {
    std::smatch match;
    if (!std::regex_match(text, match, line)) continue;
    std::istringstream words(match[1].str());
    std::set<std::string> stems;
    for (std::string word; words >> word;) stems.insert(word);
    return stems;
  }
  // Marks the test as failed but lets it go on with an empty set, so further failures may follow
  // from this one.
  ADD_FAILURE() << "the kit's Makefile has no KIT_HELPERS line";
  return {};
}

std::set<std::string> sourceStems() {
  std::set<std::string> stems;
  for (const std::string& name : entries(sourceDir())) {
    // "cat.c" gives "cat"; the size check leaves out a file named just ".c".
    if (name.size() > 2 && name.compare(name.size() - 2, 2, ".c") == 0) stems.insert(name.substr(0, name.size() - 2));
  }
  return stems;
}

bool definesMain(const std::string& stem) {
  // The definition must begin at the start of a line, so an indented "int main(" or one after
  // another word does not count.
  static const std::regex mainDefinition(R"((^|\n)int\s+main\s*\()");
  return std::regex_search(readFile(sourceDir() + "/" + stem + ".c"), mainDefinition);
}

// Checks from the rows to the files: an item needs a source, must not be a helper, and may appear
// once in its row.
TEST(CatalogueRows, ItemsAreTheProgramsOwnSourcesWithMainInTheFirst) {
  const std::set<std::string> sources = sourceStems();
  const std::set<std::string> helpers = helperStems();
  for (const TargetSpec& row : kTargetCatalogue) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> items = itemsOf(row);
    ASSERT_GE(items.size(), 1u);
    ASSERT_LE(items.size(), 6u);
    // A set drops duplicates, so three items with one repeated give 2 against 3.
    EXPECT_EQ(std::set<std::string>(items.begin(), items.end()).size(), items.size()) << "an item is listed twice";
    for (std::size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(items[i]);
      // This has to stop the test on failure, because definesMain below reads that very file.
      ASSERT_EQ(sources.count(items[i]), 1u) << "no kit/src/" << items[i] << ".c";
      EXPECT_EQ(helpers.count(items[i]), 0u) << "a shared helper is not a program's own object";
      EXPECT_EQ(definesMain(items[i]), i == 0) << "main() belongs in the first item, and only there";
    }
  }
}

// Checks the other way, from the files to the rows, so a new source must be added to a row or to
// KIT_HELPERS.
TEST(CatalogueRows, EverySourceIsAnItemOrASharedHelper) {
  const std::set<std::string> helpers = helperStems();
  const std::set<std::string> sources = sourceStems();
  std::set<std::string> accounted = helpers;
  for (const TargetSpec& row : kTargetCatalogue) {
    for (const std::string& item : itemsOf(row)) accounted.insert(item);
  }
  for (const std::string& stem : sources) {
    EXPECT_EQ(accounted.count(stem), 1u) << "kit/src/" << stem << ".c belongs to no row and is no helper";
  }
  // The loop above walks existing sources and cannot notice a helper name whose file is gone; this
  // one does.
  for (const std::string& helper : helpers) {
    SCOPED_TRACE(helper);
    EXPECT_EQ(sources.count(helper), 1u) << "the makefile names a helper without a source";
    EXPECT_FALSE(definesMain(helper));
  }
}

}  // namespace

/*
 * Checks which files a tool lookup opens, and in what order, by recording the opens through the
 * hooks as well as looking at the result. The cases set the variables, write the files they need,
 * start the recording, run findTool or requireTool, and compare the recorded pairs of path and
 * mode with the full expected list. The exact comparison also catches an extra open, a repeated
 * one or a search that goes on after a hit.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/settings.h"
#include "support/fixture.h"
#include "support/tempdir.h"
#include "tools/toollookup.h"
#include "unit/hooks.h"

using hooks::HookedTest;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

using Opens = std::vector<std::pair<std::string, std::string>>;
using Value = std::optional<std::string>;

// With nothing present anywhere, the files a lookup opens are its candidates
// in order.
TEST_F(HookedTest, LookupOpensEveryCandidateInOrderForReading) {
  struct Row {
    const char* label;
    Value root, toolDir, path;
    std::vector<std::string> candidates;
  };
  const Value R = "/no/r", T = "/no/t";
  const Row rows[] = {
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, {}},
      {"toolchain root", R, std::nullopt, std::nullopt, {"/no/r/usr/bin/tool", "/no/r/bin/tool"}},
      {"tool directory", std::nullopt, T, std::nullopt, {"/no/t/tool", "/no/t/bin/tool"}},
      {"search list", std::nullopt, std::nullopt, "/no/p1:/no/p2", {"/no/p1/tool", "/no/p2/tool"}},
      {"all places",
       R,
       T,
       "/no/p1:/no/p2",
       {"/no/r/usr/bin/tool", "/no/r/bin/tool", "/no/t/tool", "/no/t/bin/tool", "/no/p1/tool", "/no/p2/tool"}},
      {"empty toolchain root", "", std::nullopt, std::nullopt, {"/usr/bin/tool", "/bin/tool"}},
      {"empty tool directory", std::nullopt, "", std::nullopt, {"/tool", "/bin/tool"}},
      {"empty search list", std::nullopt, std::nullopt, "", {"/tool"}},
      {"search list with leading, doubled and trailing delimiters",
       std::nullopt,
       std::nullopt,
       ":/no/p1::/no/p2:",
       {"/tool", "/no/p1/tool", "/no/p2/tool"}},
      {"slashes kept",
       "/no/r/",
       "/no//t/",
       "/no/p/",
       {"/no/r//usr/bin/tool", "/no/r//bin/tool", "/no//t//tool", "/no//t//bin/tool", "/no/p//tool"}},
      {"relative places",
       "r",
       "t",
       "p:.",
       {"r/usr/bin/tool", "r/bin/tool", "t/tool", "t/bin/tool", "p/tool", "./tool"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    testing_support::setVariable("KILN_TOOLCHAIN", row.root);
    testing_support::setVariable("KILN_TOOLDIR", row.toolDir);
    testing_support::setVariable("PATH", row.path);
    // The lookup keeps the values it has read, so without this reset the rows after the first
    // would be searched with earlier values.
    resetToolLookup();
    Opens expected;
    for (const std::string& candidate : row.candidates) expected.emplace_back(candidate, "r");
    // Started anew in each row, because the comparison below expects the opens of this row alone.
    hooks::recordOpens();
    std::string out = "untouched";
    EXPECT_FALSE(findTool("tool", out));
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(hooks::recordedOpens(), expected);
  }
}

// With the toolchain root and the search list set, a search would have candidates to open, so the
// empty record shows that an absolute name is accepted without one.
TEST_F(HookedTest, AbsoluteNameOpensNothing) {
  testing_support::setVariable("KILN_TOOLCHAIN", "/no/r");
  testing_support::setVariable("PATH", "/no/p");
  hooks::recordOpens();
  std::string out;
  EXPECT_TRUE(findTool("/no/such/tool", out));
  EXPECT_EQ(out, "/no/such/tool");
  EXPECT_EQ(hooks::recordedOpens(), Opens{});
}

TEST_F(HookedTest, MakeProgramNameIsTriedEverywhereBeforeTheFallbackAnywhere) {
  const TempDir last;
  writeFile(last / "make", "tool");
  testing_support::setVariable("KILN_TOOLCHAIN", "/no/r");
  testing_support::setVariable("KILN_TOOLDIR", "/no/t");
  testing_support::setVariable("PATH", "/no/p:" + last.path());
  hooks::recordOpens();
  // Twelve opens are expected: gmake in six places, then make in the same six, the last of which
  // is the hit.
  EXPECT_EQ(requireTool(kMakeProgramName), last / "make");
  Opens expected;
  for (const std::string name : {"gmake", "make"}) {
    // c_str() makes the last element a const char* like the others, which the braced list needs
    // for its type to be deduced.
    for (const std::string place : {"/no/r/usr/bin", "/no/r/bin", "/no/t", "/no/t/bin", "/no/p", last.path().c_str()}) {
      expected.emplace_back(place + "/" + name, "r");
    }
  }
  EXPECT_EQ(hooks::recordedOpens(), expected);
}

// The miss in /no/p and the hit are the whole record, so no second name is tried and nothing
// follows the hit.
TEST_F(HookedTest, OtherToolsAreLookedUpUnderTheirOwnNameOnly) {
  const TempDir place;
  writeFile(place / "cc", "tool");
  testing_support::setVariable("PATH", "/no/p:" + place.path());
  hooks::recordOpens();
  EXPECT_EQ(requireTool("cc"), place / "cc");
  EXPECT_EQ(hooks::recordedOpens(), (Opens{{"/no/p/cc", "r"}, {place / "cc", "r"}}));
}

}  // namespace

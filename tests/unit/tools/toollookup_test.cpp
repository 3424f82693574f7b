/*
 * Tests the search for a tool file: which place wins, when the environment is read, and what a
 * failed search leaves or reports. A search goes through usr/bin and bin of the toolchain root,
 * the tool directory and its bin, then the entries of the search list, and ends at the first hit.
 * The fixture builds these places under a temporary directory; setPlaces() sets the variables and
 * resets the lookup, which otherwise keeps the values it has read. Table cases that install files
 * remove them after each row, so rows can share one tree. The last cases record opens to check the
 * candidates themselves.
 */
#include "tools/toollookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/settings.h"
#include "support/fixture.h"
#include "support/tempdir.h"
#include "unit/hooks.h"

using testing_support::expectFatal;
using testing_support::makeDirectories;
using testing_support::setVariable;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

using Value = std::optional<std::string>;

// Put into the result string before a search that may fail, to show that a failed one leaves it as
// it was.
constexpr char kUntouched[] = "untouched";

// A tree with every place a tool can be: R (the toolchain root) with
// usr/bin and bin, T (the tool directory) with bin, and two search-list
// directories P1 and P2. Texts hold "{R}", "{T}", "{P1}", "{P2}" for them.
class ToolLookupTest : public testing_support::KilnTest {
 protected:
  void SetUp() override {
    KilnTest::SetUp();
    for (const char* place : {"R/usr/bin", "R/bin", "T/bin", "P1", "P2"}) makeDirectories(dir_ / place);
  }

  std::string expand(const char* pattern) const { return expand(std::string(pattern)); }
  std::string expand(std::string text) const {
    for (const char* name : {"R", "T", "P1", "P2"}) {
      const std::string key = std::string("{") + name + "}";
      // Each replacement starts the search again from the front, so a key may occur more than
      // once; the loop ends only if the directory's own path holds no key. In "{P1}::{P2}:" just
      // the names change and the delimiters stay, giving DIR/P1::DIR/P2: for a tree at DIR.
      for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
        text.replace(at, key.size(), dir_ / name);
      }
    }
    return text;
  }
  // Keeps unset apart from empty: nullopt stays nullopt, while "" stays a set value, for which the
  // lookup still has candidates.
  Value expandValue(const Value& value) const { return value ? Value(expand(*value)) : std::nullopt; }

  void setPlaces(const Value& root, const Value& toolDir, const Value& path) const {
    setVariable("KILN_TOOLCHAIN", expandValue(root));
    setVariable("KILN_TOOLDIR", expandValue(toolDir));
    setVariable("PATH", expandValue(path));
    // Values read by an earlier lookup would otherwise stay in force, and the new variables would
    // have no effect.
    resetToolLookup();
  }

  // Puts a tool file into each place; mode 0644: nothing but readability
  // counts.
  void install(const std::vector<std::string>& places, const std::string& name) const {
    for (const std::string& place : places) writeFile(expand(place) + "/" + name, "tool", 0644);
  }
  void uninstall(const std::vector<std::string>& places, const std::string& name) const {
    for (const std::string& place : places) unlink((expand(place) + "/" + name).c_str());
  }

  TempDir dir_;
};

// A result is the place, a slash and the name joined as plain text, so the tool directory "{T}/"
// leads to {T}//tool. An unset variable takes its places out of the search even when files are
// there, and the remaining places keep their order.
TEST_F(ToolLookupTest, FirstPresentCandidateWinsInTheFixedOrder) {
  struct Row {
    const char* label;
    std::vector<std::string> present;
    Value root, toolDir, path;
    Value found;
  };
  const Value R = "{R}", T = "{T}", P = "{P1}:{P2}";
  const Row rows[] = {
      {"only toolchain usr/bin", {"{R}/usr/bin"}, R, T, P, "{R}/usr/bin/tool"},
      {"only toolchain bin", {"{R}/bin"}, R, T, P, "{R}/bin/tool"},
      {"only tool directory", {"{T}"}, R, T, P, "{T}/tool"},
      {"only tool directory bin", {"{T}/bin"}, R, T, P, "{T}/bin/tool"},
      {"only first search entry", {"{P1}"}, R, T, P, "{P1}/tool"},
      {"only second search entry", {"{P2}"}, R, T, P, "{P2}/tool"},
      {"everywhere", {"{R}/usr/bin", "{R}/bin", "{T}", "{T}/bin", "{P1}", "{P2}"}, R, T, P, "{R}/usr/bin/tool"},
      {"toolchain bin before the rest", {"{R}/bin", "{T}", "{T}/bin", "{P1}"}, R, T, P, "{R}/bin/tool"},
      {"tool directory before its bin", {"{T}", "{T}/bin", "{P2}"}, R, T, P, "{T}/tool"},
      {"tool directory bin before the search list", {"{T}/bin", "{P1}"}, R, T, P, "{T}/bin/tool"},
      {"earlier search entry wins", {"{P1}", "{P2}"}, R, T, "{P2}:{P1}", "{P2}/tool"},
      {"absent everywhere", {}, R, T, P, std::nullopt},
      {"toolchain unset skips its places", {"{R}/usr/bin", "{R}/bin"}, std::nullopt, T, P, std::nullopt},
      {"toolchain unset, found later", {"{R}/usr/bin", "{P2}"}, std::nullopt, T, P, "{P2}/tool"},
      {"tool directory unset skips its places", {"{T}", "{T}/bin"}, R, std::nullopt, P, std::nullopt},
      {"search list unset", {"{P1}"}, R, T, std::nullopt, std::nullopt},
      {"all unset", {"{R}/usr/bin", "{T}", "{P1}"}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"tool directory ending in a slash", {"{T}"}, R, "{T}/", P, "{T}//tool"},
      {"its bin keeps the doubled slash", {"{T}/bin"}, R, "{T}/", P, "{T}//bin/tool"},
      {"toolchain ending in a slash", {"{R}/usr/bin"}, "{R}/", T, P, "{R}//usr/bin/tool"},
      {"search entry ending in a slash", {"{P2}"}, R, T, "{P1}/:{P2}/", "{P2}//tool"},
      {"doubled and trailing delimiters", {"{P2}"}, R, T, "{P1}::{P2}:", "{P2}/tool"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    install(row.present, "tool");
    setPlaces(row.root, row.toolDir, row.path);
    std::string out = kUntouched;
    EXPECT_EQ(findTool("tool", out), row.found.has_value());
    EXPECT_EQ(out, row.found ? expand(*row.found) : kUntouched);
    // A file left in {R}/usr/bin would win in later rows: "toolchain bin before the rest", right
    // after "everywhere", would then fail.
    uninstall(row.present, "tool");
  }
}

TEST_F(ToolLookupTest, SetButEmptyVariablesLookUnderTheRoot) {
  // The one place of an empty tool directory or search entry is the root
  // itself, so the tool lives there for this test.
  const std::string name = "kiln-unit-tool-" + std::to_string(getpid());
  // An empty place joined with a slash and the name gives this path. The process number in the
  // name keeps runs side by side apart; writing here needs the right to create files in the root
  // directory.
  const std::string atRoot = "/" + name;
  writeFile(atRoot, "tool");
  struct Row {
    const char* label;
    Value root, toolDir, path;
    std::string tool;
    Value found;
  };
  // "{P1}::" splits into {P1} alone, since a trailing run adds no entry, so the file at the root
  // is not found. An empty toolchain root gives /usr/bin/NAME and /bin/NAME, but not /NAME.
  const Row rows[] = {
      {"empty tool directory", std::nullopt, "", std::nullopt, name, atRoot},
      {"empty search list", std::nullopt, std::nullopt, "", name, atRoot},
      {"search list beginning with a delimiter", std::nullopt, std::nullopt, ":{P1}", name, atRoot},
      {"empty entry only first", std::nullopt, std::nullopt, "{P1}::", name, std::nullopt},
      {"empty toolchain root", "", std::nullopt, std::nullopt, name, std::nullopt},
      // Candidate one of an empty root is /usr/bin/NAME.
      {"empty toolchain root finds usr/bin", "", std::nullopt, std::nullopt, "env", "/usr/bin/env"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    setPlaces(row.root, row.toolDir, row.path);
    std::string out = kUntouched;
    EXPECT_EQ(findTool(row.tool, out), row.found.has_value());
    EXPECT_EQ(out, row.found.value_or(kUntouched));
  }
  // The file lies outside the temporary directory, so it is removed here; the checks above are
  // EXPECTs, so a mismatch does not skip this.
  unlink(atRoot.c_str());
}

TEST_F(ToolLookupTest, RelativePlacesGiveRelativeResultsAgainstTheCurrentDirectory) {
  makeDirectories(dir_ / "work/rel-tools/bin");
  makeDirectories(dir_ / "work/rel-path");
  writeFile(dir_ / "work/rel-tools/bin/first", "tool");
  writeFile(dir_ / "work/rel-path/second", "tool");
  ASSERT_EQ(chdir((dir_ / "work").c_str()), 0);
  setPlaces(std::nullopt, "rel-tools", "./rel-path");
  std::string out;
  EXPECT_TRUE(findTool("first", out));
  EXPECT_EQ(out, "rel-tools/bin/first");
  EXPECT_TRUE(findTool("second", out));
  EXPECT_EQ(out, "./rel-path/second");
  // Tested against the directory of the moment.
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  // No reset comes in between: the places kept by the lookup are the same, and the change of
  // directory alone makes both names vanish.
  out = kUntouched;
  EXPECT_FALSE(findTool("first", out));
  EXPECT_FALSE(findTool("second", out));
  EXPECT_EQ(out, kUntouched);
}

TEST_F(ToolLookupTest, AbsoluteNameIsTakenWithoutATest) {
  setPlaces("{R}", "{T}", "{P1}");
  // Files called tool are present in the places, so a search by the last part of the name would
  // give another result than the path asked for.
  install({"{R}/usr/bin", "{P1}"}, "tool");
  // Even a removed current directory is not read for it.
  makeDirectories(dir_ / "gone");
  ASSERT_EQ(chdir((dir_ / "gone").c_str()), 0);
  ASSERT_EQ(rmdir((dir_ / "gone").c_str()), 0);
  std::string out;
  EXPECT_TRUE(findTool("/nonexistent/kiln/tool", out));
  EXPECT_EQ(out, "/nonexistent/kiln/tool");
  EXPECT_TRUE(findTool("/nonexistent//x/../tool", out));
  EXPECT_EQ(out, "/nonexistent//x/../tool");
}

// A given directory is the only place tried: {P1} misses although {P2}, on the search list, has
// the tool. With nullopt the search list is used instead, and {P2} is found. {T} is in no variable
// here and is reached only because it is passed in.
TEST_F(ToolLookupTest, DirectoryStepTriesOnePlaceOrTheWholeSearchList) {
  install({"{T}", "{P2}"}, "tool");
  setPlaces(std::nullopt, std::nullopt, "{P1}:{P2}");
  std::string out = kUntouched;
  EXPECT_FALSE(findToolInDirectory(expand("{P1}"), "tool", out));
  EXPECT_EQ(out, kUntouched);
  EXPECT_TRUE(findToolInDirectory(expand("{T}"), "tool", out));
  EXPECT_EQ(out, expand("{T}/tool"));
  EXPECT_TRUE(findToolInDirectory(std::nullopt, "tool", out));
  EXPECT_EQ(out, expand("{P2}/tool"));

  // With PATH unset the search list has no entries at all, unlike an empty PATH, which has one.
  setPlaces(std::nullopt, std::nullopt, std::nullopt);
  out = kUntouched;
  EXPECT_FALSE(findToolInDirectory(std::nullopt, "tool", out));
  EXPECT_EQ(out, kUntouched);
}

TEST_F(ToolLookupTest, EnvironmentIsReadOnceUntilTheLookupIsReset) {
  install({"{P2}", "{T}"}, "tool");
  setPlaces(std::nullopt, std::nullopt, "{P1}");
  std::string out;
  // An absolute name already reads the fixed places' variables.
  EXPECT_TRUE(findTool("/absolute", out));
  // Comes too late: the lookup above has already noted the tool directory as unset, so the next
  // search goes to {P1} alone and misses.
  setVariable("KILN_TOOLDIR", expand("{T}"));
  EXPECT_FALSE(findTool("tool", out));
  // That miss has read the search list as {P1}, so this value is not seen either until the reset.
  // After it both new values count, and {T} wins because the tool directory comes before the
  // search list.
  setVariable("PATH", expand("{P2}"));
  EXPECT_FALSE(findTool("tool", out));
  resetToolLookup();
  EXPECT_TRUE(findTool("tool", out));
  EXPECT_EQ(out, expand("{T}/tool"));
}

TEST_F(ToolLookupTest, SearchListIsReadAtTheFirstLookupThatReachesIt) {
  install({"{T}"}, "first");
  install({"{P2}"}, "second");
  setPlaces(std::nullopt, "{T}", "{P1}");
  std::string out;
  EXPECT_TRUE(findTool("first", out));
  // Not read yet, so the new value counts.
  setVariable("PATH", expand("{P2}"));
  EXPECT_TRUE(findTool("second", out));
  EXPECT_EQ(out, expand("{P2}/second"));
  setVariable("PATH", expand("{P1}"));
  // The lookup before has fixed the list at {P2}. Had the new value counted, this would fail,
  // since {P1} holds no file called second.
  EXPECT_TRUE(findTool("second", out));
  EXPECT_EQ(out, expand("{P2}/second"));
}

// The variables' values are kept, but not results: once {P1} has the file too, the same request
// without a reset moves from {P2} to the earlier {P1}.
TEST_F(ToolLookupTest, EveryRequestSearchesAfresh) {
  setPlaces(std::nullopt, std::nullopt, "{P1}:{P2}");
  install({"{P2}"}, "tool");
  EXPECT_EQ(requireTool("tool"), expand("{P2}/tool"));
  install({"{P1}"}, "tool");
  EXPECT_EQ(requireTool("tool"), expand("{P1}/tool"));
}

TEST_F(ToolLookupTest, MakeProgramFallsBackToItsShortNameOnlyAfterEveryPlace) {
  struct Row {
    const char* label;
    std::vector<std::string> withLong, withShort;
    std::string found;
  };
  const Row rows[] = {
      {"long name in the last place beats the short name in the first", {"{P2}"}, {"{R}/usr/bin"}, "{P2}/gmake"},
      {"long name alone", {"{T}"}, {}, "{T}/gmake"},
      {"short name in a fixed place", {}, {"{T}/bin"}, "{T}/bin/make"},
      {"short name on the search list", {}, {"{P2}"}, "{P2}/make"},
      {"short name in two places", {}, {"{R}/bin", "{P1}"}, "{R}/bin/make"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    install(row.withLong, "gmake");
    install(row.withShort, "make");
    setPlaces("{R}", "{T}", "{P1}:{P2}");
    EXPECT_EQ(requireTool(kMakeProgramName), expand(row.found));
    // Both names must go, or a gmake left over would win over the make of the rows after it.
    uninstall(row.withLong, "gmake");
    uninstall(row.withShort, "make");
  }
}

TEST_F(ToolLookupTest, NotFoundReportNamesTheRequestedName) {
  struct Row {
    const char* label;
    std::vector<std::string> present;  // in {P1}
    Value path;
    std::string requested;
  };
  // "no variable set" has both files in {P1} but no PATH leading there. In the last row c and gcc
  // lie where cc is looked for, and neither may be taken for it.
  const Row rows[] = {
      {"neither make name", {}, "{P1}:{P2}", "gmake"},
      {"no variable set", {"gmake", "make"}, std::nullopt, "gmake"},
      {"the short name gets no fallback", {"gmake"}, "{P1}:{P2}", "make"},
      {"other tools get no fallback", {"c", "gcc"}, "{P1}:{P2}", "cc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    for (const std::string& name : row.present) install({"{P1}"}, name);
    setPlaces(std::nullopt, std::nullopt, row.path);
    // For gmake the report names gmake, though make was the last name tried.
    expectFatal([&] { requireTool(row.requested); }, "kiln: cannot find the tool " + row.requested + "\n");
    for (const std::string& name : row.present) uninstall({"{P1}"}, name);
  }
}

// The files a lookup opens, recorded by the hooks.
using Opens = std::vector<std::pair<std::string, std::string>>;

// With nothing present anywhere, the files a lookup opens are its candidates
// in order.
TEST_F(ToolLookupTest, LookupOpensEveryCandidateInOrderForReading) {
  struct Row {
    const char* label;
    Value root, toolDir, path;
    std::vector<std::string> candidates;
  };
  // Nothing may exist under these paths: a hit would end the search early and cut the list of
  // opened candidates short.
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
    setVariable("KILN_TOOLCHAIN", row.root);
    setVariable("KILN_TOOLDIR", row.toolDir);
    setVariable("PATH", row.path);
    resetToolLookup();
    Opens expected;
    for (const std::string& candidate : row.candidates) expected.emplace_back(candidate, "r");
    // Begins after the row's setup and anew for each row, so that the record holds this row's
    // opens alone.
    hooks::recordOpens();
    std::string out = "untouched";
    EXPECT_FALSE(findTool("tool", out));
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(hooks::recordedOpens(), expected);
  }
}

TEST_F(ToolLookupTest, AbsoluteNameOpensNothing) {
  setVariable("KILN_TOOLCHAIN", "/no/r");
  setVariable("PATH", "/no/p");
  hooks::recordOpens();
  std::string out;
  EXPECT_TRUE(findTool("/no/such/tool", out));
  EXPECT_EQ(out, "/no/such/tool");
  EXPECT_EQ(hooks::recordedOpens(), Opens{});
}

TEST_F(ToolLookupTest, MakeProgramNameIsTriedEverywhereBeforeTheFallbackAnywhere) {
  const std::string last = dir_ / "P2";
  writeFile(last + "/make", "tool");
  setVariable("KILN_TOOLCHAIN", "/no/r");
  setVariable("KILN_TOOLDIR", "/no/t");
  setVariable("PATH", "/no/p:" + last);
  hooks::recordOpens();
  EXPECT_EQ(requireTool(kMakeProgramName), last + "/make");
  Opens expected;
  for (const std::string name : {"gmake", "make"}) {
    for (const std::string place : {"/no/r/usr/bin", "/no/r/bin", "/no/t", "/no/t/bin", "/no/p", last.c_str()}) {
      expected.emplace_back(place + "/" + name, "r");
    }
  }
  // The list ends with make in P2, the twelfth open, so the comparison also shows that the search
  // stops at the hit.
  EXPECT_EQ(hooks::recordedOpens(), expected);
}

TEST_F(ToolLookupTest, OtherToolsAreLookedUpUnderTheirOwnNameOnly) {
  const std::string place = dir_ / "P1";
  writeFile(place + "/cc", "tool");
  setVariable("PATH", "/no/p:" + place);
  hooks::recordOpens();
  EXPECT_EQ(requireTool("cc"), place + "/cc");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(hooks::recordedOpens(), (Opens{{"/no/p/cc", "r"}, {place + "/cc", "r"}}));
}

}  // namespace

/*
 * Runs kiln as a child process with one command line after another and compares its exit status,
 * standard output and standard error. The expected target listing is built once from the catalogue
 * names and shared by the help, error and listing tests. Several tests put a bad or contrary
 * option after a deciding one, which pins down that options are acted on in the order they stand.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/catalogue_names.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace testing_support;

namespace {

// The names, each followed by a blank, on one line.
std::string listing() {
  // Two names "cat" and "yes" would give "cat yes \n": the last name keeps its blank before the
  // newline, and the comparisons are exact.
  std::string text;
  for (const std::string& name : kCatalogueNames) text += name + " ";
  return text + "\n";
}

const std::string kListing = listing();

class Options : public testing::Test {
 protected:
  // Hands over an environment of PATH alone and the fixture's own directory, which is new for each
  // test.
  RunResult kiln(const std::vector<std::string>& args) {
    return runKiln(args, {{"PATH", "/usr/bin:/bin"}}, dir_.path());
  }
  TempDir dir_;
};

// The size check must come first: for a shorter text the subtraction would wrap around and compare
// would throw.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(Options, HelpShowsUsageThenTheWholeListingAndFails) {
  const RunResult r = kiln({"-h"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.out.rfind("Usage:\n", 0), 0u);
  EXPECT_TRUE(endsWith(r.out, "\nTargets:\n" + kListing)) << r.out;
}

TEST_F(Options, ScannerErrorsShowTheDiagnosticAndTheUsage) {
  const struct {
    const char* label;
    std::vector<std::string> args;
    const char* diagnostic;  // part of the scanner's message
  } cases[] = {
      {"unknown long option", {"--bogus"}, "unrecognized option"},
      {"unknown short option", {"-x"}, "invalid option"},
      {"ambiguous prefix", {"--config", "x"}, "ambiguous"},
      {"ambiguous output prefix", {"--output=x"}, "ambiguous"},
      {"missing value", {"--target"}, "requires an argument"},
      {"value given to a flag", {"--all=yes"}, "doesn't allow an argument"},
      {"error after a good option", {"--target", "cat", "--nope"}, "unrecognized option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const RunResult r = kiln(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.diagnostic), std::string::npos) << r.err;
    EXPECT_EQ(r.out.rfind("Usage:\n", 0), 0u);
    EXPECT_TRUE(endsWith(r.out, kListing));
  }
}

TEST_F(Options, ListTargetsEndsTheScanWhereItStands) {
  // The same two options in both orders: whichever comes first decides the status and the output.
  const RunResult first = kiln({"--list-targets", "--bogus"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, kListing);
  EXPECT_EQ(first.err, "");

  const RunResult second = kiln({"--bogus", "--list-targets"});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err, "");
  EXPECT_EQ(second.out.rfind("Usage:\n", 0), 0u);
}

TEST_F(Options, ListingSplitsIntoTheNamesInAShellLoop) {
  // The unquoted substitution splits at blanks and newlines, so the listing's trailing blank
  // yields no empty "[]" line.
  const RunResult r = runProgram("/bin/sh", {"-c", "for t in $(\"$KILN\" --list-targets); do echo \"[$t]\"; done"},
                                 {{"KILN", kilnPath()}}, dir_.path());
  std::string expected;
  for (const std::string& name : kCatalogueNames) expected += "[" + name + "]\n";
  EXPECT_EQ(r.out, expected);
}

TEST_F(Options, VersionPrintsTheProjectVersion) {
  const RunResult r = kiln({"--version", "--bogus"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("kiln [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(Options, CheckTargetAnswersOnlyWithTheStatus) {
  const struct {
    const char* label;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"exact name", {"--check-target", "cat"}, 0},
      {"last row", {"--check-target=yes"}, 0},
      {"wrong case", {"--check-target", "Cat"}, 1},
      {"prefix", {"--check-target", "ca"}, 1},
      {"trailing blank", {"--check-target", "cat "}, 1},
      {"empty", {"--check-target", ""}, 1},
      {"later words ignored", {"--check-target", "cat", "--bogus", "-h"}, 0},
      {"later listing ignored", {"--check-target", "Cat", "--list-targets"}, 1},
      {"option prefix", {"--check", "sort"}, 0},
  };
  // Both streams must stay empty even for status 1, so a refused name differs from a scanner
  // error, which prints usage.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const RunResult r = kiln(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Options, UniquePrefixesWork) {
  EXPECT_EQ(kiln({"--list"}).out, kListing);
  EXPECT_EQ(kiln({"--l"}).status, 1);  // --list-targets and --log
  EXPECT_EQ(kiln({"--vers"}).status, 0);
}

TEST_F(Options, ABareCommandLineNeverSucceeds) {
  // Unlike a scanner error, a lone word leaves standard output empty; the complaint goes to
  // standard error.
  const RunResult r = kiln({"cat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
}

}  // namespace

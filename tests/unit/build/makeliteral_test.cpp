/*
 * Checks the two functions that quote text for make, one for a value assigned in a makefile and
 * one for a variable given on make's command line. One table of texts serves twice: first its rows
 * are compared with the exact escaped form, then the real make reads the escaped forms and must
 * print the original texts. A new row is therefore tested against both the expected spelling and
 * make itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build/pipeline.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace testing_support;

namespace {

// The value column is the text as written into the makefile. $() expands to nothing and serves as
// a separator: it shields leading blanks, which make would strip, and a final backslash, which
// would join the next line. For /w/a\#b the result is /w/a\$()\#b, where $() keeps the two
// backslashes from being read as a pair that leaves # to start a comment.
const struct {
  const char* label;
  std::string text;
  std::string value;
} kValues[] = {
    {"plain path", "/tmp/kiln-Ab12Cd/obj", "/tmp/kiln-Ab12Cd/obj"},
    {"empty", "", ""},
    {"function call", "/w/$(shell touch pwned)/obj", "/w/$$(shell touch pwned)/obj"},
    {"braced reference", "/w/${HOME}/$$/$", "/w/$${HOME}/$$$$/$$"},
    {"comment sign", "/w/a#b", "/w/a\\#b"},
    {"backslash before a comment sign", "/w/a\\#b", "/w/a\\$()\\#b"},
    {"two backslashes before a comment sign", "/w/a\\\\#b", "/w/a\\\\$()\\#b"},
    {"backslashes elsewhere", "/w/a\\b\\\\c", "/w/a\\b\\\\c"},
    {"trailing backslash", "/w/a\\", "/w/a\\$()"},
    {"leading blanks", "  /w", "$()  /w"},
    {"leading tab", "\t/w", "$()\t/w"},
    {"trailing blanks", "/w  ", "/w  "},
    {"inner blanks and quotes", "/w/a b/'c\"/%/;", "/w/a b/'c\"/%/;"},
    {"only a backslash", "\\", "\\$()"},
    {"trailing carriage return", "/w/a\r", "/w/a\r$()"},
    {"backslash before a trailing carriage return", "/w/a\\\r", "/w/a\\\r$()"},
    {"leading vertical tab, form feed, carriage return", "\v\f\r/w", "$()\v\f\r/w"},
};

TEST(MakeLiteralValue, EscapesWhatMakeWouldRead) {
  for (const auto& row : kValues) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(makeLiteralValue(row.text), row.value);
  }
}

// A command-line value is not parsed as a makefile line, so # and backslashes pass unchanged, but
// make still expands references in it: $$ must become $$$$.
TEST(MakeLiteralArgument, DoublesOnlyTheDollar) {
  EXPECT_EQ(makeLiteralArgument("/w/kiln.mk"), "/w/kiln.mk");
  EXPECT_EQ(makeLiteralArgument("/w/$(shell touch pwned)/$$/a#b\\/kiln.mk"),
            "/w/$$(shell touch pwned)/$$$$/a#b\\/kiln.mk");
  EXPECT_EQ(makeLiteralArgument(""), "");
}

// The real GNU make reads back exactly the text, from kiln.mk and from its
// command line, and runs nothing on the way.
TEST(MakeLiteral, GnuMakeReadsTheTextBack) {
  const TempDir dir;
  std::string makefile;
  std::string expected;
  std::vector<std::string> args = {"-s", "-r", "-f", dir / "Makefile"};
  int count = 0;
  for (const auto& row : kValues) {
    const std::string name = "V" + std::to_string(count++);
    // The brackets make blanks at either end of the value visible in the output.
    makefile += name + " := " + makeLiteralValue(row.text) + "\n$(info [$(" + name + ")])\n";
    expected += "[" + row.text + "]\n";
    // On the command line only absolute paths are passed.
    if (row.text.empty() || row.text[0] != '/') continue;
    // The A prefix keeps the names apart. A command-line variable overrides a makefile assignment
    // of the same name, so with a shared name the := line would go untested.
    args.push_back("A" + name + "=" + makeLiteralArgument(row.text));
    makefile += "$(info [$(A" + name + ")])\n";
    expected += "[" + row.text + "]\n";
  }
  // Without a target make would stop with an error; the empty recipe gives it one with nothing to
  // run.
  makefile += "all: ;\n";
  writeFile(dir / "Makefile", makefile);
  // Make runs inside the temporary directory, so if a $(shell touch pwned) were expanded, its
  // relative name would land where the last check looks.
  const RunResult r = runProgram("/usr/bin/make", args, {{"PATH", "/usr/bin:/bin"}}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected) << makefile;
  EXPECT_FALSE(pathExists(dir / "pwned"));
}

}  // namespace

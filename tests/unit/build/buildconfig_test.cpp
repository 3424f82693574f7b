/*
 * Checks the text that writeBuildConfig produces for make, down to the order of its lines. The
 * fixture provides a tool directory of its own, and write() produces the file with fixed paths and
 * reads it back for comparison. Cases that end the run do so in a child of EXPECT_EXIT; what that
 * child wrote to the temporary directory can still be read afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "build/pipeline.h"
#include "catalogue/catalogue.h"
#include "cli/settings.h"
#include "support/fixture.h"
#include "support/tempdir.h"

using namespace testing_support;

namespace {

// A tool directory holding the four tools, and a place for kiln.mk.
class BuildConfig : public KilnTest {
 protected:
  void SetUp() override {
    // Comes first so that the variables are saved as they were before the changes below.
    KilnTest::SetUp();
    makeDirectories(dir_ / "tools");
    // Empty files without execute permission are enough, since nothing here runs them. The / binds
    // tighter than the +, so the name is appended to the finished path.
    for (const char* tool : {"install", "strip", "cc", "ar"}) writeFile(dir_ / "tools/" + tool, "");
    setenv("KILN_TOOLDIR", (dir_ / "tools").c_str(), 1);
    unsetenv("KILN_TOOLCHAIN");
    setenv("PATH", "/nonexistent", 1);
  }

  std::string write(const std::string& target = "cut") {
    const std::string path = dir_ / "kiln.mk";
    writeBuildConfig(path, "/k/src", "/w/obj", "/w/prod.bin", target);
    return readFile(path);
  }
  std::string tool(const char* name) const { return dir_ / "tools/" + name; }

  TempDir dir_;
};

TEST_F(BuildConfig, WithoutExtrasHoldsTheFixedLines) {
  // The blank after "KILN_EXTRAS :=" stays even when there are no extras.
  EXPECT_EQ(write(), "KILN_INSTALL := " + tool("install") + "\nKILN_STRIP := " + tool("strip") +
                         "\nKILN_CC := " + tool("cc") + "\nKILN_AR := " + tool("ar") +
                         "\nKILN_EXTRAS := \nKILN_SRCDIR := /k/src\nKILN_BUILDDIR := /w/obj\n"
                         "KILN_PRODUCT := /w/prod.bin\nKILN_OBJECTS := " +
                         targetItemsText("cut") + "\n");
}

// Item A is followed by a blank, and item B gets -D in front and a blank behind, so "-O1" and "Y"
// give "-O1 -DY ". Line C and then the config path follow KILN_OBJECTS. The percent signs would
// not survive if a value were used as a format string.
TEST_F(BuildConfig, OptionalValuesAreWrittenVerbatimInTheirPlaces) {
  const struct {
    const char* label;
    std::string a, b, c, path;
    std::string extras, tail;
  } cases[] = {
      {"item A", "-O2 -g", "", "", "", "KILN_EXTRAS := -O2 -g \n", ""},
      {"item B alone", "", "X=1", "", "", "KILN_EXTRAS := -DX=1 \n", ""},
      {"both items", "-O1", "Y", "", "", "KILN_EXTRAS := -O1 -DY \n", ""},
      {"percent and quotes", "%s %d '\"", "", "", "", "KILN_EXTRAS := %s %d '\" \n", ""},
      {"line C", "", "", "CFLAGS += -O0 # 100%", "", "KILN_EXTRAS := \n", "CFLAGS += -O0 # 100%\n"},
      {"config path", "", "", "", "/u/my file.mk", "KILN_EXTRAS := \n", "KILN_INCLUDE := /u/my file.mk\n"},
      {"line C then path", "", "", "X := 1", "/u.mk", "KILN_EXTRAS := \n", "X := 1\nKILN_INCLUDE := /u.mk\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // All four values are set in each round, so nothing of the previous row is left over.
    settings().configItemA = c.a;
    settings().configItemB = c.b;
    settings().configLineC = c.c;
    settings().configPath = c.path;
    const std::string text = write("cat");
    EXPECT_NE(text.find("\n" + c.extras + "KILN_SRCDIR"), std::string::npos) << text;
    const std::string objects = "KILN_OBJECTS := " + targetItemsText("cat") + "\n";
    ASSERT_NE(text.find(objects), std::string::npos) << text;
    // Comparing the whole rest of the file also shows that nothing else follows the objects.
    EXPECT_EQ(text.substr(text.find(objects) + objects.size()), c.tail);
  }
}

// Paths are make's to read literally; the three config texts are make text
// on purpose and stay as given.
TEST_F(BuildConfig, PathsAreEscapedForMakeAndConfigTextsAreNot) {
  settings().configItemA = "$(CFLAGS_X)";
  settings().configItemB = "N=$$";
  settings().configLineC = "Y := $(shell true) # a comment";
  settings().configPath = "/u/$(x)#.mk";
  const std::string path = dir_ / "kiln.mk";
  writeBuildConfig(path, "/k/$(shell touch pwned)/src", "/w#1/obj", "/w\\#/$HOME/p", "cat");
  const std::string text = readFile(path);
  // Make reads $$ as a dollar and \# as a hash. Where the path itself has a backslash before the
  // hash, the empty $() keeps that backslash apart from the escaping one.
  for (const char* line : {"KILN_EXTRAS := $(CFLAGS_X) -DN=$$ \n", "KILN_SRCDIR := /k/$$(shell touch pwned)/src\n",
                           "KILN_BUILDDIR := /w\\#1/obj\n", "KILN_PRODUCT := /w\\$()\\#/$$HOME/p\n",
                           "Y := $(shell true) # a comment\n", "KILN_INCLUDE := /u/$$(x)\\#.mk\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
}

TEST_F(BuildConfig, APathWithANewlineIsRefused) {
  const std::string path = dir_ / "kiln.mk";
  EXPECT_EXIT(writeBuildConfig(path, "/k/a\nb/src", "/w/obj", "/w/p", "cat"), testing::ExitedWithCode(1),
              "^kiln: make cannot read a path with a newline in it: /k/a\nb/src\n$");
}

TEST_F(BuildConfig, AnExistingFileIsReplaced) {
  std::string stale;
  for (int i = 0; i < 1000; ++i) stale += "stale";
  writeFile(dir_ / "kiln.mk", stale);
  // Were the file not emptied on opening, old bytes past the end of the new text would still be
  // there.
  EXPECT_EQ(write().find("stale"), std::string::npos);
}

TEST_F(BuildConfig, AMissingToolEndsTheRunWithTheLinesBeforeIt) {
  removeAll(tool("cc"));
  EXPECT_EXIT(write(), testing::ExitedWithCode(1), "cannot find the tool cc");
  // The lines for the tools found earlier are in the file, with no started KILN_CC line after
  // them.
  EXPECT_EQ(readFile(dir_ / "kiln.mk"),
            "KILN_INSTALL := " + tool("install") + "\nKILN_STRIP := " + tool("strip") + "\n");
}

TEST_F(BuildConfig, AnUnopenableFileIsReported) {
  // The directory "missing" does not exist, so the open fails. The parentheses are escaped because
  // they would otherwise form a group in the expression.
  EXPECT_EXIT(writeBuildConfig(dir_ / "missing/kiln.mk", "/s", "/b", "/p", "cat"), testing::ExitedWithCode(1),
              "cannot open .*missing/kiln.mk \\(mode w\\): No such file or directory");
}

}  // namespace

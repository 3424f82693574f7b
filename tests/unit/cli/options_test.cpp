/*
 * Feeds argument lists to parseOptions and reads the outcome from the shared settings() record.
 * The parse helper resets that record first, so one test can parse several times without values
 * carrying over, and checks must come before the next parse.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/settings.h"

namespace {

// Runs parseOptions on a fresh settings record with argv = {"kiln", args...}.
void parse(std::vector<std::string> args) {
  settings() = Settings{};
  // The program name goes in before any pointer is taken, since inserting moves the strings and
  // would leave earlier pointers invalid. The closing null is not counted in argc, as in a real
  // main().
  args.insert(args.begin(), "kiln");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  parseOptions(static_cast<int>(args.size()), argv.data());
}

// Mixes the accepted forms: a value as the next argument, a value joined with =, and two short
// flags in one word, where -qv sets both quiet and verbose.
TEST(ParseOptions, EachOptionSetsItsField) {
  parse({"--target",
         "cat",
         "--input=in/Kilnfile",
         "--output-name",
         "x.bin",
         "--all",
         "--config-c",
         "C",
         "--config-a",
         "A",
         "--config-b",
         "B",
         "--output-dir",
         "out",
         "--config-path",
         "p.mk",
         "--log",
         "l",
         "--work-root",
         "w",
         "--keep-work-dir",
         "--gmake",
         "/opt/make",
         "--jobs",
         "6",
         "--parallel",
         "8",
         "--dry-run",
         "-qv"});
  const Settings& s = settings();
  EXPECT_EQ(s.targetName, "cat");
  EXPECT_EQ(s.inputPath, "in/Kilnfile");
  EXPECT_EQ(s.outputName, "x.bin");
  EXPECT_TRUE(s.buildAll);
  EXPECT_EQ(s.configLineC, "C");
  EXPECT_EQ(s.configItemA, "A");
  EXPECT_EQ(s.configItemB, "B");
  EXPECT_EQ(s.outputDir, "out");
  EXPECT_EQ(s.configPath, "p.mk");
  EXPECT_EQ(s.logPath, "l");
  EXPECT_EQ(s.workRoot, "w");
  EXPECT_TRUE(s.workRootGiven);
  EXPECT_TRUE(s.keepWorkDir);
  EXPECT_EQ(s.makeName, "/opt/make");
  EXPECT_EQ(s.jobs, 6);
  EXPECT_EQ(s.parallel, 8);
  EXPECT_TRUE(s.dryRun);
  EXPECT_TRUE(s.quiet);
  EXPECT_TRUE(s.verbose);
}

// Blanks and the percent sign in a value survive. A number is read up to the first character that
// is not a digit, so "4x" gives 4.
TEST(ParseOptions, LaterValuesReplaceEarlierOnesAndValuesAreKeptAsGiven) {
  parse({"--target", "cat", "--target", "tac", "--config-a", " -O2 %s ", "--jobs", "4x"});
  EXPECT_EQ(settings().targetName, "tac");
  EXPECT_EQ(settings().configItemA, " -O2 %s ");
  EXPECT_EQ(settings().jobs, 4);
}

// Zero stands for "not given", so an explicit 0 cannot be told from a missing option. A negative
// number is kept as it is.
TEST(ParseOptions, JobsWithoutDigitsMeansNotGiven) {
  for (const char* value : {"0", "", "many"}) {
    SCOPED_TRACE(value);
    parse({"--jobs", value});
    EXPECT_EQ(settings().jobs, 0);
  }
  parse({"--jobs=-3"});
  EXPECT_EQ(settings().jobs, -3);
}

// The flag is needed because the empty text alone would not show that the option was used.
TEST(ParseOptions, EmptyWorkRootStillCountsAsGiven) {
  parse({"--work-root="});
  EXPECT_TRUE(settings().workRootGiven);
  EXPECT_EQ(settings().workRoot, "");
}

// The operand "cat" does not end the parsing, so --target after it still counts. After "--", --all
// and -q are plain operands and leave their fields false.
TEST(ParseOptions, OperandsAreIgnoredAndDoubleDashEndsTheOptions) {
  parse({"cat", "--target", "tac", "sort", "--", "--all", "-q"});
  EXPECT_EQ(settings().targetName, "tac");
  EXPECT_FALSE(settings().buildAll);
  EXPECT_FALSE(settings().quiet);
}

// A new option can break this test: another name starting with --j or --w, for example, would make
// that prefix ambiguous.
TEST(ParseOptions, UniquePrefixesStandForTheWholeName) {
  parse({"--targ", "cat", "--inp=k", "--keep", "--dry", "--gm", "make", "--j", "3", "--w", "r"});
  EXPECT_EQ(settings().targetName, "cat");
  EXPECT_EQ(settings().inputPath, "k");
  EXPECT_TRUE(settings().keepWorkDir);
  EXPECT_TRUE(settings().dryRun);
  EXPECT_EQ(settings().makeName, "make");
  EXPECT_EQ(settings().jobs, 3);
  EXPECT_EQ(settings().workRoot, "r");
}

}  // namespace

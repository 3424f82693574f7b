/*
 * Checks how the command line for make is put together: the quoting for the shell, the job count,
 * and the text built in two steps. beginBuildCommand gives everything up to a trailing space, and
 * finishBuildCommand appends the config path to that. Settings and environment belong to the whole
 * process and no fixture resets them here, so the tests that depend on them set them first.
 * Refusals end the process and are therefore checked in a child by EXPECT_EXIT.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "build/pipeline.h"
#include "cli/settings.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "tools/toollookup.h"

using namespace testing_support;

namespace {

// The rows with "touch pwned" would leave a file of that name behind if the shell ran that part.
const struct {
  const char* label;
  std::string path;
} kHostilePaths[] = {
    {"plain", "/tmp/w/kiln.mk"},
    {"empty", ""},
    {"blanks", "/tmp/a b/ c /kiln.mk"},
    {"single quote", "/tmp/it's/kiln.mk"},
    {"only quotes", "''"},
    {"double quote", "/tmp/\"x\"/kiln.mk"},
    {"dollar", "/tmp/$HOME/${PATH}/kiln.mk"},
    {"backquote", "/tmp/`touch pwned`/kiln.mk"},
    {"command substitution", "/tmp/$(touch pwned)/kiln.mk"},
    {"semicolon", "/tmp/a;touch pwned;/kiln.mk"},
    {"newline", "/tmp/a\ntouch pwned\n/kiln.mk"},
    {"backslash", "/tmp/a\\'b/kiln.mk"},
};

TEST(QuotePath, PlainPathsGetOnlyTheQuotes) {
  EXPECT_EQ(quotePath("/tmp/kiln-Ab12Cd/kiln.mk"), "'/tmp/kiln-Ab12Cd/kiln.mk'");
  EXPECT_EQ(quotePath("/a b/$x"), "'/a b/$x'");
  // An apostrophe cannot stand inside single quotes, so the quotes are closed, an escaped
  // apostrophe follows, and they open again.
  EXPECT_EQ(quotePath("it's"), "'it'\\''s'");
}

TEST(QuotePath, TheShellHandsOnExactlyThePath) {
  TempDir dir;
  for (const auto& c : kHostilePaths) {
    SCOPED_TRACE(c.label);
    // The shell runs in dir, which is where touch would put its file. printf %s adds no newline,
    // so the output has to equal the path byte for byte.
    const RunResult r = runProgram("/bin/sh", {"-c", "printf %s " + quotePath(c.path)}, {}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.path);
    EXPECT_FALSE(pathExists(dir / "pwned")) << "the shell ran part of the path";
  }
}

// INT32_MIN is the edge case: its positive value does not fit in 32 bits, so negating it first
// would overflow.
TEST(FormatDecimal, PlainDecimalText) {
  const struct {
    std::int32_t n;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {12, "12"}, {-3, "-3"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatDecimal(c.n), c.text);
  }
}

// A count of 0 in the settings stands for no option. The variable is then read as a leading
// number: " 7a" gives 7, "1e99999999999" stops at the e and gives 1, and text without digits gives
// 0, not the default of 1. Negative counts pass through.
TEST(ResolveJobCount, OptionThenEnvironmentThenOne) {
  const struct {
    const char* label;
    std::int32_t jobs;
    const char* env;  // null: unset
    std::int32_t expected;
  } cases[] = {
      {"nothing", 0, nullptr, 1},
      {"env 12", 0, "12", 12},
      {"env blank 7 letter", 0, " 7a", 7},
      {"env empty", 0, "", 0},
      {"env letters", 0, "abc", 0},
      {"env negative", 0, "-3", -3},
      {"env huge", 0, "1e99999999999", 1},
      {"option wins", 5, "12", 5},
      {"negative option", -2, "12", -2},
      {"option at the bound", 65535, nullptr, 65535},
      {"env at the bound", 0, "65535", 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    settings() = Settings{};
    settings().jobs = c.jobs;
    if (c.env != nullptr) {
      setenv(kJobsEnvVar, c.env, 1);
    } else {
      unsetenv(kJobsEnvVar);
    }
    EXPECT_EQ(resolveJobCount(), c.expected);
  }
  unsetenv(kJobsEnvVar);
}

// make hangs for good from about 70,000 jobs up: such a count never reaches it.
TEST(ResolveJobCount, CountAboveTheBoundIsRefused) {
  // 65536 is the first count refused, one above the 65535 that the test before accepts.
  const struct {
    const char* label;
    std::int32_t jobs;
    const char* env;  // null: unset
    const char* source;
  } cases[] = {
      {"option", 65536, nullptr, "--jobs"},
      {"largest option", INT32_MAX, nullptr, "--jobs"},
      {"env", 0, "65536", "KILN_JOBS"},
      {"env beyond 32 bits", 0, "99999999999", "KILN_JOBS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    settings() = Settings{};
    settings().jobs = c.jobs;
    if (c.env != nullptr) {
      setenv(kJobsEnvVar, c.env, 1);
    } else {
      unsetenv(kJobsEnvVar);
    }
    EXPECT_EXIT(resolveJobCount(), testing::ExitedWithCode(1),
                std::string("^kiln: the job count from ") + c.source + " is above 65535, more than make can run\n$");
  }
  unsetenv(kJobsEnvVar);
}

TEST(BuildCommand, HasTheFixedFormAndQuotesWhatTheShellWouldRead) {
  settings() = Settings{};
  settings().makeName = "/usr/bin/gmake";
  const std::string plain = beginBuildCommand(4);
  EXPECT_EQ(plain, "/usr/bin/gmake -r -j4 -Oline ");
  EXPECT_EQ(finishBuildCommand(plain, "/w/kiln.mk"), "/usr/bin/gmake -r -j4 -Oline KILN_MK='/w/kiln.mk'");

  settings().quiet = true;
  const std::string quiet = beginBuildCommand(4);
  // Only the added length and the unchanged start are checked, not the wording of what quiet
  // appends.
  EXPECT_EQ(quiet.size(), plain.size() + 8);
  EXPECT_EQ(quiet.substr(0, plain.size()), plain);

  settings().quiet = false;
  settings().makeName = "/opt/my tools/make";
  EXPECT_EQ(beginBuildCommand(-3), "'/opt/my tools/make' -r -j-3 -Oline ");

  // A first word X=... would be an assignment to the shell.
  settings().makeName = "/opt/a=b/make";
  EXPECT_EQ(beginBuildCommand(1), "'/opt/a=b/make' -r -j1 -Oline ");
}

TEST(BuildCommand, TheConfigPathIsReadLiterallyByMakeAndANewlineIsRefused) {
  // The dollar is doubled for make and the apostrophe split for the shell. The shell removes its
  // quoting first, then make reads $$ as a single dollar.
  EXPECT_EQ(finishBuildCommand("make ", "/w/$(shell x)/it's/kiln.mk"),
            "make KILN_MK='/w/$$(shell x)/it'\\''s/kiln.mk'");
  EXPECT_EXIT(finishBuildCommand("make ", "/w/a\nb/kiln.mk"), testing::ExitedWithCode(1),
              "^kiln: make cannot read a path with a newline in it: /w/a\nb/kiln.mk\n$");
}

}  // namespace

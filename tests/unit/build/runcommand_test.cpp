#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "build/pipeline.h"
#include "support/fixture.h"
#include "support/tempdir.h"

using namespace testing_support;

namespace {

TEST(CommandSucceeded, DecodesSystemStatuses) {
  EXPECT_TRUE(commandSucceeded(std::system("exit 0")));
  EXPECT_FALSE(commandSucceeded(std::system("exit 1")));
  EXPECT_FALSE(commandSucceeded(std::system("exit 7")));
  EXPECT_FALSE(commandSucceeded(std::system("kill -TERM $$")));
  EXPECT_FALSE(commandSucceeded(-1));
}

// The shell, and so make and every compiler it starts, gets the signal mask
// kiln had before the build, not the one kiln blocks its own signals with
// while it waits: else Ctrl-C would not reach them.
TEST(RunBuildCommand, ShellStartsWithTheMaskKilnHadBefore) {
  const TempDir dir;
  const std::string record = dir / "mask";
  expectSucceeds([&] {
    sigset_t before;
    sigemptyset(&before);
    sigaddset(&before, SIGUSR1);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    runBuildCommand("grep '^SigBlk:' /proc/self/status > '" + record + "'", "cat");
  });
  // SIGUSR1 (10) alone: bit 9.
  EXPECT_EQ(readFile(record), "SigBlk:\t0000000000000200\n");
}

}  // namespace

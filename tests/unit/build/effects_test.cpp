#include "build/effects.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli/settings.h"
#include "fs/workdir.h"
#include "support/fixture.h"
#include "support/tempdir.h"
#include "unit/hooks.h"

using namespace testing_support;

namespace {

// True when the directory at the path is locked by anyone, this process
// included (a lock belongs to the open file, not to the process).
bool isLocked(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    flock(fd, LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

// A named work directory stays locked until it is gone: a second kiln must
// not start on a half-removed tree.
class RealBuildEffectsTest : public KilnTest {};

TEST_F(RealBuildEffectsTest, WorkDirectoryStaysLockedWhileItIsRemoved) {
  const TempDir dir;
  settings().workRoot = dir / "w";
  settings().workRootGiven = true;
  const std::string work = makeWorkDirectory("cat");
  writeFile(work + "/kiln.mk", "made by the build");
  const int held = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  bool lockedDuringRemoval = false;
  hooks::afterReaddir([&](DIR*, const dirent*) {
    lockedDuringRemoval = isLocked(held);
    return true;
  });
  RealBuildEffects().removeWorkDirectory(work);
  EXPECT_TRUE(lockedDuringRemoval);
  EXPECT_FALSE(pathExists(work));
  EXPECT_FALSE(isLocked(held)) << "the lock is given up once the directory is gone";
  close(held);
}

}  // namespace

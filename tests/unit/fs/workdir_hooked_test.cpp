// Other runs remove and remake the named work directory between kiln's open
// of it and its lock: the hooks act just before the lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cli/settings.h"
#include "fs/workdir.h"
#include "support/fixture.h"
#include "support/tempdir.h"
#include "unit/hooks.h"

using testing_support::expectFatal;
using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

class WorkDirLockRaceTest : public hooks::HookedTest {
 protected:
  void SetUp() override {
    HookedTest::SetUp();
    root_ = dir_ / "w";
    named_ = root_ + "/cat";
    makeDirectories(named_);
    ASSERT_EQ(chmod(named_.c_str(), 0700), 0);
    writeFile(named_ + "/kiln.mk", "left by an earlier run");
    settings().workRoot = root_;
    settings().workRootGiven = true;
  }
  void TearDown() override {
    releaseWorkDirectory();
    HookedTest::TearDown();
  }
  // Another run removes the directory kiln has open and makes a fresh one
  // under its name.
  void remakeNamed() const {
    testing_support::removeAll(named_);
    makeDirectories(named_);
    chmod(named_.c_str(), 0700);
  }

  TempDir dir_;
  std::string root_;
  std::string named_;
};

TEST_F(WorkDirLockRaceTest, DirectoryRemadeBeforeTheLockIsLookedAtAgainAndLocked) {
  hooks::beforeFlock([&](int) {
    remakeNamed();
    return true;
  });
  EXPECT_EQ(makeWorkDirectory("cat"), named_);
  // The fresh directory is the one locked, not the removed one.
  EXPECT_FALSE(pathExists(named_ + "/kiln.mk"));
  const int fd = open(named_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  close(fd);
}

// A directory remade before every lock never settles: kiln gives up with the
// "in use" report instead of trying for ever.
TEST_F(WorkDirLockRaceTest, DirectoryRemadeEveryTimeCountsAsInUse) {
  expectFatal(
      [&] {
        hooks::beforeFlock([&](int) {
          remakeNamed();
          return false;
        });
        makeWorkDirectory("cat");
      },
      "kiln: the work directory " + named_ + " is in use by another kiln\n");
  EXPECT_TRUE(pathExists(named_));
}

}  // namespace

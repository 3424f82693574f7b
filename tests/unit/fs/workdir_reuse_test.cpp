#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "cli/settings.h"
#include "fs/workdir.h"
#include "support/fixture.h"
#include "support/tempdir.h"
#include "unit/hooks.h"

using testing_support::expectFatal;
using testing_support::expectSucceeds;
using testing_support::kNobody;
using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// A work root given on the command line, holding the named directory "cat"
// with a file left by an earlier run.
class WorkDirReuseTest : public testing_support::KilnTest {
 protected:
  void SetUp() override {
    KilnTest::SetUp();
    root_ = dir_ / "w";
    named_ = root_ + "/cat";
    makeDirectories(named_);
    writeFile(named_ + "/kiln.mk", "left by an earlier run");
    settings().workRoot = root_;
    settings().workRootGiven = true;
  }
  void TearDown() override {
    releaseWorkDirectory();
    KilnTest::TearDown();
  }
  std::string refusal(const std::string& path, const std::string& reason) const {
    return "kiln: will not work in " + path + ": " + reason + "\n";
  }

  TempDir dir_;
  std::string root_;
  std::string named_;
};

TEST_F(WorkDirReuseTest, RefusesADirectoryOthersCouldHavePreparedAndWritesNothing) {
  makeDirectories(dir_ / "elsewhere");
  struct Row {
    const char* label;
    std::function<void()> prepare;
    std::string path;
    std::string reason;
  };
  const Row rows[] = {
      {"named directory is a link",
       [&] {
         ASSERT_EQ(rename(named_.c_str(), (dir_ / "moved").c_str()), 0);
         ASSERT_EQ(symlink((dir_ / "moved").c_str(), named_.c_str()), 0);
       },
       named_, "it is a symbolic link"},
      {"named directory of another user", [&] { ASSERT_EQ(chown(named_.c_str(), kNobody, kNobody), 0); }, named_,
       "it belongs to another user"},
      {"named directory writable by its group", [&] { ASSERT_EQ(chmod(named_.c_str(), 0775), 0); }, named_,
       "its group or others may write to it"},
      {"named directory writable by others", [&] { ASSERT_EQ(chmod(named_.c_str(), 0757), 0); }, named_,
       "its group or others may write to it"},
      {"work root of another user", [&] { ASSERT_EQ(chown(root_.c_str(), kNobody, kNobody), 0); }, root_,
       "it belongs to another user"},
      {"work root that anyone may write to", [&] { ASSERT_EQ(chmod(root_.c_str(), 0777), 0); }, root_,
       "others may write to it and it is not sticky"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    testing_support::removeAll(root_);
    testing_support::removeAll(dir_ / "moved");
    makeDirectories(named_);
    writeFile(named_ + "/kiln.mk", "left by an earlier run");
    row.prepare();
    const std::vector<std::string> before = testing_support::entries(named_);
    expectFatal([] { makeWorkDirectory("cat"); }, refusal(row.path, row.reason));
    EXPECT_EQ(testing_support::entries(named_), before);
    EXPECT_EQ(readFile(named_ + "/kiln.mk"), "left by an earlier run");
  }
}

TEST_F(WorkDirReuseTest, AcceptsTheUsersOwnDirectoryInAStickyRootOfRoot) {
  ASSERT_EQ(chmod(root_.c_str(), 01777), 0);
  EXPECT_EQ(makeWorkDirectory("cat"), named_);
  EXPECT_EQ(readFile(named_ + "/kiln.mk"), "left by an earlier run");
  // A second call of the same process finds its own lock.
  EXPECT_EQ(makeWorkDirectory("cat"), named_);
}

TEST_F(WorkDirReuseTest, ADirectoryLockedByAnotherProcessIsInUse) {
  // The lock of this open is another process's to the child that checks.
  const int fd = open(named_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  expectFatal([] { makeWorkDirectory("cat"); }, "kiln: the work directory " + named_ + " is in use by another kiln\n");
  EXPECT_EQ(readFile(named_ + "/kiln.mk"), "left by an earlier run");
  close(fd);
  expectSucceeds([] { makeWorkDirectory("cat"); });
}

// Other runs remove and remake the named work directory between kiln's open
// of it and its lock: the hooks act just before the lock.
class WorkDirLockRaceTest : public WorkDirReuseTest {
 protected:
  // Another run removes the directory kiln has open and makes a fresh one
  // under its name.
  void remakeNamed() const {
    testing_support::removeAll(named_);
    makeDirectories(named_);
  }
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

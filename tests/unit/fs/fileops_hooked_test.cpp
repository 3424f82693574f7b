#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "fs/fileops.h"
#include "support/fixture.h"
#include "support/tempdir.h"
#include "unit/hooks.h"

using hooks::HookedTest;
using testing_support::expectFatal;
using testing_support::expectSucceeds;
using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// A directory of the tree is swapped for a link to an outside directory
// with the same names in it, at the moment a given walk is weakest.
class RemoveTreeSwapTest : public HookedTest {
 protected:
  void SetUp() override {
    HookedTest::SetUp();
    makeDirectories(dir_ / "top/sub/deeper");
    writeFile(dir_ / "top/sub/f1", "inside");
    writeFile(dir_ / "top/sub/f2", "inside");
    writeFile(dir_ / "top/sub/deeper/g", "inside");
    writeFile(dir_ / "top/other", "inside");
    // Outside the tree, under the same names.
    makeDirectories(outside_ / "deeper");
    writeFile(outside_ / "f1", "outside");
    writeFile(outside_ / "f2", "outside");
    writeFile(outside_ / "deeper/g", "outside");
    makeDirectories(dir_ / "parked");
  }

  // Moves `path` out of the tree and puts a link to the outside directory
  // in its place.
  void swapForLink(const std::string& path, const std::string& parkedAs) const {
    if (rename(path.c_str(), (dir_ / "parked/" + parkedAs).c_str()) != 0 ||
        symlink(outside_.path().c_str(), path.c_str()) != 0) {
      std::abort();
    }
  }

  static bool isDirectory(DIR* stream, const std::string& path) {
    struct stat opened;
    struct stat named;
    return fstat(dirfd(stream), &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
           opened.st_dev == named.st_dev;
  }

  void expectOutsideUntouched() const {
    EXPECT_EQ(readFile(outside_ / "f1"), "outside");
    EXPECT_EQ(readFile(outside_ / "f2"), "outside");
    EXPECT_EQ(readFile(outside_ / "deeper/g"), "outside");
  }

  TempDir dir_;
  TempDir outside_;
};

// Between readdir's "directory" and the open: a walk that trusts the entry
// type and opens whatever is there follows the link.
TEST_F(RemoveTreeSwapTest, EntrySwappedAfterTheWalkReadItAsADirectoryIsOnlyUnlinked) {
  const std::string top = dir_ / "top";
  expectSucceeds([&] {
    hooks::afterReaddir([&](DIR* stream, const dirent* entry) {
      if (std::strcmp(entry->d_name, "sub") != 0 || !isDirectory(stream, top)) return false;
      swapForLink(top + "/sub", "sub");
      return true;
    });
    removeTree(top);
  });
  EXPECT_FALSE(pathExists(top));
  expectOutsideUntouched();
  // It left the tree before the walk got to it.
  EXPECT_EQ(readFile(dir_ / "parked/sub/deeper/g"), "inside");
}

// While the walk reads the directory: a walk that removes the entries by
// their path names deletes the outside files of the same names, and one that
// removes through its descriptor empties the directory at its new place.
TEST_F(RemoveTreeSwapTest, DirectorySwappedWhileTheWalkIsInsideItHasNothingRemovedInIt) {
  const std::string top = dir_ / "top";
  const std::string sub = top + "/sub";
  expectFatal(
      [&] {
        hooks::afterReaddir([&](DIR* stream, const dirent*) {
          if (!isDirectory(stream, sub)) return false;
          swapForLink(sub, "sub");
          return true;
        });
        removeTree(top);
      },
      "kiln: cannot remove " + sub + ": it was moved away during the removal\n");
  expectOutsideUntouched();
  EXPECT_EQ(readFile(dir_ / "parked/sub/f1"), "inside");
  EXPECT_EQ(readFile(dir_ / "parked/sub/f2"), "inside");
  EXPECT_EQ(readFile(dir_ / "parked/sub/deeper/g"), "inside");
}

// The directory being emptied is moved out of the tree just before its
// k-th removal: that one removal was under way, and nothing after it is
// removed in the directory. A small directory is looked at before each
// removal, a large one is watched; both hold.
TEST_F(HookedTest, DirectoryMovedAwayAtAChosenRemovalHasNothingMoreRemovedInIt) {
  const struct {
    int files;
    int step;
  } rows[] = {{5, 1}, {5, 3}, {5, 5}, {40, 1}, {40, 20}, {40, 40}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.files) + " files, moved before removal " + std::to_string(row.step));
    const TempDir dir;
    makeDirectories(dir / "top/obj");
    for (int i = 0; i < row.files; ++i) writeFile(dir / "top/obj/" + std::to_string(i) + ".o", "object");
    writeFile(dir / "top/kiln.mk", "config");
    expectFatal(
        [&] {
          int removals = 0;
          hooks::beforeUnlinkat([&](int, const char* name, int) {
            if (std::strstr(name, ".o") == nullptr || ++removals < row.step) return false;
            if (rename((dir / "top/obj").c_str(), (dir / "parked").c_str()) != 0) std::abort();
            return true;
          });
          removeTree(dir / "top");
        },
        "kiln: cannot remove " + dir / "top/obj" + ": it was moved away during the removal\n");
    EXPECT_EQ(testing_support::entries(dir / "parked").size(), static_cast<std::size_t>(row.files - row.step));
  }
}

// The top replaced by another directory during its last removal: the other
// directory is not removed.
TEST_F(HookedTest, TopReplacedDuringTheWalkIsNotRemoved) {
  const TempDir dir;
  makeDirectories(dir / "top");
  writeFile(dir / "top/file", "x");
  expectFatal(
      [&] {
        hooks::beforeUnlinkat([&](int, const char* name, int) {
          if (std::strcmp(name, "file") != 0) return false;
          if (rename((dir / "top").c_str(), (dir / "parked").c_str()) != 0 || mkdir((dir / "top").c_str(), 0755) != 0) {
            std::abort();
          }
          return true;
        });
        removeTree(dir / "top");
      },
      "kiln: cannot remove " + dir / "top" + ": it was moved away during the removal\n");
  EXPECT_TRUE(pathExists(dir / "top"));
  EXPECT_TRUE(pathExists(dir / "parked"));
}

// The top is opened without following a link and without a status call
// before it, so a link that stands there is removed as a link.
TEST_F(RemoveTreeSwapTest, TopSwappedForALinkIsOnlyUnlinked) {
  const std::string sub = dir_ / "top/sub";
  swapForLink(sub, "sub");
  expectSucceeds([&] { removeTree(sub); });
  EXPECT_FALSE(pathExists(sub));
  expectOutsideUntouched();
  EXPECT_EQ(readFile(dir_ / "parked/sub/deeper/g"), "inside");
  EXPECT_EQ(readFile(dir_ / "top/other"), "inside");
}

TEST_F(HookedTest, EnsureDirectoryCreatesOnlyWhatIsMissing) {
  const TempDir dir;
  makeDirectories(dir / "existing");
  struct Row {
    const char* label;
    std::function<void()> call;
    int creations;
  };
  const Row rows[] = {
      {"ensure an existing directory", [&] { ensureDirectory(dir / "existing"); }, 0},
      {"create an existing directory", [&] { createDirectory(dir / "existing"); }, 1},
      {"ensure a missing directory", [&] { ensureDirectory(dir / "missing"); }, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    hooks::countMkdir();
    row.call();
    EXPECT_EQ(hooks::mkdirCount(), row.creations);
  }
  EXPECT_TRUE(pathExists(dir / "missing"));
}

}  // namespace

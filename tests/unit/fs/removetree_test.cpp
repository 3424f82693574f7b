// removeTree: files, links and trees; the moments where a directory is
// swapped or moved while the walk runs (the hooks widen each window); and
// depths beyond the descriptor limit and PATH_MAX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fs/fileops.h"
#include "support/fixture.h"
#include "support/tempdir.h"
#include "unit/hooks.h"

using testing_support::expectFatal;
using testing_support::expectSucceeds;
using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::readFile;
using testing_support::statusOf;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

class RemoveTreeTest : public testing_support::KilnTest {
 protected:
  void SetUp() override {
    KilnTest::SetUp();
    // Outside the tree, with the same names as inside it, so that a walk
    // that strays shows in what is missing afterwards.
    makeDirectories(outside_ / "dir/sub");
    writeFile(outside_ / "dir/file", "outside file");
    writeFile(outside_ / "dir/sub/deep", "outside deep");
    writeFile(outside_ / "file", "outside");
  }

  void expectOutsideUntouched() {
    EXPECT_EQ(readFile(outside_ / "dir/file"), "outside file");
    EXPECT_EQ(readFile(outside_ / "dir/sub/deep"), "outside deep");
    EXPECT_EQ(readFile(outside_ / "file"), "outside");
  }

  TempDir dir_;
  TempDir outside_;
};

TEST_F(RemoveTreeTest, RegularFileGoesAlone) {
  writeFile(dir_ / "file", "x");
  writeFile(dir_ / "sibling", "y");
  removeTree(dir_ / "file");
  EXPECT_FALSE(pathExists(dir_ / "file"));
  EXPECT_EQ(readFile(dir_ / "sibling"), "y");
}

TEST_F(RemoveTreeTest, EmptyDirectoryGoes) {
  makeDirectories(dir_ / "empty");
  removeTree(dir_ / "empty");
  EXPECT_FALSE(pathExists(dir_ / "empty"));
  EXPECT_TRUE(pathExists(dir_.path()));
}

TEST_F(RemoveTreeTest, DeepTreeGoesWhole) {
  std::string level = dir_ / "top";
  for (int depth = 0; depth < 40; ++depth) {
    makeDirectories(level + "/empty");
    writeFile(level + "/file", "x", depth % 2 == 0 ? 0644 : 0000);
    level += "/d";
  }
  makeDirectories(level);
  // A level without write permission is no obstacle for root.
  ASSERT_EQ(chmod((dir_ / "top/d/d").c_str(), 0500), 0);
  removeTree(dir_ / "top");
  EXPECT_FALSE(pathExists(dir_ / "top"));
}

TEST_F(RemoveTreeTest, LinksInsideAreRemovedAsLinksAndTheirTargetsStay) {
  makeDirectories(dir_ / "top/a/b");
  writeFile(dir_ / "top/a/b/file", "inside");
  ASSERT_EQ(symlink((outside_ / "dir").c_str(), (dir_ / "top/dir").c_str()), 0);
  ASSERT_EQ(symlink((outside_ / "file").c_str(), (dir_ / "top/a/file").c_str()), 0);
  ASSERT_EQ(symlink((outside_ / "dir/sub").c_str(), (dir_ / "top/a/b/sub").c_str()), 0);
  // Relative links and a link to the tree's own parent.
  ASSERT_EQ(symlink("../../..", (dir_ / "top/a/up").c_str()), 0);
  ASSERT_EQ(symlink((outside_ / "dir").c_str(), (dir_ / "top/a/b/dir-link").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent/kiln/target", (dir_ / "top/a/dangling").c_str()), 0);
  writeFile(dir_ / "beside", "beside");

  expectSucceeds([&] { removeTree(dir_ / "top"); });

  EXPECT_FALSE(pathExists(dir_ / "top"));
  EXPECT_EQ(readFile(dir_ / "beside"), "beside");
  expectOutsideUntouched();
}

TEST_F(RemoveTreeTest, DirectoryReplacedByALinkBeforeTheCallIsOnlyUnlinked) {
  // The tree once held top/dir/{file,sub/deep}; top/dir is now a link to a
  // directory elsewhere with the same content.
  makeDirectories(dir_ / "top");
  writeFile(dir_ / "top/file", "inside");
  ASSERT_EQ(symlink((outside_ / "dir").c_str(), (dir_ / "top/dir").c_str()), 0);
  expectSucceeds([&] { removeTree(dir_ / "top"); });
  EXPECT_FALSE(pathExists(dir_ / "top"));
  expectOutsideUntouched();
}

TEST_F(RemoveTreeTest, LinkGivenAsTheTopPathGoesAlone) {
  ASSERT_EQ(symlink((outside_ / "dir").c_str(), (dir_ / "to-dir").c_str()), 0);
  ASSERT_EQ(symlink((outside_ / "file").c_str(), (dir_ / "to-file").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir_ / "dangling").c_str()), 0);
  for (const char* name : {"to-dir", "to-file", "dangling"}) {
    SCOPED_TRACE(name);
    expectSucceeds([&] { removeTree(dir_ / name); });
    EXPECT_FALSE(pathExists(dir_ / name));
  }
  expectOutsideUntouched();
  EXPECT_TRUE(pathExists(outside_ / "dir"));
}

TEST_F(RemoveTreeTest, PathThatCannotBeOpenedIsReported) {
  writeFile(dir_ / "file", "x");
  struct Row {
    const char* label;
    std::string path;
    std::string message;
  };
  const Row rows[] = {
      {"missing path", dir_ / "missing",
       "kiln: cannot open directory " + dir_ / "missing" + ": No such file or directory\n"},
      {"missing parent", dir_ / "missing/child",
       "kiln: cannot open directory " + dir_ / "missing/child" + ": No such file or directory\n"},
      // Not a directory, so removed as a file, which fails the same way.
      {"path through a file", dir_ / "file/x", "kiln: cannot remove " + dir_ / "file/x" + ": Not a directory\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    expectFatal([&] { removeTree(row.path); }, row.message);
  }
  EXPECT_EQ(readFile(dir_ / "file"), "x");
}

TEST_F(RemoveTreeTest, EntryThatCannotBeRemovedStopsTheWalkWithTheRemovalMessage) {
  const std::string mountPoint = dir_ / "ro";
  const testing_support::SmallTmpfs tmpfs(mountPoint);
  ASSERT_TRUE(tmpfs.mounted());
  makeDirectories(mountPoint + "/top/sub");
  writeFile(mountPoint + "/top/sub/file", "x");
  ASSERT_TRUE(tmpfs.makeReadOnly());
  expectFatal([&] { removeTree(mountPoint + "/top"); },
              "kiln: cannot remove " + mountPoint + "/top/sub/file: Read-only file system\n");
  EXPECT_EQ(readFile(mountPoint + "/top/sub/file"), "x");
}

// A directory of the tree is swapped for a link to an outside directory
// with the same names in it, at the moment a given walk is weakest.
class RemoveTreeSwapTest : public RemoveTreeTest {
 protected:
  void SetUp() override {
    RemoveTreeTest::SetUp();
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

  void expectOutsideUntouched() {
    RemoveTreeTest::expectOutsideUntouched();
    EXPECT_EQ(readFile(outside_ / "f1"), "outside");
    EXPECT_EQ(readFile(outside_ / "f2"), "outside");
    EXPECT_EQ(readFile(outside_ / "deeper/g"), "outside");
  }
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

// The directory being emptied, the top or one below it, is moved out of
// the tree just before its k-th removal: that one removal was under way,
// and nothing after it is removed in the directory. A small directory is
// looked at before each removal, a large one is watched (the top by itself,
// another through its parent); all hold.
TEST_F(RemoveTreeTest, DirectoryMovedAwayAtAChosenRemovalHasNothingMoreRemovedInIt) {
  const struct {
    const char* moved;
    int files;
    int step;
  } rows[] = {{"top/obj", 5, 1},   {"top/obj", 5, 3}, {"top/obj", 5, 5}, {"top/obj", 40, 1}, {"top/obj", 40, 20},
              {"top/obj", 40, 40}, {"top", 5, 3},     {"top", 40, 1},    {"top", 40, 20}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.moved) + ", " + std::to_string(row.files) + " files, moved before removal " +
                 std::to_string(row.step));
    const TempDir dir;
    const std::string moved = dir / row.moved;
    makeDirectories(moved);
    for (int i = 0; i < row.files; ++i) writeFile(moved + "/" + std::to_string(i) + ".o", "object");
    writeFile(dir / "top/kiln.mk", "config");
    expectFatal(
        [&] {
          int removals = 0;
          hooks::beforeUnlinkat([&](int, const char* name, int) {
            if (std::strstr(name, ".o") == nullptr || ++removals < row.step) return false;
            if (rename(moved.c_str(), (dir / "parked").c_str()) != 0) std::abort();
            return true;
          });
          removeTree(dir / "top");
        },
        "kiln: cannot remove " + moved + ": it was moved away during the removal\n");
    int objectsLeft = 0;
    for (const std::string& name : testing_support::entries(dir / "parked"))
      objectsLeft += name.find(".o") != name.npos;
    EXPECT_EQ(objectsLeft, row.files - row.step);
  }
}

// A watch that tells a parent's renames sees those of every entry: the
// renames of entries that are not on the walk's way do not stop it.
TEST_F(RemoveTreeTest, RenamesBesideALargeDirectoryDoNotStopTheWalk) {
  const std::string top = dir_ / "top";
  makeDirectories(top + "/obj");
  for (int i = 0; i < 40; ++i) writeFile(top + "/obj/" + std::to_string(i) + ".o", "object");
  expectSucceeds([&] {
    int removals = 0;
    hooks::beforeUnlinkat([&](int, const char* name, int) {
      if (std::strstr(name, ".o") == nullptr || ++removals != 20) return false;
      // A directory of the tree's parent and one of the tree itself come and go.
      if (mkdir((dir_ / "x").c_str(), 0755) != 0 || rename((dir_ / "x").c_str(), (dir_ / "y").c_str()) != 0 ||
          rmdir((dir_ / "y").c_str()) != 0 || mkdir((top + "/x").c_str(), 0755) != 0 ||
          rename((top + "/x").c_str(), (top + "/y").c_str()) != 0 || rmdir((top + "/y").c_str()) != 0) {
        std::abort();
      }
      return true;
    });
    removeTree(top);
  });
  EXPECT_FALSE(pathExists(top));
}

// The top replaced by another directory during its last removal: the other
// directory is not removed.
TEST_F(RemoveTreeTest, TopReplacedDuringTheWalkIsNotRemoved) {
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

// Depths beyond the descriptor limit and PATH_MAX: few descriptors, memory
// in proportion to the depth, and the walk still never leaves the tree when
// a directory is moved away under it.
constexpr char kLevelName[] = "level-of-a-deep-tree";

// Makes `depth` nested directories below `top`, each with a file, and every
// `linkEvery` levels a link to `outside`; built through descriptors, since
// the paths soon pass PATH_MAX.
void makeChain(const std::string& top, int depth, const std::string& outside = "", int linkEvery = 0) {
  makeDirectories(top);
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < depth && fd >= 0; ++level) {
    const int file = openat(fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0 || mkdirat(fd, kLevelName, 0755) != 0) throw std::runtime_error("cannot build the chain");
    close(file);
    if (linkEvery > 0 && level % linkEvery == 0 && symlinkat(outside.c_str(), fd, "outside") != 0) {
      throw std::runtime_error("cannot link");
    }
    const int next = openat(fd, kLevelName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  if (fd < 0) throw std::runtime_error("cannot build the chain");
  close(fd);
}

// A figure of this process from /proc/self/status, in KiB.
long statusFigure(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
  }
  return -1;
}

class RemoveTreeDepthTest : public RemoveTreeTest {};

TEST_F(RemoveTreeDepthTest, ChainDeeperThanTheDescriptorLimitAndPathMaxGoesWhole) {
  const std::string top = dir_ / "top";
  constexpr int kDepth = 5000;
  makeChain(top, kDepth, outside_.path(), 97);
  static_assert(kDepth * sizeof kLevelName > 8 * 4096, "paths far beyond PATH_MAX");
  expectSucceeds([&] {
    const rlimit few{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &few) != 0) std::abort();
    removeTree(top);
  });
  EXPECT_FALSE(pathExists(top));
  expectOutsideUntouched();
}

// 20,000 levels: a walk that keeps a path per level needs hundreds of
// megabytes; a small record per level needs a few.
TEST_F(RemoveTreeDepthTest, MemoryGrowsInProportionToTheDepth) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine; the figure would be its own";
#endif
  const std::string top = dir_ / "top";
  makeChain(top, 20000);
  EXPECT_EXIT(
      {
        const long before = statusFigure("VmRSS");
        removeTree(top);
        const long growth = statusFigure("VmHWM") - before;
        std::fprintf(stderr, "peak growth %ld KiB\n", growth);
        std::exit(before > 0 && growth < 16 * 1024 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "peak growth");
  EXPECT_FALSE(pathExists(top));
}

// The walk is deep inside when a directory far above it is moved out of the
// tree. The walk goes on in the moved part, which is the tree's own, but
// when it comes back up through ".." it finds the new parent, not the
// directory it came from, and stops there instead of removing in it.
TEST_F(RemoveTreeDepthTest, DirectoryMovedAwayAboveTheWalkStopsItAtTheMove) {
  const std::string top = dir_ / "top";
  makeChain(top, 12);
  std::string moved = top;
  for (int level = 0; level < 3; ++level) moved += std::string("/") + kLevelName;
  std::string deep = moved;
  for (int level = 3; level < 10; ++level) deep += std::string("/") + kLevelName;
  makeDirectories(dir_ / "parked");
  writeFile(dir_ / "parked/keep", "parked");
  const ino_t deepInode = statusOf(deep).st_ino;
  const std::string parkedAs = dir_ / "parked/" + kLevelName;

  expectFatal(
      [&] {
        hooks::afterReaddir([&](DIR* stream, const dirent*) {
          struct stat opened;
          if (fstat(dirfd(stream), &opened) != 0 || opened.st_ino != deepInode) return false;
          if (rename(moved.c_str(), parkedAs.c_str()) != 0) std::abort();
          return true;
        });
        removeTree(top);
      },
      "kiln: cannot remove " + moved + ": it was moved away during the removal\n");
  // Emptied where it is now, and nothing else of its new place touched.
  EXPECT_TRUE(pathExists(parkedAs));
  EXPECT_FALSE(pathExists(parkedAs + "/file"));
  EXPECT_FALSE(pathExists(parkedAs + "/" + kLevelName));
  EXPECT_EQ(readFile(dir_ / "parked/keep"), "parked");
  // Above the move, the walk has not come back yet.
  EXPECT_TRUE(pathExists(top + "/" + kLevelName + "/" + kLevelName));
}

}  // namespace

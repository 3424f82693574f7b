// removeTree at depths beyond the descriptor limit and PATH_MAX: few
// descriptors, memory in proportion to the depth, and the walk still never
// leaves the tree when a directory is moved away under it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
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
using testing_support::statusOf;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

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

class RemoveTreeDepthTest : public HookedTest {
 protected:
  void SetUp() override {
    HookedTest::SetUp();
    writeFile(outside_ / "file", "outside");
    makeDirectories(outside_ / "dir");
    writeFile(outside_ / "dir/file", "outside");
  }

  void expectOutsideUntouched() const {
    EXPECT_EQ(readFile(outside_ / "file"), "outside");
    EXPECT_EQ(readFile(outside_ / "dir/file"), "outside");
  }

  TempDir dir_;
  TempDir outside_;
};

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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fs/fileops.h"
#include "support/fixture.h"
#include "support/tempdir.h"

using testing_support::expectFatal;
using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::permissionsOf;
using testing_support::readFile;
using testing_support::statusOf;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

constexpr std::size_t kBlock = kCopyBlockSize;

// /dev/shm is a tmpfs and /tmp lies on the disk.
class MoveFileTest : public testing_support::KilnTest {
 protected:
  void SetUp() override {
    KilnTest::SetUp();
    ASSERT_NE(statusOf(disk_.path()).st_dev, statusOf(shm_.path()).st_dev) << "no second file system";
  }
  const TempDir& side(bool onShm) const { return onShm ? shm_ : disk_; }

  TempDir disk_{"/tmp"};
  TempDir shm_{"/dev/shm"};
};

TEST_F(MoveFileTest, WithinOneFileSystemRenames) {
  for (const bool onShm : {false, true}) {
    SCOPED_TRACE(onShm ? "tmpfs" : "disk");
    const TempDir& dir = side(onShm);
    writeFile(dir / "source", testing_support::pattern(3 * kBlock + 5), 0751);
    writeFile(dir / "replaced", "old destination");
    const ino_t inode = statusOf(dir / "source").st_ino;
    moveFile(dir / "source", dir / "destination");
    moveFile(dir / "destination", dir / "replaced");
    EXPECT_FALSE(pathExists(dir / "source"));
    EXPECT_FALSE(pathExists(dir / "destination"));
    EXPECT_EQ(statusOf(dir / "replaced").st_ino, inode);
    EXPECT_EQ(readFile(dir / "replaced"), testing_support::pattern(3 * kBlock + 5));
    EXPECT_EQ(permissionsOf(dir / "replaced"), 0751u);
  }
}

TEST_F(MoveFileTest, AcrossFileSystemsCopiesBytesAndPermissionBits) {
  struct Row {
    const char* label;
    std::size_t size;
    mode_t mode;
    bool fromShm;
  };
  const Row rows[] = {
      {"empty file", 0, 0644, true},
      {"one byte", 1, 0644, true},
      {"exactly one block", kBlock, 0644, true},
      {"exactly three blocks", 3 * kBlock, 0755, true},
      {"three blocks and one byte", 3 * kBlock + 1, 0755, false},
      {"one byte short of two blocks", 2 * kBlock - 1, 0600, true},
      {"several MiB", 5 * 1024 * 1024 + 77, 0755, true},
      {"several MiB the other way", 3 * 1024 * 1024 + 1, 0700, false},
      {"owner-only executable", 100, 0700, true},
      {"read-only source", 2 * kBlock, 0444, true},
      {"group bits", 10, 0750, false},
  };
  // The copy's bits come from the source, not from the creation mode.
  umask(077);
  int count = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string source = side(row.fromShm) / ("source-" + std::to_string(count));
    const std::string destination = side(!row.fromShm) / ("product-" + std::to_string(count++));
    writeFile(source, testing_support::pattern(row.size), row.mode);
    moveFile(source, destination);
    EXPECT_EQ(readFile(destination), testing_support::pattern(row.size));
    EXPECT_EQ(permissionsOf(destination), row.mode);
    // A copy does not remove its source.
    EXPECT_EQ(readFile(source), testing_support::pattern(row.size));
    EXPECT_EQ(permissionsOf(source), row.mode);
  }
}

TEST_F(MoveFileTest, CopyEmptiesALongerExistingDestination) {
  writeFile(shm_ / "source", "short");
  writeFile(disk_ / "destination", std::string(3 * kBlock, 'o'), 0600);
  moveFile(shm_ / "source", disk_ / "destination");
  EXPECT_EQ(readFile(disk_ / "destination"), "short");
  EXPECT_EQ(permissionsOf(disk_ / "destination"), 0644u);
}

// Read and write calls of this process so far.
struct CallCounts {
  long reads = -1;
  long writes = -1;
};

CallCounts callCounts() {
  CallCounts counts;
  char text[4096];
  const int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return counts;
  // One read, so that each look costs exactly one read call.
  const ssize_t size = read(fd, text, sizeof text - 1);
  close(fd);
  if (size <= 0) return counts;
  text[size] = '\0';
  const std::string content(text);
  const auto field = [&](const std::string& name) {
    const std::size_t at = content.find(name + ": ");
    return at == std::string::npos ? -1L : std::stol(content.substr(at + name.size() + 2));
  };
  counts.reads = field("syscr");
  counts.writes = field("syscw");
  return counts;
}

TEST_F(MoveFileTest, CopyMakesOneReadAndOneWritePerBlockThenOneEmptyRead) {
  const CallCounts idle0 = callCounts();
  const CallCounts idle1 = callCounts();
  ASSERT_GE(idle0.reads, 0) << "no per-process I/O counts";
  ASSERT_EQ(idle1.reads - idle0.reads, 1);
  ASSERT_EQ(idle1.writes - idle0.writes, 0);
  for (const std::size_t blocks : {0, 1, 4, 64}) {
    SCOPED_TRACE(std::to_string(blocks) + " blocks");
    const std::string source = shm_ / ("source-" + std::to_string(blocks));
    const std::string destination = disk_ / ("product-" + std::to_string(blocks));
    writeFile(source, testing_support::pattern(blocks * kBlock));
    const CallCounts before = callCounts();
    moveFile(source, destination);
    const CallCounts after = callCounts();
    EXPECT_EQ(after.reads - before.reads - 1, static_cast<long>(blocks) + 1);
    EXPECT_EQ(after.writes - before.writes, static_cast<long>(blocks));
    EXPECT_EQ(readFile(destination), testing_support::pattern(blocks * kBlock));
  }
}

TEST_F(MoveFileTest, MissingSourceIsAnOpenFailureNamingTheSourceAndItsMode) {
  for (const bool fromShm : {false, true}) {
    SCOPED_TRACE(fromShm ? "across file systems" : "within one file system");
    const std::string source = side(fromShm) / "missing";
    const std::string destination = disk_ / "product";
    expectFatal([&] { moveFile(source, destination); },
                "kiln: cannot open " + source + " (mode rb): No such file or directory\n");
    EXPECT_FALSE(pathExists(destination));
  }
}

TEST_F(MoveFileTest, DirectoryAsDestinationIsAnOpenFailureNamingTheDestinationAndItsMode) {
  makeDirectories(disk_ / "occupied");
  writeFile(disk_ / "occupied/inside", "inside");
  for (const bool fromShm : {false, true}) {
    SCOPED_TRACE(fromShm ? "across file systems" : "within one file system");
    const std::string source = side(fromShm) / "source";
    const std::string destination = disk_ / "occupied";
    writeFile(source, "product");
    expectFatal([&] { moveFile(source, destination); },
                "kiln: cannot open " + destination + " (mode wb): Is a directory\n");
    EXPECT_EQ(readFile(source), "product");
    EXPECT_EQ(readFile(disk_ / "occupied/inside"), "inside");
  }
}

TEST_F(MoveFileTest, CopyThatRunsOutOfSpaceLeavesNothingAtTheDestination) {
  const testing_support::SmallTmpfs full(disk_ / "full");
  ASSERT_TRUE(full.mounted());
  const std::string source = shm_ / "source";
  const std::string destination = disk_ / "full/product";
  writeFile(source, testing_support::pattern(1024 * 1024), 0755);
  expectFatal([&] { moveFile(source, destination); },
              "kiln: cannot write " + destination + ": No space left on device\n");
  EXPECT_FALSE(pathExists(destination));
  EXPECT_EQ(readFile(source), testing_support::pattern(1024 * 1024));
}

TEST_F(MoveFileTest, CopyThatCannotReadLeavesNothingAtTheDestination) {
  // A directory opens for reading; the first read of it fails.
  makeDirectories(shm_ / "source");
  writeFile(shm_ / "source/inside", "inside");
  const std::string destination = disk_ / "product";
  expectFatal([&] { moveFile(shm_ / "source", destination); },
              "kiln: cannot read " + shm_ / "source" + ": Is a directory\n");
  EXPECT_FALSE(pathExists(destination));
  EXPECT_EQ(readFile(shm_ / "source/inside"), "inside");
}

}  // namespace

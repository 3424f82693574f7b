/*
 * Checks moveFile on both of its routes: a rename when source and destination share a file system,
 * and a block-by-block copy that leaves the source in place when they do not. The fixture holds
 * one directory on each of two file systems, and the tests pick a route by choosing where the
 * source lies. Failure cases compare the whole message and then look at what is left on disk,
 * since a failed move may leave no partial product. One test counts the process's own read and
 * write calls to fix the cost of a copy.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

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

// File sizes are given in the copy's own unit, so a row such as 3 * kBlock + 1 stays just past a
// block edge even if kCopyBlockSize changes.
constexpr std::size_t kBlock = kCopyBlockSize;

// /dev/shm is a tmpfs and /tmp lies on the disk.
class MoveFileTest : public testing_support::KilnTest {
 protected:
  void SetUp() override {
    KilnTest::SetUp();
    // With equal device numbers a rename would succeed between the two directories, and the
    // cross-file-system tests would never reach the copy. A fatal failure in SetUp keeps the test
    // body from running.
    ASSERT_NE(statusOf(disk_.path()).st_dev, statusOf(shm_.path()).st_dev) << "no second file system";
  }
  // Tests that need a copy pass a flag for the source and its negation for the destination, which
  // always gives two different file systems.
  const TempDir& side(bool onShm) const { return onShm ? shm_ : disk_; }

  TempDir disk_{"/tmp"};
  TempDir shm_{"/dev/shm"};
};

TEST_F(MoveFileTest, WithinOneFileSystemRenames) {
  for (const bool onShm : {false, true}) {
    SCOPED_TRACE(onShm ? "tmpfs" : "disk");
    const TempDir& dir = side(onShm);
    writeFile(dir / "source", testing_support::pattern(3 * kBlock + 5), 0751);
    // A rename keeps the inode, while a copy has to make a new one, so the inode tells the two
    // routes apart where content and mode cannot.
    const ino_t inode = statusOf(dir / "source").st_ino;
    moveFile(dir / "source", dir / "destination");
    EXPECT_FALSE(pathExists(dir / "source"));
    EXPECT_EQ(statusOf(dir / "destination").st_ino, inode);
    EXPECT_EQ(readFile(dir / "destination"), testing_support::pattern(3 * kBlock + 5));
    EXPECT_EQ(permissionsOf(dir / "destination"), 0751u);
  }
}

// Whatever stands at the destination stays as it is, and so does the source.
TEST_F(MoveFileTest, NeverReplacesAnythingAtTheDestination) {
  // Read again at the end of the test: a write that went through the planted link would change
  // this content.
  writeFile(disk_ / "target-of-link", "linked");
  struct Row {
    const char* label;
    // Returns void because the ASSERT macros used in some rows can only leave a function that
    // returns nothing.
    std::function<void(const std::string&)> plant;
  };
  const Row rows[] = {
      {"regular file", [](const std::string& p) { writeFile(p, "old product", 0600); }},
      {"empty file", [](const std::string& p) { writeFile(p, ""); }},
      {"directory", [](const std::string& p) { makeDirectories(p + "/inside"); }},
      {"link to a file",
       [&](const std::string& p) { ASSERT_EQ(symlink((disk_ / "target-of-link").c_str(), p.c_str()), 0); }},
      {"dangling link", [&](const std::string& p) { ASSERT_EQ(symlink((disk_ / "nothing").c_str(), p.c_str()), 0); }},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
  };
  // Refused moves leave both files behind, so each run needs fresh names: the first row uses
  // numbers 0 and 1, the second 2 and 3.
  int count = 0;
  for (const Row& row : rows) {
    for (const bool fromShm : {false, true}) {
      SCOPED_TRACE(std::string(row.label) + (fromShm ? ", across file systems" : ", within one file system"));
      const std::string source = side(fromShm) / ("source-" + std::to_string(count));
      const std::string destination = disk_ / ("product-" + std::to_string(count++));
      writeFile(source, "new product", 0755);
      row.plant(destination);
      // Comparing inodes catches a destination that was removed and made anew, even one with the
      // same name and content.
      const ino_t inode = statusOf(destination).st_ino;
      // Taken after the source and the obstacle are in place, so a temporary file left in the
      // directory shows as an extra name. When the source is on the disk too, the listing also
      // covers it.
      const std::vector<std::string> before = testing_support::entries(disk_.path());
      expectFatal([&] { moveFile(source, destination); },
                  "kiln: " + destination + " already exists; kiln never replaces a product\n");
      EXPECT_EQ(statusOf(destination).st_ino, inode);
      EXPECT_EQ(testing_support::entries(disk_.path()), before) << "the copy's own file is gone";
      EXPECT_EQ(readFile(source), "new product");
    }
  }
  // Number 0 is the regular file row with its source on the disk, so this is the content planted
  // before the very first refused move.
  EXPECT_EQ(readFile(disk_ / "product-0"), "old product");
  EXPECT_EQ(readFile(disk_ / "target-of-link"), "linked");
  // Creating a file through the dangling link would have made its target appear here.
  EXPECT_FALSE(pathExists(disk_ / "nothing"));
}

TEST_F(MoveFileTest, AcrossFileSystemsCopiesBytesAndPermissionBits) {
  struct Row {
    const char* label;
    std::size_t size;
    mode_t mode;
    bool fromShm;
  };
  // Sizes sit on and around block edges: 3 * kBlock + 1 leaves a single byte for a fourth read,
  // and 2 * kBlock - 1 makes the second read fall one byte short.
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
    // Under umask 077 a file created with 0755 ends up as 0700, so the 0755 rows fail if the bits
    // are not set separately.
    EXPECT_EQ(permissionsOf(destination), row.mode);
    // Each row puts its source on one side and its product on the other, so after n rows either
    // directory holds n entries, whichever way the copies went. After the fifth row, the first
    // from disk to tmpfs, shm_ holds four sources and one product.
    EXPECT_EQ(testing_support::entries(side(!row.fromShm).path()).size(), static_cast<std::size_t>(count))
        << "nothing else";
    // A copy does not remove its source.
    EXPECT_EQ(readFile(source), testing_support::pattern(row.size));
    EXPECT_EQ(permissionsOf(source), row.mode);
  }
}

// Read and write calls of this process so far.
struct CallCounts {
  // The value -1 means that the figure could not be read; the test checks for it before it does
  // any arithmetic.
  long reads = -1;
  long writes = -1;
};

CallCounts callCounts() {
  CallCounts counts;
  // The read asks for one byte less than the buffer holds, which leaves room for the terminator at
  // text[size].
  char text[4096];
  const int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return counts;
  // One read, so that each look costs exactly one read call.
  const ssize_t size = read(fd, text, sizeof text - 1);
  close(fd);
  if (size <= 0) return counts;
  text[size] = '\0';
  const std::string content(text);
  // Finds "name: " and parses the number after it; the 2 skips the colon and the space. For
  // "syscr: 12" the result is 12, and stol stops at the line end.
  const auto field = [&](const std::string& name) {
    const std::size_t at = content.find(name + ": ");
    return at == std::string::npos ? -1L : std::stol(content.substr(at + name.size() + 2));
  };
  counts.reads = field("syscr");
  counts.writes = field("syscw");
  return counts;
}

TEST_F(MoveFileTest, CopyMakesOneReadAndOneWritePerBlockThenOneEmptyRead) {
  // Two looks with nothing between them measure the cost of looking: one read and no write. The
  // subtraction further down relies on exactly this, so any other result ends the test here.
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
    // Nothing else may read or write between the two looks, because the counts are for the whole
    // process.
    const CallCounts before = callCounts();
    moveFile(source, destination);
    const CallCounts after = callCounts();
    // The extra 1 on the left is the read made by the look itself. For 4 blocks the copy may make
    // 5 reads: four full ones and the empty one that marks the end of the file. For 0 blocks only
    // the empty read remains.
    EXPECT_EQ(after.reads - before.reads - 1, static_cast<long>(blocks) + 1);
    EXPECT_EQ(after.writes - before.writes, static_cast<long>(blocks));
    EXPECT_EQ(readFile(destination), testing_support::pattern(blocks * kBlock));
  }
}

TEST_F(MoveFileTest, MissingSourceIsAnOpenFailureNamingTheSourceAndItsMode) {
  // Both routes must give the same message, although on one file system the move could fail
  // without any file being opened.
  for (const bool fromShm : {false, true}) {
    SCOPED_TRACE(fromShm ? "across file systems" : "within one file system");
    const std::string source = side(fromShm) / "missing";
    const std::string destination = disk_ / "product";
    expectFatal([&] { moveFile(source, destination); },
                "kiln: cannot open " + source + " (mode rb): No such file or directory\n");
    EXPECT_FALSE(pathExists(destination));
  }
}

TEST_F(MoveFileTest, DestinationThatCannotBeMadeIsAnOpenFailureNamingTheDestinationAndItsMode) {
  writeFile(disk_ / "file", "x");
  struct Row {
    const char* label;
    std::string destination;
    const char* reason;
  };
  const Row rows[] = {
      {"missing directory", disk_ / "missing/product", "No such file or directory"},
      {"directory part is a file", disk_ / "file/product", "Not a directory"},
  };
  for (const Row& row : rows) {
    for (const bool fromShm : {false, true}) {
      SCOPED_TRACE(std::string(row.label) + (fromShm ? ", across file systems" : ", within one file system"));
      const std::string source = side(fromShm) / "source";
      writeFile(source, "product");
      // The system reports a missing destination directory with the same error as a missing
      // source. The source exists here, so the message has to name the destination and its mode wb
      // instead.
      expectFatal([&] { moveFile(source, row.destination); },
                  "kiln: cannot open " + row.destination + " (mode wb): " + row.reason + "\n");
      EXPECT_EQ(readFile(source), "product");
    }
  }
}

TEST_F(MoveFileTest, CopyThatRunsOutOfSpaceLeavesNothingAtTheDestination) {
  const testing_support::SmallTmpfs full(disk_ / "full");
  ASSERT_TRUE(full.mounted());
  const std::string source = shm_ / "source";
  const std::string destination = disk_ / "full/product";
  // The source lies on a different tmpfs from the small one, so the move has to copy; 1 MiB is
  // more than the small one takes.
  writeFile(source, testing_support::pattern(1024 * 1024), 0755);
  expectFatal([&] { moveFile(source, destination); },
              "kiln: cannot write " + destination + ": No space left on device\n");
  // An empty listing shows that the partly written product is gone and that no file under another
  // name stays behind.
  EXPECT_EQ(testing_support::entries(disk_ / "full"), std::vector<std::string>{});
  EXPECT_EQ(readFile(source), testing_support::pattern(1024 * 1024));
}

TEST_F(MoveFileTest, CopyThatCannotReadLeavesNothingAtTheDestination) {
  // A regular file whose first read fails: its offset 0 is never mapped.
  const std::string source = "/proc/self/mem";
  const std::string destination = disk_ / "product";
  // /proc is a file system of its own, so this move takes the copying route. The message says
  // "cannot read" rather than "cannot open", which places the failure after a successful open.
  expectFatal([&] { moveFile(source, destination); }, "kiln: cannot read " + source + ": Input/output error\n");
  EXPECT_FALSE(pathExists(destination));
}

// The copy reads only a regular file: it never follows a link, never waits
// for a FIFO's writer and never copies a device's endless bytes.
TEST_F(MoveFileTest, CopyOfAnythingButARegularFileIsRefusedNamingWhatItIs) {
  writeFile(shm_ / "target", "linked");
  struct Row {
    const char* name;
    const char* kind;
    // Passes on the result of the system call, so that 0 means the source was made; the loop
    // asserts this before it tries the move.
    std::function<int(const std::string&)> make;
  };
  const Row rows[] = {
      {"link", "a symbolic link",
       [&](const std::string& at) { return symlink((shm_ / "target").c_str(), at.c_str()); }},
      {"directory", "a directory", [](const std::string& at) { return mkdir(at.c_str(), 0755); }},
      {"fifo", "a FIFO", [](const std::string& at) { return mkfifo(at.c_str(), 0644); }},
      {"zero", "a character device",
       [](const std::string& at) { return mknod(at.c_str(), S_IFCHR | 0644, makedev(1, 5)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Sources lie in shm_ and destinations in disk_, so each row reaches the copy; a rename would
    // not have to open the source at all.
    const std::string source = shm_ / row.name;
    // Making a device node takes privilege; without it the test ends here instead of reporting a
    // wrong message from moveFile.
    ASSERT_EQ(row.make(source), 0);
    const std::string destination = disk_ / row.name;
    expectFatal([&] { moveFile(source, destination); },
                "kiln: " + source + " is " + row.kind + ", not a regular file\n");
    EXPECT_FALSE(pathExists(destination));
    EXPECT_TRUE(pathExists(source));
  }
  EXPECT_EQ(testing_support::entries(disk_.path()), std::vector<std::string>{});
}

}  // namespace

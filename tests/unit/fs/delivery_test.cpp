// moveFile and probeNewFile: renames, copies across file systems, and the
// moments where another process could act (the hooks widen each window).
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fs/fileops.h"
#include "support/fixture.h"
#include "support/tempdir.h"
#include "unit/hooks.h"

using testing_support::expectFatal;
using testing_support::expectSucceeds;
using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::permissionsOf;
using testing_support::readFile;
using testing_support::statusOf;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

constexpr std::size_t kBlock = kCopyBlockSize;

std::string existsMessage(const std::string& path) {
  return "kiln: " + path + " already exists; kiln never replaces a product\n";
}

// /dev/shm is a tmpfs and /tmp lies on the disk.
class MoveFileTest : public testing_support::KilnTest {
 protected:
  // The two directories must lie on different devices. Otherwise a move between them could be a
  // plain rename, and the tests of the copy would not reach the copying code.
  void SetUp() override {
    KilnTest::SetUp();
    ASSERT_NE(statusOf(disk_.path()).st_dev, statusOf(shm_.path()).st_dev) << "no second file system";
  }
  const TempDir& side(bool onShm) const { return onShm ? shm_ : disk_; }
  // A source of `size` pattern bytes on one side, and the product's path on
  // the disk.
  void placeSource(bool onShm, std::size_t size, mode_t mode) {
    // The destination is on the disk in both cases, so onShm alone decides between a copy (true)
    // and a move within one file system (false).
    source_ = side(onShm) / "source";
    destination_ = disk_ / "product";
    writeFile(source_, testing_support::pattern(size), mode);
  }

  TempDir disk_{"/tmp"};
  TempDir shm_{"/dev/shm"};
  // Both paths stay empty until placeSource sets them; tests that do not call it build their own
  // paths.
  std::string source_;
  std::string destination_;
};

TEST_F(MoveFileTest, WithinOneFileSystemRenames) {
  for (const bool onShm : {false, true}) {
    SCOPED_TRACE(onShm ? "tmpfs" : "disk");
    const TempDir& dir = side(onShm);
    writeFile(dir / "source", testing_support::pattern(3 * kBlock + 5), 0751);
    // Taken before the move, because the inode tells a rename from a copy: a renamed file keeps
    // its number, while a copy is a new file.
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
  writeFile(disk_ / "target-of-link", "linked");
  struct Row {
    const char* label;
    std::function<void(const std::string&)> plant;
  };
  // The first row must stay the regular file, since the check of product-0 after the loops expects
  // its text.
  const Row rows[] = {
      {"regular file", [](const std::string& p) { writeFile(p, "old product", 0600); }},
      {"empty file", [](const std::string& p) { writeFile(p, ""); }},
      {"directory", [](const std::string& p) { makeDirectories(p + "/inside"); }},
      {"link to a file",
       [&](const std::string& p) { ASSERT_EQ(symlink((disk_ / "target-of-link").c_str(), p.c_str()), 0); }},
      {"dangling link", [&](const std::string& p) { ASSERT_EQ(symlink((disk_ / "nothing").c_str(), p.c_str()), 0); }},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
  };
  // Numbers each combination of row and side, so that no case meets the files of an earlier one.
  // Row 0 uses source-0 and product-0 within the disk, then source-1 and product-1 from /dev/shm.
  int count = 0;
  for (const Row& row : rows) {
    for (const bool fromShm : {false, true}) {
      SCOPED_TRACE(std::string(row.label) + (fromShm ? ", across file systems" : ", within one file system"));
      const std::string source = side(fromShm) / ("source-" + std::to_string(count));
      const std::string destination = disk_ / ("product-" + std::to_string(count++));
      writeFile(source, "new product", 0755);
      row.plant(destination);
      const ino_t inode = statusOf(destination).st_ino;
      // Listed after the planting, so the planted entry is part of it. Any further name after the
      // failed move would be a leftover of the copy.
      const std::vector<std::string> before = testing_support::entries(disk_.path());
      expectFatal([&] { moveFile(source, destination); },
                  "kiln: " + destination + " already exists; kiln never replaces a product\n");
      EXPECT_EQ(statusOf(destination).st_ino, inode);
      EXPECT_EQ(testing_support::entries(disk_.path()), before) << "the copy's own file is gone";
      EXPECT_EQ(readFile(source), "new product");
    }
  }
  EXPECT_EQ(readFile(disk_ / "product-0"), "old product");
  EXPECT_EQ(readFile(disk_ / "target-of-link"), "linked");
  // Opening the dangling link for writing would have created its target, so the missing target
  // shows that the link was not followed.
  EXPECT_FALSE(pathExists(disk_ / "nothing"));
}

TEST_F(MoveFileTest, AcrossFileSystemsCopiesBytesAndPermissionBits) {
  struct Row {
    const char* label;
    std::size_t size;
    mode_t mode;
    bool fromShm;
  };
  // The sizes lie on and around the block edges: 3 * kBlock + 1 ends with a block of a single
  // byte, and 2 * kBlock - 1 with one that is a byte short. The last column picks the direction;
  // both directions cross file systems.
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
    // Under the umask of 077 a file created with 0755 gets only 0700, so equal bits mean that the
    // umask did not cut them.
    EXPECT_EQ(permissionsOf(destination), row.mode);
    // Each row adds one entry to either side, a source here and a product there, so both
    // directories hold count entries. After the fifth row, the first from the disk, /dev/shm holds
    // source-0 to source-3 and product-4, which makes 5.
    EXPECT_EQ(testing_support::entries(side(!row.fromShm).path()).size(), static_cast<std::size_t>(count))
        << "nothing else";
    // A copy does not remove its source.
    EXPECT_EQ(readFile(source), testing_support::pattern(row.size));
    EXPECT_EQ(permissionsOf(source), row.mode);
  }
}

// Read and write calls of this process so far.
struct CallCounts {
  // A value of -1 means that no count could be had; the test asserts on it before it relies on any
  // difference.
  long reads = -1;
  long writes = -1;
};

// Takes the counts from the text the kernel gives for this process. Looking costs a read itself,
// so a caller that subtracts two looks has to take one read off the result.
CallCounts callCounts() {
  CallCounts counts;
  char text[4096];
  const int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return counts;
  // One read, so that each look costs exactly one read call.
  const ssize_t size = read(fd, text, sizeof text - 1);
  // Closed before the size is checked, so the early return does not leak the descriptor.
  close(fd);
  if (size <= 0) return counts;
  text[size] = '\0';
  const std::string content(text);
  // Returns the number after "name: ", or -1 if the name is not there. The 2 skips the colon and
  // the space, and stol stops at the line's end: for "syscr: 42" found at 0 it starts at 0 + 5 + 2
  // = 7 and gives 42.
  const auto field = [&](const std::string& name) {
    const std::size_t at = content.find(name + ": ");
    return at == std::string::npos ? -1L : std::stol(content.substr(at + name.size() + 2));
  };
  counts.reads = field("syscr");
  counts.writes = field("syscw");
  return counts;
}

TEST_F(MoveFileTest, CopyMakesOneReadAndOneWritePerBlockThenOneEmptyRead) {
  // Two looks with nothing between them measure the cost of looking itself, which must be one read
  // and no write for the sums below to hold.
  const CallCounts idle0 = callCounts();
  const CallCounts idle1 = callCounts();
  ASSERT_GE(idle0.reads, 0) << "no per-process I/O counts";
  ASSERT_EQ(idle1.reads - idle0.reads, 1);
  ASSERT_EQ(idle1.writes - idle0.writes, 0);
  // Whole blocks only, so the last full read does not show the end of the file and one more, empty
  // read has to find it. An empty source therefore costs one read and no write.
  for (const std::size_t blocks : {0, 1, 4, 64}) {
    SCOPED_TRACE(std::to_string(blocks) + " blocks");
    const std::string source = shm_ / ("source-" + std::to_string(blocks));
    const std::string destination = disk_ / ("product-" + std::to_string(blocks));
    writeFile(source, testing_support::pattern(blocks * kBlock));
    // Taken after the source is written and before the product is read back, so that the helpers'
    // own calls stay out of the difference.
    const CallCounts before = callCounts();
    moveFile(source, destination);
    const CallCounts after = callCounts();
    // The extra 1 is the read of a look. For 4 blocks the raw difference is 6; less 1 that leaves
    // 5, four full reads and the empty one.
    EXPECT_EQ(after.reads - before.reads - 1, static_cast<long>(blocks) + 1);
    EXPECT_EQ(after.writes - before.writes, static_cast<long>(blocks));
    EXPECT_EQ(readFile(destination), testing_support::pattern(blocks * kBlock));
  }
}

// A rename gives the same error for a missing source and for a missing destination directory. This
// test and the next one pin down which of the two paths the message names, and that the text does
// not depend on the way the file is moved.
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

TEST_F(MoveFileTest, DestinationThatCannotBeMadeIsAnOpenFailureNamingTheDestinationAndItsMode) {
  // A regular file used as a directory part of the path makes the system answer "Not a directory"
  // instead of "No such file or directory".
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
      // The same source path serves both rows; it is written afresh each time.
      const std::string source = side(fromShm) / "source";
      writeFile(source, "product");
      expectFatal([&] { moveFile(source, row.destination); },
                  "kiln: cannot open " + row.destination + " (mode wb): " + row.reason + "\n");
      EXPECT_EQ(readFile(source), "product");
    }
  }
}

TEST_F(MoveFileTest, CopyThatRunsOutOfSpaceLeavesNothingAtTheDestination) {
  // The mount is a file system of its own, so the move from /dev/shm has to copy. The case needs a
  // capacity below the 1 MiB of the source.
  const testing_support::SmallTmpfs full(disk_ / "full");
  ASSERT_TRUE(full.mounted());
  const std::string source = shm_ / "source";
  const std::string destination = disk_ / "full/product";
  writeFile(source, testing_support::pattern(1024 * 1024), 0755);
  expectFatal([&] { moveFile(source, destination); },
              "kiln: cannot write " + destination + ": No space left on device\n");
  // The whole mount is listed, not just the product's name, so a partly written file under another
  // name would be seen too.
  EXPECT_EQ(testing_support::entries(disk_ / "full"), std::vector<std::string>{});
  EXPECT_EQ(readFile(source), testing_support::pattern(1024 * 1024));
}

TEST_F(MoveFileTest, CopyThatCannotReadLeavesNothingAtTheDestination) {
  // A directory opens for reading; the first read of it fails.
  makeDirectories(shm_ / "source");
  writeFile(shm_ / "source/inside", "inside");
  const std::string destination = disk_ / "product";
  // A rename cannot cross file systems, so even a directory gets as far as the copy, and the error
  // comes from reading rather than from opening.
  expectFatal([&] { moveFile(shm_ / "source", destination); },
              "kiln: cannot read " + shm_ / "source" + ": Is a directory\n");
  EXPECT_FALSE(pathExists(destination));
  EXPECT_EQ(readFile(shm_ / "source/inside"), "inside");
}

// The copy's destination lies on the disk and its source on /dev/shm; each
// case runs with unnamed files and, as on a file system without them, with
// a hidden name.
class DeliveryTest : public MoveFileTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MoveFileTest::SetUp();
    // Five full blocks and 3 bytes, so the copy ends with a short block.
    placeSource(true, 5 * kCopyBlockSize + 3, 0755);
  }
  // Sets the hooks every case of the parameter needs; called in the child.
  static void chooseCopyFile() {
    // The parameter is false for the HiddenName cases, and only these set a hook here.
    if (!GetParam()) hooks::refuseUnnamedFiles();
  }
};

// Bool() yields false and true, and the lambda turns them into the last part of the test's name,
// as in CopyFiles/DeliveryTest.CopyLeavesOnlyTheProduct/Unnamed.
INSTANTIATE_TEST_SUITE_P(CopyFiles, DeliveryTest, testing::Bool(), [](const testing::TestParamInfo<bool>& param) {
  return param.param ? "Unnamed" : "HiddenName";
});

TEST_P(DeliveryTest, CopyLeavesOnlyTheProduct) {
  expectSucceeds([&] {
    chooseCopyFile();
    moveFile(source_, destination_);
  });
  EXPECT_EQ(readFile(destination_), testing_support::pattern(5 * kCopyBlockSize + 3));
  EXPECT_EQ(permissionsOf(destination_), 0755u);
  // The full listing also shows that no hidden file of the copy stayed behind.
  EXPECT_EQ(testing_support::entries(disk_.path()), std::vector<std::string>{"product"});
}

// Another run delivers the same product while this copy is being written.
TEST_P(DeliveryTest, ProductDeliveredDuringTheCopyIsKept) {
  expectFatal(
      [&] {
        chooseCopyFile();
        // The other product appears once the copy is written and closed. A look at the destination
        // before the copy would have found it free, so the step that gives the copy its name has
        // to refuse a taken one by itself.
        hooks::afterWriteClose([&] {
          writeFile(destination_, "the other run's product", 0700);
          return true;
        });
        moveFile(source_, destination_);
      },
      existsMessage(destination_));
  EXPECT_EQ(readFile(destination_), "the other run's product");
  // The other run's 0700 differs from the source's 0755, so bits applied to the wrong file would
  // show.
  EXPECT_EQ(permissionsOf(destination_), 0700u);
  EXPECT_EQ(testing_support::entries(disk_.path()), std::vector<std::string>{"product"});
}

TEST_P(DeliveryTest, LinkPlantedDuringTheCopyIsNotWrittenThrough) {
  const std::string victim = disk_ / "victim";
  writeFile(victim, "victim's bytes");
  expectFatal(
      [&] {
        chooseCopyFile();
        hooks::afterWriteClose([&] {
          // If the link cannot be made, the abort ends the run without the expected message, so
          // the case cannot pass without its race.
          if (symlink(victim.c_str(), destination_.c_str()) != 0) std::abort();
          return true;
        });
        moveFile(source_, destination_);
      },
      existsMessage(destination_));
  EXPECT_EQ(readFile(victim), "victim's bytes");
  // The planted link is still there under the product's name: the failed move removes only what it
  // made itself.
  EXPECT_EQ(testing_support::entries(disk_.path()), (std::vector<std::string>{"product", "victim"}));
}

TEST_P(DeliveryTest, FailedCloseRemovesOnlyTheCopysOwnFile) {
  writeFile(disk_ / "neighbour", "kept");
  expectFatal(
      [&] {
        chooseCopyFile();
        // A write error may show up only at the close, so a failed close has to count as a failed
        // write: the copy is dropped and the product's name stays unused.
        hooks::failNextWriteClose();
        moveFile(source_, destination_);
      },
      "kiln: cannot write " + destination_ + ": Input/output error\n");
  EXPECT_EQ(testing_support::entries(disk_.path()), std::vector<std::string>{"neighbour"});
  EXPECT_EQ(readFile(source_), testing_support::pattern(5 * kCopyBlockSize + 3));
}

// SIGKILL half-way through a copy of several MiB: nothing is ever under the
// product's name before the copy is complete.
TEST_P(DeliveryTest, KilledCopyLeavesNoFileUnderTheProductsName) {
  // Replaces the small source from SetUp, which has too few blocks for 200 writes. With 4 MiB the
  // 200th write comes before the end as long as a block is smaller than 4194304 / 200, about 20971
  // bytes.
  writeFile(source_, testing_support::pattern(4 * 1024 * 1024), 0755);
  EXPECT_EXIT(
      {
        chooseCopyFile();
        int writes = 0;
        hooks::afterFwrite([&] {
          // SIGKILL cannot be caught, so no clean-up code runs after it. The hook returns false to
          // be called again for the next write, which the counting needs.
          if (++writes == 200) raise(SIGKILL);
          return false;
        });
        moveFile(source_, destination_);
      },
      testing::KilledBySignal(SIGKILL), "");
  EXPECT_FALSE(pathExists(destination_));
  const std::vector<std::string> left = testing_support::entries(disk_.path());
  // The system frees an unnamed file when its last descriptor closes, which the death of the
  // process brings about, so nothing can be left in this case.
  if (GetParam()) {
    EXPECT_EQ(left, std::vector<std::string>{});
  } else {
    // Only a hidden file of kiln's own can stay when kiln is killed.
    ASSERT_EQ(left.size(), 1u);
    // rfind with position 0 looks for the prefix only at the start of the name; the result 0 means
    // that the name begins with it.
    EXPECT_EQ(left[0].rfind(".kiln-copy-", 0), 0u) << left[0];
  }
}

// kiln's own files in a product's directory get fresh names; one that is
// taken already, also by a link, is never opened, and another name is tried.
TEST_F(MoveFileTest, OwnFileUnderATakenNameTakesAnotherAndNeverOpensWhatIsThere) {
  // The name the next random bytes 0, 1, ..., 5 give.
  const std::string kFirstName = "ABCDEF";
  // Each row names the entry to occupy beforehand and the action that would pick that name first.
  struct Row {
    const char* label;
    std::string taken;
    std::function<void()> act;
  };
  const Row rows[] = {
      {"probe", ".kiln-probe-" + kFirstName, [&] { EXPECT_TRUE(probeNewFile(disk_ / "product")); }},
      {"copy under a hidden name", ".kiln-copy-" + kFirstName,
       [&] {
         // Without this hook the copy could use an unnamed file and would not need a hidden name
         // at all.
         hooks::refuseUnnamedFiles();
         writeFile(shm_ / "source", "product");
         moveFile(shm_ / "source", disk_ / "product");
         EXPECT_EQ(readFile(disk_ / "product"), "product");
         // Removed here so that both rows end alike, with only the taken name in the directory, as
         // the shared check after act() expects.
         testing_support::removeAll(disk_ / "product");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string victim = disk_ / "victim";
    // The link dangles on purpose: opening it for creation would make the victim appear, which the
    // check below would notice.
    ASSERT_EQ(symlink(victim.c_str(), (disk_ / row.taken).c_str()), 0);
    // The length is given because the first byte is zero; without it the string would end there
    // and be empty. Set just before act(), so that its first name is made from these bytes.
    hooks::nextRandomBytes(std::string("\0\1\2\3\4\5", 6));
    row.act();
    EXPECT_FALSE(pathExists(victim)) << "the link at the taken name was written through";
    EXPECT_EQ(testing_support::entries(disk_.path()), std::vector<std::string>{row.taken});
    testing_support::removeAll(disk_ / row.taken);
  }
}

// On a file system without an exclusive rename a move within it links the
// file under the new name, which refuses an existing name just as surely,
// and then drops the old name.
class NoExclusiveRenameTest : public MoveFileTest {
 protected:
  // The source goes to the disk beside the destination, so the move stays within one file system.
  // The hook is set here and not in a child, as the first test calls moveFile directly.
  void SetUp() override {
    MoveFileTest::SetUp();
    placeSource(false, 3 * kCopyBlockSize + 1, 0751);
    hooks::refuseExclusiveRename();
  }
};

TEST_F(NoExclusiveRenameTest, MoveWithinOneFileSystemKeepsTheFileItself) {
  const ino_t inode = statusOf(source_).st_ino;
  moveFile(source_, destination_);
  // The same inode shows that the file was linked under its new name and not copied; the listing
  // below shows that the old name is gone.
  EXPECT_EQ(statusOf(destination_).st_ino, inode);
  EXPECT_EQ(readFile(destination_), testing_support::pattern(3 * kCopyBlockSize + 1));
  EXPECT_EQ(permissionsOf(destination_), 0751u);
  EXPECT_EQ(testing_support::entries(disk_.path()), std::vector<std::string>{"product"});
}

TEST_F(NoExclusiveRenameTest, OccupiedDestinationIsReportedAndLeftAsItWas) {
  writeFile(destination_, "old product", 0600);
  const ino_t inode = statusOf(destination_).st_ino;
  expectFatal([&] { moveFile(source_, destination_); }, existsMessage(destination_));
  EXPECT_EQ(statusOf(destination_).st_ino, inode);
  EXPECT_EQ(readFile(destination_), "old product");
  // The old product has 0600 and the source 0751, so a change of bits on the occupied name would
  // be seen.
  EXPECT_EQ(permissionsOf(destination_), 0600u);
  EXPECT_EQ(readFile(source_), testing_support::pattern(3 * kCopyBlockSize + 1));
}

class ProbeNewFileTest : public testing_support::KilnTest {
 protected:
  TempDir dir_;
};

// A result of true means that a new file can be made there. The probe finds this out with a file
// of its own, which must be gone again when it returns.
TEST_F(ProbeNewFileTest, ProvesAFreePlaceAndLeavesNothing) {
  EXPECT_TRUE(probeNewFile(dir_ / "product"));
  EXPECT_EQ(testing_support::entries(dir_.path()), std::vector<std::string>{});
}

TEST_F(ProbeNewFileTest, NeverTouchesWhatIsAlreadyThere) {
  writeFile(dir_ / "file", "kept", 0644);
  // Without any permission bits the file must still count as present, and its bits must not be
  // changed by the probe.
  writeFile(dir_ / "unreadable", "kept", 0000);
  makeDirectories(dir_ / "directory");
  // A test for existence that follows links would take this name for free, because the target is
  // missing.
  ASSERT_EQ(symlink("missing-target", (dir_ / "dangling").c_str()), 0);
  // Opening a FIFO can block until another process opens its other end, so a probe that opened the
  // name could hang here.
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir_ / "socket";
  // Strictly less, to leave room for the closing zero. copy() does not write one; it comes from
  // the zeroed address.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Closing the socket does not remove the name that bind made, so the entry is still there for
  // the probe.
  close(sock);
  for (const char* name : {"file", "unreadable", "directory", "dangling", "fifo", "socket"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(probeNewFile(dir_ / name));
  }
  EXPECT_EQ(readFile(dir_ / "file"), "kept");
  EXPECT_EQ(readFile(dir_ / "unreadable"), "kept");
  EXPECT_EQ(permissionsOf(dir_ / "unreadable"), 0u);
  EXPECT_TRUE(directoryExists(dir_ / "directory"));
  // The link is not followed to create its target.
  EXPECT_FALSE(pathExists(dir_ / "missing-target"));
}

TEST_F(ProbeNewFileTest, UnwritablePlaceIsAnOpenFailure) {
  const std::string path = dir_ / "missing/product";
  // A place where nothing can be created is fatal and not a result of false, which stands for a
  // name that is taken.
  expectFatal([&] { probeNewFile(path); }, "kiln: cannot open " + path + " (mode w): No such file or directory\n");
}

// A run delivers its product by renaming it into place while a dry run beside
// it probes the same place: the probe's clean-up must not take the product.
TEST_F(ProbeNewFileTest, ProductDeliveredDuringTheProbeIsKept) {
  const std::string product = dir_ / "product";
  // Prepared under another name beforehand, so that within the race a single rename brings the
  // finished product into place.
  writeFile(dir_ / "delivered", "the real run's product", 0755);
  expectSucceeds([&] {
    // Acts just before the probe removes its own file. If that file had the product's name, the
    // rename would replace it and the removal would then delete the product.
    hooks::beforeUnlink([&](const char*) {
      if (rename((dir_ / "delivered").c_str(), product.c_str()) != 0) std::abort();
      return true;
    });
    // The place was free when it was probed, so the result stays true although the product arrives
    // before the probe ends.
    if (!probeNewFile(product)) std::abort();
  });
  EXPECT_EQ(readFile(product), "the real run's product");
  EXPECT_EQ(testing_support::entries(dir_.path()), std::vector<std::string>{"product"});
}

TEST_F(ProbeNewFileTest, ProbeNeitherOpensNorCreatesTheProductsName) {
  const std::string product = dir_ / "product";
  // Recording starts before the probe, which runs in this process so that the list can be read
  // afterwards.
  hooks::recordOpens();
  EXPECT_TRUE(probeNewFile(product));
  // Compares the path of each recorded open. The listing alone would miss a file that was made
  // under the product's name and removed again.
  for (const auto& open : hooks::recordedOpens()) EXPECT_NE(open.first, product);
  EXPECT_EQ(testing_support::entries(dir_.path()), std::vector<std::string>{});
}

}  // namespace

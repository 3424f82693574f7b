// Delivery at the moments where another process could act: the hooks widen
// each window deterministically.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fs/fileops.h"
#include "support/fixture.h"
#include "support/tempdir.h"
#include "unit/hooks.h"

using testing_support::expectFatal;
using testing_support::expectSucceeds;
using testing_support::pathExists;
using testing_support::permissionsOf;
using testing_support::readFile;
using testing_support::statusOf;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

std::string existsMessage(const std::string& path) {
  return "kiln: " + path + " already exists; kiln never replaces a product\n";
}

// The copy's destination lies on the disk and its source on /dev/shm; each
// case runs with unnamed files and, as on a file system without them, with
// a hidden name.
class DeliveryTest : public hooks::HookedTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    HookedTest::SetUp();
    ASSERT_NE(statusOf(disk_.path()).st_dev, statusOf(shm_.path()).st_dev);
    source_ = shm_ / "source";
    destination_ = disk_ / "product";
    writeFile(source_, testing_support::pattern(5 * kCopyBlockSize + 3), 0755);
  }
  // Sets the hooks every case of the parameter needs; called in the child.
  static void chooseCopyFile() {
    if (!GetParam()) hooks::refuseUnnamedFiles();
  }

  TempDir disk_{"/tmp"};
  TempDir shm_{"/dev/shm"};
  std::string source_;
  std::string destination_;
};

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
  EXPECT_EQ(testing_support::entries(disk_.path()), std::vector<std::string>{"product"});
}

// Another run delivers the same product while this copy is being written.
TEST_P(DeliveryTest, ProductDeliveredDuringTheCopyIsKept) {
  expectFatal(
      [&] {
        chooseCopyFile();
        hooks::afterWriteClose([&] {
          writeFile(destination_, "the other run's product", 0700);
          return true;
        });
        moveFile(source_, destination_);
      },
      existsMessage(destination_));
  EXPECT_EQ(readFile(destination_), "the other run's product");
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
          if (symlink(victim.c_str(), destination_.c_str()) != 0) std::abort();
          return true;
        });
        moveFile(source_, destination_);
      },
      existsMessage(destination_));
  EXPECT_EQ(readFile(victim), "victim's bytes");
  EXPECT_EQ(testing_support::entries(disk_.path()), (std::vector<std::string>{"product", "victim"}));
}

TEST_P(DeliveryTest, FailedCloseRemovesOnlyTheCopysOwnFile) {
  writeFile(disk_ / "neighbour", "kept");
  expectFatal(
      [&] {
        chooseCopyFile();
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
  writeFile(source_, testing_support::pattern(4 * 1024 * 1024), 0755);
  EXPECT_EXIT(
      {
        chooseCopyFile();
        int writes = 0;
        hooks::afterFwrite([&] {
          if (++writes == 200) raise(SIGKILL);
          return false;
        });
        moveFile(source_, destination_);
      },
      testing::KilledBySignal(SIGKILL), "");
  EXPECT_FALSE(pathExists(destination_));
  const std::vector<std::string> left = testing_support::entries(disk_.path());
  if (GetParam()) {
    EXPECT_EQ(left, std::vector<std::string>{});
  } else {
    // Only a hidden file of kiln's own can stay when kiln is killed.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".kiln-copy-", 0), 0u) << left[0];
  }
}

// On a file system without an exclusive rename a move within it links the
// file under the new name, which refuses an existing name just as surely,
// and then drops the old name.
class NoExclusiveRenameTest : public hooks::HookedTest {
 protected:
  void SetUp() override {
    HookedTest::SetUp();
    source_ = dir_ / "source";
    destination_ = dir_ / "product";
    writeFile(source_, testing_support::pattern(3 * kCopyBlockSize + 1), 0751);
    hooks::refuseExclusiveRename();
  }

  TempDir dir_;
  std::string source_;
  std::string destination_;
};

TEST_F(NoExclusiveRenameTest, MoveWithinOneFileSystemKeepsTheFileItself) {
  const ino_t inode = statusOf(source_).st_ino;
  moveFile(source_, destination_);
  EXPECT_EQ(statusOf(destination_).st_ino, inode);
  EXPECT_EQ(readFile(destination_), testing_support::pattern(3 * kCopyBlockSize + 1));
  EXPECT_EQ(permissionsOf(destination_), 0751u);
  EXPECT_EQ(testing_support::entries(dir_.path()), std::vector<std::string>{"product"});
}

TEST_F(NoExclusiveRenameTest, OccupiedDestinationIsReportedAndLeftAsItWas) {
  writeFile(destination_, "old product", 0600);
  const ino_t inode = statusOf(destination_).st_ino;
  expectFatal([&] { moveFile(source_, destination_); }, existsMessage(destination_));
  EXPECT_EQ(statusOf(destination_).st_ino, inode);
  EXPECT_EQ(readFile(destination_), "old product");
  EXPECT_EQ(permissionsOf(destination_), 0600u);
  EXPECT_EQ(readFile(source_), testing_support::pattern(3 * kCopyBlockSize + 1));
}

class ProbeRaceTest : public hooks::HookedTest {
 protected:
  TempDir dir_;
};

// A run delivers its product by renaming it into place while a dry run beside
// it probes the same place: the probe's clean-up must not take the product.
TEST_F(ProbeRaceTest, ProductDeliveredDuringTheProbeIsKept) {
  const std::string product = dir_ / "product";
  writeFile(dir_ / "delivered", "the real run's product", 0755);
  expectSucceeds([&] {
    hooks::beforeUnlink([&](const char*) {
      if (rename((dir_ / "delivered").c_str(), product.c_str()) != 0) std::abort();
      return true;
    });
    if (!probeNewFile(product)) std::abort();
  });
  EXPECT_EQ(readFile(product), "the real run's product");
  EXPECT_EQ(testing_support::entries(dir_.path()), std::vector<std::string>{"product"});
}

TEST_F(ProbeRaceTest, ProbeNeitherOpensNorCreatesTheProductsName) {
  const std::string product = dir_ / "product";
  hooks::recordOpens();
  EXPECT_TRUE(probeNewFile(product));
  for (const auto& open : hooks::recordedOpens()) EXPECT_NE(open.first, product);
  EXPECT_EQ(testing_support::entries(dir_.path()), std::vector<std::string>{});
}

}  // namespace

/*
 * Checks that removeTree deletes exactly the path it is given and what lies below it, and that it
 * treats symbolic links as entries to unlink, not as directories to enter. The tests build a tree
 * in one temporary directory and point links at a second one, whose content is compared
 * afterwards. Failure cases check the full message and that the files involved are still there.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fs/fileops.h"
#include "support/fixture.h"
#include "support/tempdir.h"

using testing_support::expectFatal;
using testing_support::expectSucceeds;
using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Trees to be removed are built in dir_, while outside_ only serves as a target for links, so a
// change there means that the walk followed one.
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

  // Reading the files covers their directories as well, since a removed directory would take its
  // file with it.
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
  // Shows that removing a single file does not touch its neighbours in the same directory.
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
  // After the loop, level names the directory 40 steps of "/d" below top. Each pass puts an empty
  // directory and a file next to the next step down, so the walk has to come back and go on at
  // each level.
  std::string level = dir_ / "top";
  for (int depth = 0; depth < 40; ++depth) {
    makeDirectories(level + "/empty");
    // Files alternate between 0644 and 0000, because unlinking depends on the directory and not on
    // the file's own mode.
    writeFile(level + "/file", "x", depth % 2 == 0 ? 0644 : 0000);
    level += "/d";
  }
  // The loop makes each level only as the parent of the next pass's entries, so the innermost one
  // needs its own call.
  makeDirectories(level);
  // A level without write permission is no obstacle for root.
  ASSERT_EQ(chmod((dir_ / "top/d/d").c_str(), 0500), 0);
  removeTree(dir_ / "top");
  EXPECT_FALSE(pathExists(dir_ / "top"));
}

TEST_F(RemoveTreeTest, LinksInsideAreRemovedAsLinksAndTheirTargetsStay) {
  makeDirectories(dir_ / "top/a/b");
  writeFile(dir_ / "top/a/b/file", "inside");
  // The links carry the names of the real directories they point to. A walk that followed top/dir
  // would find dir/file and dir/sub/deep and remove them outside the tree.
  ASSERT_EQ(symlink((outside_ / "dir").c_str(), (dir_ / "top/dir").c_str()), 0);
  ASSERT_EQ(symlink((outside_ / "file").c_str(), (dir_ / "top/a/file").c_str()), 0);
  ASSERT_EQ(symlink((outside_ / "dir/sub").c_str(), (dir_ / "top/a/b/sub").c_str()), 0);
  // Relative links and a link to the tree's own parent.
  ASSERT_EQ(symlink("../../..", (dir_ / "top/a/up").c_str()), 0);
  ASSERT_EQ(symlink((outside_ / "dir").c_str(), (dir_ / "top/a/b/dir-link").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent/kiln/target", (dir_ / "top/a/dangling").c_str()), 0);
  // Lies next to the tree in the same parent, so it would go if the walk removed anything above
  // top.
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
  // The target does not exist, so the removal can only succeed if it acts on the link itself.
  ASSERT_EQ(symlink("missing", (dir_ / "dangling").c_str()), 0);
  for (const char* name : {"to-dir", "to-file", "dangling"}) {
    SCOPED_TRACE(name);
    expectSucceeds([&] { removeTree(dir_ / name); });
    EXPECT_FALSE(pathExists(dir_ / name));
  }
  expectOutsideUntouched();
  // Unlinking a link to a directory must leave the directory in place as well as its files.
  EXPECT_TRUE(pathExists(outside_ / "dir"));
}

TEST_F(RemoveTreeTest, PathThatCannotBeOpenedIsReported) {
  writeFile(dir_ / "file", "x");
  struct Row {
    const char* label;
    std::string path;
    // The whole text is compared because its wording depends on the step that failed: a missing
    // path is reported from opening it as a directory, a path through a file from removing it.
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
  // A read-only mount is used because permission bits do not stop root. It covers only this
  // subdirectory, so the rest of dir_ stays writable.
  const testing_support::SmallTmpfs tmpfs(mountPoint);
  ASSERT_TRUE(tmpfs.mounted());
  makeDirectories(mountPoint + "/top/sub");
  writeFile(mountPoint + "/top/sub/file", "x");
  // Must come after the tree is built, since nothing can be created on the mount from here on.
  ASSERT_TRUE(tmpfs.makeReadOnly());
  // The message names the file and not top or sub, because a directory can go only after its
  // content, which makes the file the first thing to be removed.
  expectFatal([&] { removeTree(mountPoint + "/top"); },
              "kiln: cannot remove " + mountPoint + "/top/sub/file: Read-only file system\n");
  EXPECT_EQ(readFile(mountPoint + "/top/sub/file"), "x");
}

}  // namespace

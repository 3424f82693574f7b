/*
 * Checks how makeWorkDirectory picks and makes its directory: a fresh one with a unique name under
 * a default root, or one named after the output, kept between runs, under a given root. Cases fill
 * in the shared settings, make the call, then look at the returned path and at the disk. The
 * workRootGiven flag selects the branch, so cases that leave it alone count on the fixture
 * starting with it off. Failing calls go through expectFatal with the full text of the report.
 */
#include "fs/workdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/paths.h"
#include "support/fixture.h"
#include "support/tempdir.h"

using testing_support::expectFatal;
using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::permissionsOf;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

class WorkDirectoryTest : public testing_support::KilnTest {
 protected:
  // True when `path` is `root` joined with the template, its six 'X'
  // replaced.
  static bool isUniqueName(const std::string& path, const std::string& root) {
    static const std::regex name("kiln-[A-Za-z0-9]{6}");
    // Joining with an empty name gives the root plus the separator joinPath would add. For an
    // empty root the prefix has to be "/", or "/kiln-" and six characters could not match below.
    const std::string prefix = joinPath(root, "");
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = path.substr(prefix.size());
    // Six 'X' would fit the pattern too, so the unreplaced template is ruled out by itself.
    // regex_match must cover the whole rest, so a longer name or a further path level fails.
    return rest != kWorkDirTemplate && std::regex_match(rest, name);
  }

  TempDir dir_;
};

TEST_F(WorkDirectoryTest, DefaultRootComesFromTheEnvironmentAsItStands) {
  struct Row {
    const char* label;
    std::optional<std::string> value;
    std::string root;
  };
  // Only an unset variable falls back to /tmp. An empty one counts as set, and trailing slashes
  // and ".." are kept.
  const Row rows[] = {
      {"unset", std::nullopt, "/tmp"},
      {"set", "/var/tmp/work/", "/var/tmp/work/"},
      {"relative", "rel/../work", "rel/../work"},
      {"set but empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    testing_support::setVariable("TMPDIR", row.value);
    // A stale value shows that the setting is overwritten even when the new root is empty.
    settings().workRoot = "stale";
    defaultWorkRoot();
    EXPECT_EQ(settings().workRoot, row.root);
  }
}

TEST_F(WorkDirectoryTest, DefaultBranchMakesAFreshOwnerOnlyDirectoryEachCall) {
  settings().workRoot = dir_.path();
  const std::string first = makeWorkDirectory("product");
  const std::string second = makeWorkDirectory("product");
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    SCOPED_TRACE(made);
    EXPECT_TRUE(isUniqueName(made, dir_.path()));
    EXPECT_TRUE(directoryExists(made));
    EXPECT_EQ(permissionsOf(made), 0700u);
  }
  // The output name plays no part, and the root is not touched otherwise.
  EXPECT_FALSE(pathExists(dir_ / "product"));
}

TEST_F(WorkDirectoryTest, DefaultBranchUsesARelativeRootAsItStands) {
  makeDirectories(dir_ / "rel");
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  settings().workRoot = "rel";
  const std::string made = makeWorkDirectory("product");
  EXPECT_TRUE(isUniqueName(made, "rel"));
  // The returned path is relative, "rel/kiln-" and six characters, so it is joined to the
  // temporary directory for this check.
  EXPECT_TRUE(directoryExists(dir_ / made));
}

TEST_F(WorkDirectoryTest, DefaultBranchWithAnEmptyRootMakesItUnderTheFileSystemRoot) {
  settings().workRoot = "";
  const std::string made = makeWorkDirectory("product");
  EXPECT_TRUE(isUniqueName(made, ""));
  EXPECT_EQ(made.substr(0, 6), "/kiln-");
  EXPECT_TRUE(directoryExists(made));
  // This directory lies outside dir_, so the case removes it itself. rmdir takes only an empty
  // directory, which also shows that nothing was put in it.
  EXPECT_EQ(rmdir(made.c_str()), 0);
}

TEST_F(WorkDirectoryTest, DefaultBranchFailureNamesTheRootNotTheTemplate) {
  writeFile(dir_ / "file", "x");
  struct Row {
    const char* label;
    std::string root;
    const char* reason;
  };
  const Row rows[] = {
      {"missing root", dir_ / "missing", "No such file or directory"},
      {"root is a regular file", dir_ / "file", "Not a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    settings().workRoot = row.root;
    expectFatal([] { makeWorkDirectory("product"); },
                "kiln: cannot make a work directory under " + row.root + ": " + row.reason + "\n");
  }
  // Unlike a given root, a missing default root is not created.
  EXPECT_FALSE(pathExists(dir_ / "missing"));
}

TEST_F(WorkDirectoryTest, GivenRootReusesTheNamedDirectoryWithItsContents) {
  settings().workRoot = dir_.path();
  settings().workRootGiven = true;
  const std::string first = makeWorkDirectory("product.bin");
  EXPECT_EQ(first, dir_ / "product.bin");
  EXPECT_EQ(permissionsOf(first), 0700u);
  writeFile(first + "/left-over", "from an earlier run");
  const std::string second = makeWorkDirectory("product.bin");
  EXPECT_EQ(second, first);
  EXPECT_EQ(readFile(second + "/left-over"), "from an earlier run");
}

TEST_F(WorkDirectoryTest, GivenRootIsCreatedOneLevelDeep) {
  // Under this umask a plain mkdir with 0777 would leave 0775, so the 0755 expected below cannot
  // come from the umask alone.
  umask(002);
  settings().workRoot = dir_ / "root";
  settings().workRootGiven = true;
  EXPECT_EQ(makeWorkDirectory("product"), dir_ / "root/product");
  // Never group-writable, so that it passes kiln's own check of the path.
  EXPECT_EQ(permissionsOf(dir_ / "root"), 0755u);
  // Owner only, so that a later run may reuse it.
  EXPECT_EQ(permissionsOf(dir_ / "root/product"), 0700u);
}

TEST_F(WorkDirectoryTest, GivenRootThatCannotBeMadeIsNamedInTheReport) {
  writeFile(dir_ / "file", "x");
  makeDirectories(dir_ / "root");
  writeFile(dir_ / "root/product", "x");
  struct Row {
    const char* label;
    std::string root;
    std::string failed;
    const char* reason;
  };
  // The path in the report is the one that failed: the root in the first two rows, the directory
  // below it in the third, where the root itself is fine. The first row also shows that a missing
  // parent is not made.
  const Row rows[] = {
      {"missing parent", dir_ / "missing/root", dir_ / "missing/root", "No such file or directory"},
      {"root is a regular file", dir_ / "file", dir_ / "file", "Not a directory"},
      {"named directory is a regular file", dir_ / "root", dir_ / "root/product", "Not a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    settings().workRoot = row.root;
    settings().workRootGiven = true;
    expectFatal([] { makeWorkDirectory("product"); },
                "kiln: cannot create directory " + row.failed + ": " + row.reason + "\n");
  }
  EXPECT_FALSE(pathExists(dir_ / "missing"));
  EXPECT_EQ(readFile(dir_ / "root/product"), "x");
}

}  // namespace

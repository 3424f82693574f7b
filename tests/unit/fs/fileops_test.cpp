/*
 * Checks the small file helpers: tests for directories and files, creation of directories,
 * changing the current directory and opening streams. Most tests run a table of paths through one
 * or more helpers, so that rows differ only in what stands at the path. The helpers come in two
 * kinds, those that return false on failure and those that end with a message, and both are
 * checked on the same paths where they overlap. Counted mkdir calls separate helpers whose results
 * look alike.
 */
#include "fs/fileops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/diagnostics.h"
#include "fs/paths.h"
#include "support/fixture.h"
#include "support/tempdir.h"
#include "unit/hooks.h"

using testing_support::expectFatal;
using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::permissionsOf;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Builds the text shared by createDirectory and ensureDirectory, which must report a failure in
// the same words.
std::string creationMessage(const std::string& path, const char* reason) {
  return "kiln: cannot create directory " + path + ": " + reason + "\n";
}

// Sets up one entry of each kind that the two existence tests must tell apart. The link targets
// are relative, so they resolve inside dir_.
class FileTestsTest : public testing_support::KilnTest {
 protected:
  void SetUp() override {
    KilnTest::SetUp();
    writeFile(dir_ / "file", "content\n");
    makeDirectories(dir_ / "directory");
    ASSERT_EQ(symlink("directory", (dir_ / "link-to-directory").c_str()), 0);
    ASSERT_EQ(symlink("file", (dir_ / "link-to-file").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir_ / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  }
  TempDir dir_;
};

TEST_F(FileTestsTest, DirectoryMeansOpensAsADirectoryAndFileMeansOpensForReading) {
  struct Row {
    const char* label;
    std::string name;
    // The expected answers are independent of each other: a directory gives true for both, a
    // regular file only for the second.
    bool directory, file;
  };
  const Row rows[] = {
      {"regular file", "file", false, true},
      // A directory opens for reading too: the file test looks at nothing else.
      {"directory", "directory", true, true},
      {"link to a directory", "link-to-directory", true, true},
      {"link to a file", "link-to-file", false, true},
      {"dangling link", "dangling", false, false},
      // Opens at once, although nothing writes to it.
      {"FIFO without a writer", "fifo", false, true},
      {"missing path", "missing", false, false},
      {"path through a regular file", "file/x", false, false},
  };
  // Opening a FIFO for reading normally waits for a writer. The watchdog turns such a wait into a
  // failure after five seconds instead of a test run that hangs.
  const testing_support::Watchdog watchdog(std::chrono::seconds(5), "the tests did not return on every path");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(directoryExists(dir_ / row.name), row.directory);
    EXPECT_EQ(fileExists(dir_ / row.name), row.file);
  }
}

TEST_F(FileTestsTest, UnreadableFilesAndDirectoriesCountAsAbsentForAnUnprivilegedUser) {
  // Owned by root; uid 65534 gets the "other" bits.
  struct Row {
    const char* label;
    std::string name;
    bool isDirectory;
    mode_t mode;
    bool directory, file;
  };
  // Only the last octal digit counts for this user: 0602 allows writing but not reading, and 0711
  // allows passing through a directory but not listing it. The rows that expect true also show
  // that the user can reach dir_ at all, so the false ones come from the modes.
  const Row rows[] = {
      {"readable file", "readable", false, 0644, false, true},
      {"unreadable file", "unreadable", false, 0600, false, false},
      {"file writable only", "write-only", false, 0602, false, false},
      {"readable directory", "open-dir", true, 0755, true, true},
      {"searchable but unreadable directory", "search-only-dir", true, 0711, false, false},
      {"closed directory", "closed-dir", true, 0700, false, false},
  };
  for (const Row& row : rows) {
    if (row.isDirectory) {
      // The mode given to mkdir is cut by the umask while chmod sets it exactly, so the row's mode
      // is applied in a second step.
      ASSERT_EQ(mkdir((dir_ / row.name).c_str(), 0700), 0);
      ASSERT_EQ(chmod((dir_ / row.name).c_str(), row.mode), 0);
    } else {
      writeFile(dir_ / row.name, "x", row.mode);
    }
  }
  ASSERT_EQ(symlink("closed-dir", (dir_ / "link-to-closed-dir").c_str()), 0);
  // The file itself is readable by everyone; what hides it is the missing search permission on its
  // 0700 directory.
  writeFile(dir_ / "closed-dir/inside", "x", 0644);

  struct Extra {
    const char* label;
    std::string name;
    bool directory, file;
  };
  const Extra extras[] = {
      {"link to a closed directory", "link-to-closed-dir", false, false},
      {"readable file in a closed directory", "closed-dir/inside", false, false},
  };
  // Packs both answers into the one number that comes back from the unprivileged run: 1 for a
  // directory, 2 for a file. An open directory therefore gives 3 and a readable file 2.
  const auto probe = [&](const std::string& name) {
    return testing_support::runUnprivileged(
        [&] { return (directoryExists(dir_ / name) ? 1 : 0) | (fileExists(dir_ / name) ? 2 : 0); });
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(probe(row.name), (row.directory ? 1 : 0) | (row.file ? 2 : 0));
  }
  for (const Extra& row : extras) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(probe(row.name), (row.directory ? 1 : 0) | (row.file ? 2 : 0));
  }
}

class CreateDirectoryTest : public testing_support::KilnTest {
 protected:
  TempDir dir_;
};

TEST_F(CreateDirectoryTest, CreatesOneLevelWithMode0775LessTheUmask) {
  struct Row {
    const char* label;
    mode_t umask;
    mode_t mode;
  };
  // The expected mode is 0775 with the umask bits cleared: 022 takes away the group's and others'
  // write bits and gives 0755, while 077 leaves 0700.
  const Row rows[] = {
      {"umask 022", 022, 0755},
      {"umask 002", 002, 0775},
      {"umask 000", 000, 0775},
      {"umask 077", 077, 0700},
  };
  // Goes up three times per row, so the first row uses 0, 1 and 2 and no name is met twice.
  int count = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    umask(row.umask);
    const std::string created = dir_ / ("created-" + std::to_string(count++));
    const std::string ensured = dir_ / ("ensured-" + std::to_string(count++));
    const std::string made = dir_ / ("made-" + std::to_string(count++));
    createDirectory(created);
    ensureDirectory(ensured);
    // True means that this very call made the directory; for one that was already there the result
    // is false.
    EXPECT_TRUE(makeDirectory(made));
    EXPECT_TRUE(directoryExists(created));
    EXPECT_EQ(permissionsOf(created), row.mode);
    EXPECT_EQ(permissionsOf(ensured), row.mode);
    EXPECT_EQ(permissionsOf(made), row.mode);
  }
}

TEST_F(CreateDirectoryTest, AcceptsADirectoryThatIsAlreadyThere) {
  makeDirectories(dir_ / "existing");
  writeFile(dir_ / "existing/kept", "kept");
  ASSERT_EQ(chmod((dir_ / "existing").c_str(), 0700), 0);
  ASSERT_EQ(symlink("existing", (dir_ / "link").c_str()), 0);
  // The link counts as an existing directory too: mkdir refuses the name, and the test that
  // follows looks through the link.
  for (const char* name : {"existing", "link"}) {
    SCOPED_TRACE(name);
    createDirectory(dir_ / name);
    ensureDirectory(dir_ / name);
    EXPECT_FALSE(makeDirectory(dir_ / name));
    EXPECT_EQ(readFile(dir_ / "existing/kept"), "kept");
    // The mode was set to 0700 beforehand, so a helper that applied its own creation mode to an
    // existing directory would show here.
    EXPECT_EQ(permissionsOf(dir_ / "existing"), 0700u);
  }
}

TEST_F(CreateDirectoryTest, ReportsWithTheErrorOfTheRetest) {
  writeFile(dir_ / "file", "x");
  ASSERT_EQ(symlink("missing", (dir_ / "dangling").c_str()), 0);
  struct Row {
    const char* label;
    std::string path;
    const char* reason;
  };
  // mkdir fails with "File exists" for the first and the last; the report
  // carries what the directory test found instead.
  const Row rows[] = {
      {"regular file", dir_ / "file", "Not a directory"},
      {"missing parent", dir_ / "missing/child", "No such file or directory"},
      {"dangling link", dir_ / "dangling", "No such file or directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    expectFatal([&] { createDirectory(row.path); }, creationMessage(row.path, row.reason));
    expectFatal([&] { ensureDirectory(row.path); }, creationMessage(row.path, row.reason));
    // Unlike the other two, makeDirectory returns on failure. Its false covers both an existing
    // directory and a failed creation, so a caller that must know which has to test the path
    // itself.
    EXPECT_FALSE(makeDirectory(row.path));
  }
  EXPECT_EQ(readFile(dir_ / "file"), "x");
  // Only the last part of a path is ever created, so asking for missing/child must not make
  // missing.
  EXPECT_FALSE(pathExists(dir_ / "missing"));
}

TEST_F(CreateDirectoryTest, EnsureDirectoryCreatesOnlyWhatIsMissing) {
  const TempDir& dir = dir_;
  makeDirectories(dir / "existing");
  struct Row {
    const char* label;
    std::function<void()> call;
    // Counts attempts, not successes: createDirectory on an existing directory still calls mkdir
    // once, while ensureDirectory tests first and makes no call.
    int creations;
  };
  const Row rows[] = {
      {"ensure an existing directory", [&] { ensureDirectory(dir / "existing"); }, 0},
      {"create an existing directory", [&] { createDirectory(dir / "existing"); }, 1},
      {"ensure a missing directory", [&] { ensureDirectory(dir / "missing"); }, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Starts the count afresh for each row; otherwise the third row would see 2 instead of 1.
    hooks::countMkdir();
    row.call();
    EXPECT_EQ(hooks::mkdirCount(), row.creations);
  }
  EXPECT_TRUE(pathExists(dir / "missing"));
}

class ChangeDirectoryTest : public testing_support::KilnTest {
 protected:
  TempDir dir_;
};

TEST_F(ChangeDirectoryTest, EntersTheDirectory) {
  makeDirectories(dir_ / "sub");
  EXPECT_TRUE(changeDirectory(dir_ / "sub"));
  EXPECT_EQ(currentDirectory(), dir_ / "sub");
  // Has no result to check, since a failure ends in a message; the current directory shows that it
  // worked.
  enterDirectory(dir_.path());
  EXPECT_EQ(currentDirectory(), dir_.path());
}

TEST_F(ChangeDirectoryTest, FailureUsesOneFormatForTheLogAndAnotherForStandardError) {
  writeFile(dir_ / "file", "x");
  struct Row {
    const char* label;
    std::string path;
    const char* reason;
  };
  const Row rows[] = {
      {"missing directory", dir_ / "missing", "No such file or directory"},
      {"regular file", dir_ / "file", "Not a directory"},
  };
  const std::string start = currentDirectory();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_FALSE(changeDirectory(row.path));
    // A failed change must leave the process where it was, because relative paths used later
    // depend on it.
    EXPECT_EQ(currentDirectory(), start);
    // Both texts carry the same path and reason but differ in wording, so each is given in full.
    expectFatal([&] { enterDirectory(row.path); },
                "kiln: cannot change to directory " + row.path + ": " + row.reason + "\n",
                "kiln: cd " + row.path + " failed: " + row.reason + "\n");
  }
}

class OpenFileTest : public testing_support::KilnTest {
 protected:
  TempDir dir_;
};

TEST_F(OpenFileTest, ReturnsAStreamOrReportsPathModeAndReason) {
  std::FILE* stream = openFile(dir_ / "new", kWriteMode);
  ASSERT_NE(stream, nullptr);
  std::fputs("line\n", stream);
  // The line may still sit in the stream's buffer until the stream is closed, so closing has to
  // come before the file is read back.
  std::fclose(stream);
  EXPECT_EQ(readFile(dir_ / "new"), "line\n");

  const std::string missing = dir_ / "missing/new";
  // Write mode creates a missing file but not a missing directory, which is why this path fails
  // while the one above succeeds.
  expectFatal([&] { openFile(missing, kWriteMode); },
              "kiln: cannot open " + missing + " (mode w): No such file or directory\n");
  expectFatal([&] { openFile(dir_ / "absent", kReadMode); },
              "kiln: cannot open " + dir_ / "absent" + " (mode r): No such file or directory\n");
}

}  // namespace

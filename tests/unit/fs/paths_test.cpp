/*
 * Checks the path helpers by comparing their results with literal strings, mostly row by row from
 * tables. The early tests are pure text and touch no directory. The later ones change the
 * process's current directory first, because absolutePath and absoluteDirectoryPart build on what
 * currentDirectory reads at the time of the call. Paths are joined and cut but not normalised, so
 * doubled slashes and dots in the expected texts are deliberate. The last tests cover a current
 * directory that cannot be read and a program link longer than the read buffer.
 */
#include "fs/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/tempdir.h"
#include "unit/hooks.h"

using testing_support::expectFatal;
using testing_support::TempDir;

namespace {

constexpr char kCurrentDirectoryMessage[] = "kiln: cannot read the current directory: ";

// The slash is added without looking at either side: "a/" and "b" give "a//b", and two empty
// strings give "/".
TEST(JoinPath, InsertsExactlyOneSlashWhateverTheSides) {
  struct Row {
    const char* label;
    std::string first, second, joined;
  };
  const Row rows[] = {
      {"plain", "a", "b", "a/b"},
      {"first ends in a slash", "a/", "b", "a//b"},
      {"second begins with a slash", "a", "/b", "a//b"},
      {"first empty", "", "b", "/b"},
      {"second empty", "a", "", "a/"},
      {"both empty", "", "", "/"},
      {"dots kept", "./a/..", "../b", "./a/../../b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(joinPath(row.first, row.second), row.joined);
  }
}

// Both cuts look at the whole string. The last dot of "dir.d/file" lies in the directory name, so
// the extension is "d/file". A dot at the end gives an empty extension, which the table keeps
// apart from kNoExtension.
TEST(DirectoryPartAndExtension, CutAtTheLastSlashAndTheLastDot) {
  struct Row {
    const char* label;
    std::string path, directory, extension;
  };
  const Row rows[] = {
      {"three components", "a/b/c", "a/b", kNoExtension},
      {"trailing slash", "a/b/", "a/b", kNoExtension},
      {"doubled slash", "a//b", "a/", kNoExtension},
      {"one component under the root", "/a", "", kNoExtension},
      {"the root", "/", "", kNoExtension},
      {"bare name", "a", ".", kNoExtension},
      {"empty path", "", ".", kNoExtension},
      {"two extensions", "x.tar.gz", ".", "gz"},
      {"dot at the end", "x.", ".", ""},
      {"leading dot", ".profile", ".", "profile"},
      {"dot in a directory name", "dir.d/file", "dir.d", "d/file"},
      {"dot directory", "./x", ".", "/x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(directoryPart(row.path), row.directory);
    EXPECT_EQ(fileExtension(row.path), row.extension);
  }
}

// The directory part of "/prog" is empty, and joining puts the one slash back. If it were "/", the
// join would give "//prog".
TEST(DirectoryPart, OfANameUnderTheRootJoinsBackToThePath) {
  EXPECT_EQ(joinPath(directoryPart("/prog"), "prog"), "/prog");
}

// Nothing is trimmed or expanded before the test, so a blank or a tilde ahead of the slash makes
// the path relative.
TEST(IsAbsolutePath, OnlyALeadingSlashCounts) {
  struct Row {
    const char* label;
    std::string path;
    bool absolute;
  };
  const Row rows[] = {
      {"root", "/", true},         {"absolute", "/a/b", true},      {"doubled slash", "//a", true},
      {"empty", "", false},        {"relative", "a/b", false},      {"dot", ".", false},
      {"dot slash", "./a", false}, {"leading blank", " /a", false}, {"home shorthand", "~/a", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(isAbsolutePath(row.path), row.absolute);
  }
}

class AbsolutePathTest : public testing_support::KilnTest {};

// Only the two expected texts may hold the placeholder; path goes to the functions as it stands.
struct AbsoluteRow {
  const char* label;
  std::string path, absolute, directory;
};

// Expected texts hold "{w}" for the current directory.
std::string withCurrent(std::string text, const std::string& current) {
  // The search resumes behind the inserted text, so a current directory that itself contained
  // "{w}" would not be expanded again and the loop ends.
  for (std::size_t at = text.find("{w}"); at != std::string::npos; at = text.find("{w}", at + current.size())) {
    text.replace(at, 3, current);
  }
  return text;
}

void checkAbsoluteForms(const std::vector<AbsoluteRow>& rows, const std::string& current) {
  for (const AbsoluteRow& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(absolutePath(row.path), withCurrent(row.absolute, current));
    EXPECT_EQ(absoluteDirectoryPart(row.path), withCurrent(row.directory, current));
  }
}

TEST_F(AbsolutePathTest, ResolveAgainstACurrentDirectoryOneLevelBelowTheRoot) {
  // Directly under the root, so that the current directory's own directory
  // part is empty, as for any "/w".
  const TempDir work("");
  ASSERT_EQ(chdir(work.path().c_str()), 0);
  // The expected texts are built from work.path(), so the system must report the directory in that
  // same spelling before the table means anything.
  ASSERT_EQ(currentDirectory(), work.path());
  checkAbsoluteForms(
      {
          {"absolute path kept", "/x/../y", "/x/../y", "/x/.."},
          {"name", "x", "{w}/x", "{w}"},
          {"dot is the directory itself", ".", "{w}", ""},
          {"dot slash kept", "./x", "{w}/./x", "{w}/."},
          {"dot dot kept", "../x", "{w}/../x", "{w}/.."},
          {"empty path", "", "{w}/", "{w}"},
          {"trailing slash", "x/", "{w}/x/", "{w}/x"},
          {"name under the root", "/prog", "/prog", ""},
      },
      work.path());
}

// Joining "/" and "x" gives "//x", and cutting that at its last slash leaves "/". A lone dot
// yields the current directory without a join, hence "/" and an empty directory part.
TEST_F(AbsolutePathTest, ResolveAgainstTheRootDirectory) {
  ASSERT_EQ(chdir("/"), 0);
  checkAbsoluteForms(
      {
          {"name gets a doubled slash", "x", "//x", "/"},
          {"dot is the root", ".", "/", ""},
          {"empty path", "", "//", "/"},
          {"absolute path kept", "/prog", "/prog", ""},
      },
      "/");
}

// The second call must see the second directory, so a current directory remembered from the first
// call would fail here.
TEST_F(AbsolutePathTest, ResultDoesNotFollowALaterChangeOfDirectory) {
  const TempDir first;
  const TempDir second;
  ASSERT_EQ(chdir(first.path().c_str()), 0);
  const std::string made = absolutePath("x");
  ASSERT_EQ(chdir(second.path().c_str()), 0);
  EXPECT_EQ(made, first / "x");
  EXPECT_EQ(absolutePath("x"), second / "x");
}

class CurrentDirectoryTest : public testing_support::KilnTest {};

TEST_F(CurrentDirectoryTest, RemovedDirectoryEndsTheProcessOnStandardErrorOnly) {
  const TempDir parent;
  const std::string gone = parent / "gone";
  const std::string message = std::string(kCurrentDirectoryMessage) + "No such file or directory\n";
  struct Row {
    const char* label;
    std::function<void()> call;
  };
  const Row rows[] = {
      {"currentDirectory", [] { currentDirectory(); }},
      {"absolutePath of a name", [] { absolutePath("x"); }},
      {"absolutePath of dot", [] { absolutePath("."); }},
      {"absoluteDirectoryPart of a name", [] { absoluteDirectoryPart("x"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Made afresh for each row, since the previous row's call removed it.
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    expectFatal(
        [&] {
          // If the setup fails, the body returns without the fatal message, so the row fails
          // instead of passing for the wrong reason.
          if (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0) return;
          row.call();
        },
        message, "");
    // Matters only when the body left the directory standing; otherwise it is already gone and the
    // result is ignored.
    rmdir(gone.c_str());
  }
}

// Reading the current directory here would end the process, so these calls return only if an
// absolute path is handled without it.
TEST_F(CurrentDirectoryTest, AbsolutePathDoesNotReadARemovedCurrentDirectory) {
  const TempDir parent;
  const std::string gone = parent / "gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  EXPECT_EQ(absolutePath("/x/../y"), "/x/../y");
  EXPECT_EQ(absoluteDirectoryPart("/x/../y"), "/x/..");
}

TEST_F(CurrentDirectoryTest, NameLongerThanTheBufferEndsTheProcess) {
  const TempDir parent;
  ASSERT_EQ(chdir(parent.path().c_str()), 0);
  const std::string level(200, 'd');
  int depth = 0;
  // Each level adds 201 bytes, the name and its slash: a parent of 20 bytes gives 221, then 421 +
  // 1 = 422. The steps use relative names because the full path would grow too long for a system
  // call.
  for (std::size_t length = parent.path().size(); length < kPathBufferSize; length += level.size() + 1, ++depth) {
    ASSERT_EQ(mkdir(level.c_str(), 0755), 0);
    ASSERT_EQ(chdir(level.c_str()), 0);
  }
  EXPECT_EXIT(currentDirectory(), testing::ExitedWithCode(1),
              "^" + testing_support::quoted(kCurrentDirectoryMessage) + "[^\n]+\n$");
  // The tree is too deep for any path-based removal.
  for (; depth > 0; --depth) {
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(level.c_str()), 0);
  }
}

// The program's path is read whole, however long: a result that fills the
// buffer may have been cut short, and is read again into a larger one.
TEST(ProgramPath, IsTheWholeLinkWhateverItsLength) {
  // Asked before the hook is set, so this is the path of the running test program.
  EXPECT_EQ(programPath().front(), '/');
  // One byte short of the buffer, exactly full, one byte over, and more than twice its size, so
  // that a single doubling would not be enough.
  for (const std::size_t length : {kPathBufferSize - 1, kPathBufferSize, kPathBufferSize + 1, 3 * kPathBufferSize}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    const std::string target = "/" + std::string(length - 1, 'p');
    hooks::programLinkReads(target);
    EXPECT_EQ(programPath(), target);
  }
}

}  // namespace

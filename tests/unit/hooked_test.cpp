/*
 * Puts kiln's tree removal, directory creation, file moves and tool lookup through moments and
 * failures that plain files cannot bring about. A case lays out files, sets a hook or starts a
 * count or a record, calls kiln, and then compares the disk, the report or the recorded calls.
 * Hooks are state of the whole process, so the base fixture clears them on both sides of a case.
 * Where a call is expected to end in a report, its hook is set inside the callable given to
 * expectFatal.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/settings.h"
#include "fs/fileops.h"
#include "hooks.h"
#include "support/tempdir.h"
#include "tools/toollookup.h"
#include "unit_support.h"

using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using unit::expectFatal;
using unit::expectSucceeds;

namespace {

class HookedTest : public unit::KilnTest {
 protected:
  void SetUp() override {
    KilnTest::SetUp();
    hooks::reset();
  }
  void TearDown() override {
    // Hooks go off before the base class cleans up, so its own file calls meet no hook.
    hooks::reset();
    KilnTest::TearDown();
  }
};

// A directory of the tree is swapped for a link to an outside directory
// with the same names in it, at the moment a given walk is weakest.
class RemoveTreeSwapTest : public HookedTest {
 protected:
  // sub holds two files and a directory, so whichever entry is read first, others are left that a
  // misled walk could delete outside.
  void SetUp() override {
    HookedTest::SetUp();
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
    // The parking place is in the same temporary directory as the tree, so a plain rename can move
    // a directory there.
    makeDirectories(dir_ / "parked");
  }

  // Moves `path` out of the tree and puts a link to the outside directory
  // in its place.
  void swapForLink(const std::string& path, const std::string& parkedAs) const {
    // The rename comes first because symlink fails on a name that is taken. A renamed directory
    // keeps its inode, so a stream or descriptor already open on it still reaches the parked
    // directory.
    if (rename(path.c_str(), (dir_ / "parked/" + parkedAs).c_str()) != 0 ||
        symlink(outside_.path().c_str(), path.c_str()) != 0) {
      // A half-done swap would make the case test something else, so it stops the process at once.
      std::abort();
    }
  }

  // Tells whether an open stream reads the directory now found at `path`. Device and inode are
  // compared together, since an inode number is unique only within one file system. stat follows
  // links, so after a swap the path stands for the outside directory and no longer matches. A
  // failing call counts as no match.
  static bool isDirectory(DIR* stream, const std::string& path) {
    struct stat opened;
    struct stat named;
    return fstat(dirfd(stream), &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
           opened.st_dev == named.st_dev;
  }

  void expectOutsideUntouched() const {
    EXPECT_EQ(readFile(outside_ / "f1"), "outside");
    EXPECT_EQ(readFile(outside_ / "f2"), "outside");
    EXPECT_EQ(readFile(outside_ / "deeper/g"), "outside");
  }

  TempDir dir_;
  TempDir outside_;
};

// Between readdir's "directory" and the open: a walk that trusts the entry
// type and opens whatever is there follows the link.
TEST_F(RemoveTreeSwapTest, EntrySwappedAfterTheWalkReadItAsADirectoryIsOnlyUnlinked) {
  const std::string top = dir_ / "top";
  expectSucceeds([&] {
    hooks::afterReaddir([&](DIR* stream, const dirent* entry) {
      // Returning false keeps the hook waiting. It acts only on the entry "sub" read from the top
      // itself, and true then retires it, so the swap happens once.
      if (std::strcmp(entry->d_name, "sub") != 0 || !isDirectory(stream, top)) return false;
      swapForLink(top + "/sub", "sub");
      return true;
    });
    removeTree(top);
  });
  // The top can only go once it is empty, so the link put in place of sub must have been unlinked
  // too.
  EXPECT_FALSE(pathExists(top));
  expectOutsideUntouched();
  // It left the tree before the walk got to it.
  EXPECT_EQ(readFile(dir_ / "parked/sub/deeper/g"), "inside");
}

// While the walk reads the directory: a walk that removes the entries by
// their path names deletes the outside files of the same names.
TEST_F(RemoveTreeSwapTest, DirectorySwappedWhileTheWalkIsInsideItIsEmptiedWhereItReallyIs) {
  const std::string top = dir_ / "top";
  const std::string sub = top + "/sub";
  expectFatal(
      [&] {
        hooks::afterReaddir([&](DIR* stream, const dirent*) {
          // Any entry read from sub will do: by then the walk has the directory open, and the swap
          // changes only what its name leads to.
          if (!isDirectory(stream, sub)) return false;
          swapForLink(sub, "sub");
          return true;
        });
        removeTree(top);
      },
      // The link where the directory was is not a directory to remove.
      "kiln: cannot remove " + sub + ": Not a directory\n");
  expectOutsideUntouched();
  // Everything the walk had opened was emptied through its descriptor.
  EXPECT_TRUE(pathExists(dir_ / "parked/sub"));
  // The directory itself stays because its last removal goes by name, and that name now holds the
  // link.
  EXPECT_FALSE(pathExists(dir_ / "parked/sub/f1"));
  EXPECT_FALSE(pathExists(dir_ / "parked/sub/deeper"));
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

TEST_F(RemoveTreeSwapTest, EntriesAreRemovedWithoutAStatusCallEach) {
  hooks::countLstat();
  removeTree(dir_ / "top");
  // The tree has four files and three directories, so one call for each would come to seven.
  EXPECT_LE(hooks::lstatCount(), 1);
  EXPECT_FALSE(pathExists(dir_ / "top"));
}

TEST_F(HookedTest, EnsureDirectoryCreatesOnlyWhatIsMissing) {
  const TempDir dir;
  makeDirectories(dir / "existing");
  struct Row {
    const char* label;
    std::function<void()> call;
    int creations;
  };
  // The numbers count calls of mkdir, not directories made: createDirectory tries even when the
  // directory is there and accepts that, while ensureDirectory makes no attempt.
  const Row rows[] = {
      {"ensure an existing directory", [&] { ensureDirectory(dir / "existing"); }, 0},
      {"create an existing directory", [&] { createDirectory(dir / "existing"); }, 1},
      {"ensure a missing directory", [&] { ensureDirectory(dir / "missing"); }, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Starts again from zero for each row.
    hooks::countMkdir();
    row.call();
    EXPECT_EQ(hooks::mkdirCount(), row.creations);
  }
  EXPECT_TRUE(pathExists(dir / "missing"));
}

class CopyCloseTest : public HookedTest {
 protected:
  TempDir disk_{"/tmp"};
  TempDir shm_{"/dev/shm"};
};

TEST_F(CopyCloseTest, ErrorAtTheCloseOfTheDestinationIsAWriteFailure) {
  // rename cannot cross file systems, so two devices force moveFile to copy, and only a copy
  // closes a written file. On a single device the hook would not be reached.
  ASSERT_NE(unit::deviceOf(disk_.path()), unit::deviceOf(shm_.path()));
  const std::string source = shm_ / "source";
  const std::string destination = disk_ / "product";
  // Three blocks make the copy go beyond a single block before the close fails.
  writeFile(source, unit::pattern(3 * kCopyBlockSize), 0755);
  expectFatal(
      [&] {
        hooks::failNextWriteClose();
        moveFile(source, destination);
      },
      "kiln: cannot write " + destination + ": Input/output error\n");
  // The failed copy is cleared away and the source is kept, so the data still exists in one place.
  EXPECT_FALSE(pathExists(destination));
  EXPECT_EQ(readFile(source), unit::pattern(3 * kCopyBlockSize));
}

using Opens = std::vector<std::pair<std::string, std::string>>;
using Value = std::optional<std::string>;

// With nothing present anywhere, the files a lookup opens are its candidates
// in order.
TEST_F(HookedTest, LookupOpensEveryCandidateInOrderForReading) {
  struct Row {
    const char* label;
    Value root, toolDir, path;
    std::vector<std::string> candidates;
  };
  const Value R = "/no/r", T = "/no/t";
  // An unset place adds no candidate, but an empty one does: root "" gives /usr/bin/tool and
  // /bin/tool, and an empty PATH gives /tool. In ":/no/p1::/no/p2:" the leading empty piece gives
  // /tool, while the doubled and the trailing colon add nothing, which leaves three candidates.
  const Row rows[] = {
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, {}},
      {"toolchain root", R, std::nullopt, std::nullopt, {"/no/r/usr/bin/tool", "/no/r/bin/tool"}},
      {"tool directory", std::nullopt, T, std::nullopt, {"/no/t/tool", "/no/t/bin/tool"}},
      {"search list", std::nullopt, std::nullopt, "/no/p1:/no/p2", {"/no/p1/tool", "/no/p2/tool"}},
      {"all places",
       R,
       T,
       "/no/p1:/no/p2",
       {"/no/r/usr/bin/tool", "/no/r/bin/tool", "/no/t/tool", "/no/t/bin/tool", "/no/p1/tool", "/no/p2/tool"}},
      {"empty toolchain root", "", std::nullopt, std::nullopt, {"/usr/bin/tool", "/bin/tool"}},
      {"empty tool directory", std::nullopt, "", std::nullopt, {"/tool", "/bin/tool"}},
      {"empty search list", std::nullopt, std::nullopt, "", {"/tool"}},
      {"search list with leading, doubled and trailing delimiters",
       std::nullopt,
       std::nullopt,
       ":/no/p1::/no/p2:",
       {"/tool", "/no/p1/tool", "/no/p2/tool"}},
      {"slashes kept",
       "/no/r/",
       "/no//t/",
       "/no/p/",
       {"/no/r//usr/bin/tool", "/no/r//bin/tool", "/no//t//tool", "/no//t//bin/tool", "/no/p//tool"}},
      {"relative places",
       "r",
       "t",
       "p:.",
       {"r/usr/bin/tool", "r/bin/tool", "t/tool", "t/bin/tool", "p/tool", "./tool"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    unit::setVariable("KILN_TOOLCHAIN", row.root);
    unit::setVariable("KILN_TOOLDIR", row.toolDir);
    unit::setVariable("PATH", row.path);
    // Comes after the variables are set, so that no lookup state carries over from the row before.
    resetToolLookup();
    Opens expected;
    for (const std::string& candidate : row.candidates) expected.emplace_back(candidate, "r");
    // Recording starts last and clears the earlier list, so only the opens of this lookup are
    // compared.
    hooks::recordOpens();
    std::string out = "untouched";
    EXPECT_FALSE(findTool("tool", out));
    // A failed lookup leaves the caller's string as it was.
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(hooks::recordedOpens(), expected);
  }
}

TEST_F(HookedTest, AbsoluteNameOpensNothing) {
  unit::setVariable("KILN_TOOLCHAIN", "/no/r");
  unit::setVariable("PATH", "/no/p");
  hooks::recordOpens();
  std::string out;
  // An absolute name is handed back without a check that it exists; this one does not, and the
  // call still succeeds.
  EXPECT_TRUE(findTool("/no/such/tool", out));
  EXPECT_EQ(out, "/no/such/tool");
  EXPECT_EQ(hooks::recordedOpens(), Opens{});
}

TEST_F(HookedTest, MakeProgramNameIsTriedEverywhereBeforeTheFallbackAnywhere) {
  // The only match is the second name in the last place, so every other combination has to be
  // tried first.
  const TempDir last;
  writeFile(last / "make", "tool");
  unit::setVariable("KILN_TOOLCHAIN", "/no/r");
  unit::setVariable("KILN_TOOLDIR", "/no/t");
  unit::setVariable("PATH", "/no/p:" + last.path());
  hooks::recordOpens();
  EXPECT_EQ(requireTool(kMakeProgramName), last / "make");
  Opens expected;
  // Names form the outer loop and places the inner one: two names in six places give twelve opens,
  // and the twelfth finds the file. Swapping the loops would describe a lookup that prefers an
  // early "make" to a later "gmake".
  for (const std::string name : {"gmake", "make"}) {
    for (const std::string place : {"/no/r/usr/bin", "/no/r/bin", "/no/t", "/no/t/bin", "/no/p", last.path().c_str()}) {
      expected.emplace_back(place + "/" + name, "r");
    }
  }
  EXPECT_EQ(hooks::recordedOpens(), expected);
}

TEST_F(HookedTest, OtherToolsAreLookedUpUnderTheirOwnNameOnly) {
  const TempDir place;
  writeFile(place / "cc", "tool");
  unit::setVariable("PATH", "/no/p:" + place.path());
  hooks::recordOpens();
  EXPECT_EQ(requireTool("cc"), place / "cc");
  // The list ends at the first hit and holds no second name.
  EXPECT_EQ(hooks::recordedOpens(), (Opens{{"/no/p/cc", "r"}, {place / "cc", "r"}}));
}

}  // namespace

/*
 * Checks openTrustedDirectory, which walks a path directory by directory and ends in one of three
 * ways: a descriptor of the directory reached, -1 with errno set, or a fatal message naming the
 * first directory or link it refuses. Each test builds a small tree under dir_ and sets owners and
 * modes explicitly, which needs root. The last test also creates real accounts and repeats the
 * walk in a child process under another user's ids, because the answer depends on who is asking.
 */
#include "fs/trust.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "support/fixture.h"
#include "support/tempdir.h"

using testing_support::expectFatal;
using testing_support::kNobody;
using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::permissionsOf;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

class TrustedDirectoryTest : public testing_support::KilnTest {
 protected:
  std::string refusal(const std::string& directory, const std::string& reason) const {
    return "kiln: will not work in " + directory + ": " + reason + "\n";
  }
  // The directory the descriptor of a walk of `path` refers to is `expected`.
  void expectOpens(const std::string& path, const std::string& expected, MissingLast missing = MissingLast::fail) {
    // The result is compared by device and inode, not by name, since different spellings and links
    // reach the same directory.
    const int fd = openTrustedDirectory(path, missing, 0755);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    struct stat opened;
    ASSERT_EQ(fstat(fd, &opened), 0);
    close(fd);
    const struct stat want = testing_support::statusOf(expected);
    EXPECT_TRUE(opened.st_dev == want.st_dev && opened.st_ino == want.st_ino) << path;
  }

  TempDir dir_;
};

// The link "relative" goes down to a/b, up to a and down again to a/b. The path "chain/b" passes
// through two links, the second one absolute, before it takes its last step.
TEST_F(TrustedDirectoryTest, WalksLinksDotsAndRelativePathsToTheDirectoryItChecked) {
  makeDirectories(dir_ / "a/b");
  makeDirectories(dir_ / "sticky/inner");
  // Set by chmod because the umask may take bits from a mode given at creation. In a sticky
  // directory, users cannot rename or remove each other's entries, so the walk accepts it although
  // anyone may write there.
  ASSERT_EQ(chmod((dir_ / "sticky").c_str(), 01777), 0);
  ASSERT_EQ(symlink("a/b/../b", (dir_ / "relative").c_str()), 0);
  ASSERT_EQ(symlink((dir_ / "a").c_str(), (dir_ / "absolute").c_str()), 0);
  ASSERT_EQ(symlink("absolute", (dir_ / "chain").c_str()), 0);
  // The row with the bare name "b" depends on this.
  ASSERT_EQ(chdir((dir_ / "a").c_str()), 0);
  const struct {
    const char* label;
    std::string path;
    std::string expected;
  } cases[] = {
      {"plain", dir_ / "a/b", dir_ / "a/b"},
      {"slashes and dots", dir_ / "a//./b/", dir_ / "a/b"},
      {"dot-dot", dir_ / "a/b/..", dir_ / "a"},
      {"relative link through dot-dot", dir_ / "relative", dir_ / "a/b"},
      {"link to a link", dir_ / "chain/b", dir_ / "a/b"},
      {"sticky directory anyone may write to", dir_ / "sticky/inner", dir_ / "sticky/inner"},
      {"relative to the current directory", "b", dir_ / "a/b"},
      {"the root", "/", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expectOpens(c.path, c.expected);
  }
}

// The first unsafe directory is named as the walk reached it: after a link,
// by the link's target; after "..", with the dots, unnormalised.
TEST_F(TrustedDirectoryTest, NamesTheFirstUnsafeDirectoryAndWhy) {
  const std::string open = dir_ / "open";
  makeDirectories(open + "/safe/w");
  makeDirectories(dir_ / "safe");
  // Everything below this directory stays acceptable, so a report that names a deeper one would
  // show that the walk checked too late.
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  makeDirectories(dir_ / "group");
  // The owner stays root, which leaves the group's write permission as the only ground for
  // refusal.
  ASSERT_EQ(chown((dir_ / "group").c_str(), 0, kNobody), 0);
  ASSERT_EQ(chmod((dir_ / "group").c_str(), 0775), 0);
  makeDirectories(dir_ / "theirs");
  ASSERT_EQ(chown((dir_ / "theirs").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(symlink("open/safe", (dir_ / "tosafe").c_str()), 0);
  ASSERT_EQ(symlink("safe", (dir_ / "foreign").c_str()), 0);
  // lchown changes the link itself, where chown would follow it. The target "safe" is acceptable,
  // so the refusal can come only from the link's owner.
  ASSERT_EQ(lchown((dir_ / "foreign").c_str(), kNobody, kNobody), 0);
  const struct {
    const char* label;
    std::string path;
    std::string report;
  } cases[] = {
      {"writable by others", open + "/safe/w", refusal(open, "others may write to it and it is not sticky")},
      {"writable by another group", dir_ / "group",
       refusal(dir_ / "group", "its group may write to it and it is not sticky")},
      {"another user's", dir_ / "theirs", refusal(dir_ / "theirs", "it belongs to another user")},
      {"reached through a link", dir_ / "tosafe/w", refusal(open, "others may write to it and it is not sticky")},
      {"reached through dot-dot", dir_ / "safe/../open/safe",
       refusal(dir_ / "safe/../open", "others may write to it and it is not sticky")},
      {"another user's link", dir_ / "foreign", refusal(dir_ / "foreign", "it is a symbolic link of another user")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expectFatal([&] { openTrustedDirectory(c.path, MissingLast::create, 0755); }, c.report);
    EXPECT_FALSE(pathExists(open + "/safe/w/nothing-made"));
  }
  EXPECT_EQ(testing_support::entries(open + "/safe/w"), std::vector<std::string>{});
}

// What cannot be walked is handed back with its error, for the caller's own
// report; only a missing last directory is made, and only when asked.
TEST_F(TrustedDirectoryTest, ReturnsTheErrorOfWhatCannotBeWalked) {
  writeFile(dir_ / "file", "x");
  ASSERT_EQ(symlink("loop2", (dir_ / "loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", (dir_ / "loop2").c_str()), 0);
  const struct {
    const char* label;
    std::string path;
    MissingLast missing;
    int error;
  } cases[] = {
      {"missing last, not made", dir_ / "missing", MissingLast::fail, ENOENT},
      {"missing middle", dir_ / "no/such", MissingLast::create, ENOENT},
      {"a file", dir_ / "file", MissingLast::create, ENOTDIR},
      {"a file on the way", dir_ / "file/x", MissingLast::create, ENOTDIR},
      {"a loop of links", dir_ / "loop1", MissingLast::create, ELOOP},
      {"empty", "", MissingLast::create, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared so that an error left over from an earlier row cannot satisfy the comparison below.
    errno = 0;
    EXPECT_EQ(openTrustedDirectory(c.path, c.missing, 0755), -1);
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_FALSE(pathExists(dir_ / "missing"));
  // With "no/such" the missing part is in the middle, so even MissingLast::create must not make
  // "no".
  EXPECT_FALSE(pathExists(dir_ / "no"));

  // With no mask the new directory gets exactly the mode passed in; a mask of 077 would turn 0755
  // into 0700.
  umask(0);
  expectOpens(dir_ / "made", dir_ / "made", MissingLast::create);
  EXPECT_EQ(permissionsOf(dir_ / "made"), 0755u);
}

// A user and a group of this test run's own, removed at its end.
class TestUser {
 public:
  explicit TestUser(const std::string& name) : name_(name) {
    made_ = std::system(("useradd --user-group --no-create-home " + name_).c_str()) == 0;
  }
  // A copy would remove the same account a second time when it is destroyed.
  TestUser(const TestUser&) = delete;
  TestUser& operator=(const TestUser&) = delete;
  ~TestUser() {
    if (!made_) return;
    // The final "true" discards both exit codes, because userdel may already have removed the
    // group and groupdel then fails.
    const std::string remove = "userdel " + name_ + " 2>/dev/null; groupdel " + name_ + " 2>/dev/null; true";
    if (std::system(remove.c_str()) != 0) ADD_FAILURE() << "cannot remove the user " << name_;
  }
  bool made() const { return made_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  bool made_ = false;
};

// Runs `check` in a child as `user` (its uid and its primary gid only) and
// returns its exit code.
int runAs(const TestUser& user, const std::function<int()>& check) {
  const std::string id = "id -u " + user.name() + " > /dev/null";
  if (std::system(id.c_str()) != 0) return 125;
  const pid_t child = fork();
  if (child == 0) {
    const passwd* entry = getpwnam(user.name().c_str());
    // The user id goes last, since a process that has given up root may no longer change its
    // groups. All three ids of each kind are set, so no saved root id remains to return to.
    if (entry == nullptr || setgroups(0, nullptr) != 0 || setresgid(entry->pw_gid, entry->pw_gid, entry->pw_gid) != 0 ||
        setresuid(entry->pw_uid, entry->pw_uid, entry->pw_uid) != 0) {
      _exit(125);
    }
    // _exit skips the destructors and exit handlers copied from the parent, which would otherwise
    // remove the directories and accounts still in use there.
    _exit(check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}

// Under umask 002 a user's directories are writable by the user's private
// group: accepted while that group is the user's alone, refused once it
// lists another member.
TEST_F(TrustedDirectoryTest, GroupWriteIsAcceptedOnlyForTheUsersPrivateGroup) {
  // The process id keeps the account names of test runs going on at the same time apart.
  const TestUser user("kilnt" + std::to_string(getpid()));
  const TestUser other("kilno" + std::to_string(getpid()));
  ASSERT_TRUE(user.made() && other.made());
  const std::string home = dir_ / "home";
  makeDirectories(home);
  // getpwnam returns storage that a later call may overwrite, so the ids are used right away.
  const passwd* entry = getpwnam(user.name().c_str());
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(chown(home.c_str(), entry->pw_uid, entry->pw_gid), 0);
  ASSERT_EQ(chmod(home.c_str(), 0775), 0);
  // 0 when accepted, 3 when it could not be walked; a refusal exits 1.
  const auto walk = [&] { return openTrustedDirectory(home, MissingLast::fail, 0) >= 0 ? 0 : 3; };
  EXPECT_EQ(runAs(user, walk), 0);
  // Mode and owner of the directory stay as they were; only the group's member list changes, so
  // the differing result below comes from that list.
  ASSERT_EQ(std::system(("gpasswd --add " + other.name() + " " + user.name() + " > /dev/null").c_str()), 0);
  EXPECT_EQ(runAs(user, walk), 1);
}

}  // namespace

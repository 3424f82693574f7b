// Work directories against another user on the same machine (uid 65534):
// a work root on a path someone else can change is refused before anything
// is written, a work directory is private whatever the umask, and another
// user can neither swap the work root during make nor hold a work
// directory's lock.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "pipeline_fixture.h"
#include "support/fixture.h"

namespace testing_support {
namespace {

class TrustTest : public PipelineTest {
 protected:
  TrustTest() {
    makeDirectories(path("victim/cat"));
    writeFile(path("victim/cat/precious"), "victim's file");
  }

  std::string refusal(const std::string& directory, const std::string& reason) const {
    return "kiln: will not work in " + directory + ": " + reason + "\n";
  }

  // A shell command run as uid 65534, in the fixture; its exit status.
  int asNobody(const std::string& command, const std::vector<std::string>& groups = {}) {
    std::vector<std::string> args = {"--reuid=65534", "--regid=65534"};
    if (groups.empty()) {
      args.emplace_back("--clear-groups");
    } else {
      std::string list;
      for (const std::string& group : groups) list += (list.empty() ? "" : ",") + group;
      args.push_back("--groups=" + list);
    }
    args.insert(args.end(), {"/bin/sh", "-c", command});
    return runProgram("/usr/bin/setpriv", args, {{"PATH", "/usr/bin:/bin"}}, top()).status;
  }

  // kiln under umask 002, as distributions set it for users with a
  // private group.
  RunResult kilnUnderUmask002(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-c", "umask 002 && exec \"$0\" \"$@\"", kilnPath()};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram("/bin/sh", all, env, top());
  }

  void expectVictimUntouched() const {
    EXPECT_EQ(entries(path("victim/cat")), std::vector<std::string>{"precious"});
    EXPECT_EQ(readFile(path("victim/cat/precious")), "victim's file");
  }
};

// The parent of the work root, or a directory above it, can be changed by
// another user: the run stops naming it, for a work root from the command
// line and from TMPDIR, in a real run and a dry run, with nothing written.
TEST_F(TrustTest, AWorkRootOnAPathOthersCanChangeIsRefusedBeforeAnythingIsWritten) {
  const struct {
    const char* label;
    mode_t mode;
    uid_t owner;
    gid_t group;
    const char* below;  // the work root's place under the unsafe directory
    const char* reason;
  } cases[] = {
      {"parent writable by others", 0777, 0, 0, "w", "others may write to it and it is not sticky"},
      {"parent writable by another group", 0775, 0, kNobody, "w", "its group may write to it and it is not sticky"},
      {"parent of another user", 0755, kNobody, kNobody, "w", "it belongs to another user"},
      {"grandparent writable by others", 0777, 0, 0, "safe/w", "others may write to it and it is not sticky"},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"-q", "--dry-run"}) {
      for (const bool fromOption : {true, false}) {
        SCOPED_TRACE(std::string(c.label) + " " + mode + (fromOption ? " --work-root" : " TMPDIR"));
        const std::string unsafe = path("shared");
        removeAll(unsafe);
        makeDirectories(unsafe + "/safe");
        if (!fromOption) makeDirectories(unsafe + "/" + c.below);
        ASSERT_EQ(chown(unsafe.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(unsafe.c_str(), c.mode), 0);
        const std::vector<std::string> before = entries(unsafe);
        std::vector<std::string> args = buildArgs("cat");
        args.emplace_back(mode);
        if (fromOption) {
          args.insert(args.end(), {"--work-root", unsafe + "/" + c.below});
        } else {
          env["TMPDIR"] = unsafe + "/" + c.below;
        }
        const RunResult r = kiln(args);
        env["TMPDIR"] = tmpDir();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, refusal(unsafe, c.reason));
        EXPECT_EQ(entries(unsafe), before);
        if (!fromOption) {
          EXPECT_EQ(entries(unsafe + "/" + c.below), std::vector<std::string>{});
        }
        EXPECT_FALSE(makeRan());
      }
    }
  }
}

// Where the rule lets kiln work, another user acting inside the build
// window cannot move the work root away and put a link to the victim's
// directory in its place: the product is kiln's own and nothing of the
// victim's is touched.
TEST_F(TrustTest, AnotherUserCannotSwapTheWorkRootDuringMake) {
  const struct {
    const char* label;
    mode_t mode;
  } cases[] = {
      {"parent of root", 0755},
      {"sticky parent anyone may write to", 01777},
      // The group "root" is root's private group: named after it, its primary
      // group, without other members.
      {"parent writable by the user's private group", 0775},
  };
  env["FAKE_MODE"] = "attack";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string parent = path("parent");
    removeAll(parent);
    removeAll(outDir());
    makeDirectories(outDir());
    makeDirectories(parent);
    ASSERT_EQ(chmod(parent.c_str(), c.mode), 0);
    const std::string root = parent + "/w";
    env["FAKE_ATTACK"] = "mv '" + root + "' '" + root + ".old' && ln -s '" + path("victim") + "' '" + root + "'";
    std::vector<std::string> args = buildArgs("cat");
    args.insert(args.end(), {"--work-root", root});
    const RunResult r = kiln(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(path("rec/attack-status")), "0\n") << readFile(path("rec/attack-out"));
    EXPECT_EQ(readFile(outDir() + "/cat"), "built " + root + "/cat/cat\n");
    EXPECT_FALSE(S_ISLNK(statusOf(outDir() + "/cat").st_mode));
    EXPECT_EQ(entries(parent), std::vector<std::string>{"w"});
    expectVictimUntouched();
  }
}

// A link on the work root's path is followed only when it is the user's or
// root's, and then only to a directory that passes the same rule.
TEST_F(TrustTest, AWorkRootThroughAnotherUsersLinkIsRefused) {
  const std::string sticky = path("sticky");
  makeDirectories(sticky);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  ASSERT_EQ(asNobody("mkdir " + sticky + "/theirs && ln -s " + sticky + "/theirs " + sticky + "/w"), 0);
  ASSERT_EQ(symlink((sticky + "/theirs").c_str(), path("mine").c_str()), 0);
  makeDirectories(path("good"));
  ASSERT_EQ(symlink(path("good").c_str(), path("mylink").c_str()), 0);
  const struct {
    const char* label;
    std::string root;
    std::string report;  // empty: built
  } cases[] = {
      {"another user's link", sticky + "/w", refusal(sticky + "/w", "it is a symbolic link of another user")},
      {"own link to another user's directory", path("mine"), refusal(sticky + "/theirs", "it belongs to another user")},
      {"own link to a safe directory", path("mylink"), ""},
  };
  for (const auto& c : cases) {
    for (const bool fromOption : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (fromOption ? " --work-root" : " TMPDIR"));
      removeAll(outDir());
      makeDirectories(outDir());
      std::vector<std::string> args = buildArgs("cat");
      if (fromOption) {
        args.insert(args.end(), {"--work-root", c.root});
      } else {
        env["TMPDIR"] = c.root;
      }
      const RunResult r = kiln(args);
      env["TMPDIR"] = tmpDir();
      if (c.report.empty()) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(entries(outDir()), std::vector<std::string>{"cat"});
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.report);
        EXPECT_FALSE(makeRan());
      }
      EXPECT_EQ(entries(sticky + "/theirs"), std::vector<std::string>{});
    }
  }
}

// A dry run looks at a named work directory that is there as a real run
// does, without opening, locking or changing it, and refuses what the real
// run refuses, with its report.
TEST_F(TrustTest, ADryRunRefusesTheWorkDirectoryARealRunRefuses) {
  const std::string work = path("w/cat");
  const struct {
    const char* label;
    std::function<void()> prepare;
    std::string report;
  } cases[] = {
      {"a link", [&] { ASSERT_EQ(symlink(path("victim/cat").c_str(), work.c_str()), 0); },
       refusal(work, "it is a symbolic link")},
      {"as kiln 1.1.0 made it", [&] { makeDirectories(work); },
       refusal(work,
               "its group or others have permissions on it (as older kilns made it); remove it, and kiln makes "
               "it afresh")},
      {"another user's",
       [&] {
         makeDirectories(work);
         ASSERT_EQ(chmod(work.c_str(), 0700), 0);
         ASSERT_EQ(chown(work.c_str(), kNobody, kNobody), 0);
       },
       refusal(work, "it belongs to another user")},
      {"a file", [&] { writeFile(work, ""); }, "kiln: cannot create directory " + work + ": Not a directory\n"},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"--dry-run", "-q"}) {
      SCOPED_TRACE(std::string(c.label) + " " + mode);
      removeAll(path("w"));
      makeDirectories(path("w"));
      c.prepare();
      std::vector<std::string> args = buildArgs("cat");
      args.insert(args.end(), {mode, "--work-root", path("w")});
      const RunResult r = kiln(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.report);
      EXPECT_FALSE(makeRan());
      expectVictimUntouched();
    }
  }
}

// Under umask 002 the work directory, its obj/ and kiln.mk are still the
// user's alone: a member of the user's group cannot plant make text in
// them, another user cannot open the directory to hold its lock, and the
// next run reuses it.
TEST_F(TrustTest, AReusedWorkDirectoryStaysPrivateUnderUmask002) {
  std::vector<std::string> args = buildArgs("cat");
  args.insert(args.end(), {"--work-root", path("w"), "--keep-work-dir"});
  const RunResult first = kilnUnderUmask002(args);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string work = path("w/cat");
  EXPECT_EQ(permissionsOf(path("w")), 0755u);
  EXPECT_EQ(permissionsOf(work), 0700u);
  EXPECT_EQ(permissionsOf(work + "/obj"), 0700u);
  EXPECT_EQ(permissionsOf(work + "/kiln.mk"), 0600u);

  const std::string plant = "echo '$(shell id -u > " + path("pwned") + ")'";
  EXPECT_NE(asNobody(plant + " >> " + work + "/obj/lines.d", {"0"}), 0);
  EXPECT_NE(asNobody(plant + " >> " + work + "/kiln.mk", {"0"}), 0);
  EXPECT_NE(asNobody("flock --nonblock " + work + " true"), 0);
  EXPECT_FALSE(pathExists(work + "/obj/lines.d"));

  removeAll(outDir() + "/cat");
  const RunResult again = kilnUnderUmask002(args);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(pathExists(path("pwned")));
}

}  // namespace
}  // namespace testing_support

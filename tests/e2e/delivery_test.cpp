// Delivery and work directories in a world that does not hold still: other
// kilns, planted files, other users. Every race is widened by the fake make,
// which acts inside the window, never by waiting for time to pass.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <regex>
#include <string>
#include <vector>

#include "pipeline_fixture.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// Adds a second temporary directory, on /dev/shm, to the pipeline's, so that a test can put the
// work and the product on one file system or on two. The helpers that prepare a run only change
// `env` and files under rec; the next kiln run picks them up.
class HostileWorldTest : public PipelineTest {
 protected:
  std::string existsMessage(const std::string& product) const {
    return "kiln: " + product + " already exists; kiln never replaces a product\n";
  }
  // The paths of one side of a delivery: work on the disk or on /dev/shm.
  void workOn(bool shm) { env["TMPDIR"] = shm ? shm_.path() : tmpDir(); }
  // Runs the fake make's `inner` kiln with these arguments.
  void innerKiln(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += arg + "\n";
    writeFile(path("rec/inner-args"), text);
    // Made beforehand so that a test can list it and find it empty when the inner run's make never
    // ran.
    makeDirectories(path("rec/inner"));
    env["FAKE_MODE"] = "inner";
    env["FAKE_KILN"] = kilnPath();
  }
  std::string inner(const char* what) const { return readFile(path(std::string("rec/inner-") + what)); }

  TempDir shm_{"/dev/shm"};
};

// Opens a FIFO without waiting for the other side, and closes it with this
// process: kiln and make never inherit it.
int openFifo(const std::string& fifo) {
  if (mkfifo(fifo.c_str(), 0600) != 0) return -1;
  // Open for both reading and writing, so on Linux the open returns at once, and a read here waits
  // for bytes instead of meeting an end of file when a writer leaves.
  return open(fifo.c_str(), O_RDWR | O_CLOEXEC);
}

TEST_F(HostileWorldTest, OfManyConcurrentDeliveriesOfOneProductExactlyOneWins) {
  constexpr int kRuns = 8;
  for (const bool shm : {false, true}) {
    SCOPED_TRACE(shm ? "across file systems" : "within one file system");
    // mkfifo fails on a name that exists, so the second round needs the FIFOs of the first gone;
    // the product has to go too, or each run would be refused.
    removeAll(path("rec"));
    makeDirectories(path("rec"));
    removeAll(path("out/cat"));
    workOn(shm);
    // Every make waits at the gate until all have arrived; then all deliver
    // at once.
    const int gate = openFifo(path("rec/gate"));
    const int arrived = openFifo(path("rec/arrived"));
    ASSERT_GE(gate, 0);
    ASSERT_GE(arrived, 0);
    env["FAKE_MODE"] = "gate";
    env["FAKE_GATE"] = path("rec/gate");
    env["FAKE_ARRIVED"] = path("rec/arrived");
    std::vector<std::future<RunResult>> runs;
    std::vector<std::string> args = buildArgs("cat");
    args.push_back("-v");
    // A run that ends without reaching make says so on the same FIFO, so a
    // faulty kiln fails the test instead of keeping the gate shut.
    for (int i = 0; i < kRuns; ++i) {
      runs.push_back(std::async(std::launch::async, [&] {
        RunResult r = kiln(args);
        if (write(arrived, "\n", 1) != 1) r.status = -2;
        return r;
      }));
    }
    // A run held at the gate cannot end, so before the gate opens each run adds one line: its
    // make's arrival, or its own end without make. Eight lines therefore account for all eight
    // runs.
    for (int lines = 0; lines < kRuns;) {
      char c;
      ASSERT_EQ(read(arrived, &c, 1), 1);
      if (c == '\n') ++lines;
    }
    // This test writes nothing to the gate: readers of a FIFO get end of file when its last writer
    // closes, and that lets the makes go on together.
    close(gate);
    std::vector<RunResult> results;
    for (auto& run : runs) results.push_back(run.get());
    close(arrived);

    int winners = 0;
    std::string winnersProduct;
    for (const RunResult& r : results) {
      if (r.status == 0) {
        ++winners;
        const std::string moveLine = lines(r.out).back();
        // Skips three characters and takes the text up to the next blank: in "mv /t/x/cat /o/cat"
        // that blank is at 11, and the 11 - 3 = 8 characters from 3 are "/t/x/cat".
        winnersProduct = moveLine.substr(3, moveLine.find(' ', 3) - 3);
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, existsMessage(path("out/cat")));
      }
    }
    EXPECT_EQ(winners, 1);
    // The product holds the path it was built at, so this ties the delivered file to the run that
    // reported success; a loser's bytes under a winner's status would show.
    EXPECT_EQ(readFile(path("out/cat")), "built " + winnersProduct + "\n");
    EXPECT_EQ(entries(outDir()), std::vector<std::string>{"cat"});
  }
}

TEST_F(HostileWorldTest, WhatAppearsAtTheProductsPlaceDuringTheBuildIsNeverReplaced) {
  writeFile(path("victim"), "victim's bytes");
  const TempDir shmOut("/dev/shm");
  enum Where { sameDisk, workOnShm, outputOnShm };
  const struct {
    const char* label;
    const char* mode;
    std::string linkTarget;
    Where where;
  } cases[] = {
      {"a file, then a rename", "plant", "", sameDisk},
      {"a file, then a copy to the disk", "plant", "", workOnShm},
      {"a file, then a copy to /dev/shm", "plant", "", outputOnShm},
      {"a link, then a rename", "plant-link", path("victim"), sameDisk},
      {"a link, then a copy to the disk", "plant-link", path("victim"), workOnShm},
      {"a link, then a copy to /dev/shm", "plant-link", path("victim"), outputOnShm},
      {"a dangling link, then a copy", "plant-link", path("nothing"), workOnShm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = c.where == outputOnShm ? shmOut / "out" : outDir();
    // Clears what the case before planted, which would otherwise stop the run before its make.
    removeAll(out);
    makeDirectories(out);
    workOn(c.where == workOnShm);
    env["FAKE_MODE"] = c.mode;
    env["FAKE_PLANT"] = out + "/cat";
    env["FAKE_LINK_TARGET"] = c.linkTarget;
    const RunResult r = kiln({"--input", kitFile(), "--target", "cat", "--output-dir", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, existsMessage(out + "/cat"));
    EXPECT_EQ(entries(out), std::vector<std::string>{"cat"});
    // Reading a planted link would give its target's bytes, or fail on the dangling one; the
    // targets are looked at after the loop.
    if (c.linkTarget.empty()) {
      EXPECT_EQ(readFile(out + "/cat"), "planted\n");
    }
  }
  EXPECT_EQ(readFile(path("victim")), "victim's bytes");
  // A copy written through the dangling link would have created this file.
  EXPECT_FALSE(pathExists(path("nothing")));
}

TEST_F(HostileWorldTest, ASecondRunOnOneNamedWorkDirectoryIsToldItIsInUse) {
  makeDirectories(path("out2"));
  std::vector<std::string> args = buildArgs("cat");
  args.insert(args.end(), {"--work-root", path("w")});
  // The same target and work root, so both runs come to w/cat; an output directory of its own, so
  // that the product's place cannot be why the second is refused.
  std::vector<std::string> second = {"--input",      kitFile(),    "--target",    "cat",
                                     "--output-dir", path("out2"), "--work-root", path("w")};
  innerKiln(second);
  const RunResult r = kiln(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(inner("status"), "1\n");
  // The inner kiln inherits the first one's lock descriptor by way of make, yet is refused: it
  // opens w/cat afresh, and flock treats a separate open of the same directory as a rival.
  EXPECT_EQ(inner("err"), "kiln: the work directory " + path("w/cat") + " is in use by another kiln\n");
  EXPECT_EQ(entries(path("rec/inner")), std::vector<std::string>{}) << "the second run's make never ran";
  EXPECT_EQ(readFile(path("out/cat")), "built " + path("w/cat/cat") + "\n");
  EXPECT_EQ(entries(path("out2")), std::vector<std::string>{});
  EXPECT_EQ(entries(path("w")), std::vector<std::string>{});

  // Once the first run has removed it, the directory is free again.
  env.erase("FAKE_MODE");
  const RunResult again = kiln(second);
  ASSERT_EQ(again.status, 0) << again.err;
}

// Another user prepared W/NAME, or could write into it: kiln, run as an
// unprivileged user, refuses it before writing anything.
TEST_F(HostileWorldTest, AReusedWorkDirectoryOthersCouldHavePreparedIsRefused) {
  ASSERT_EQ(chmod(outDir().c_str(), 0777), 0);
  const struct {
    const char* label;
    // 0 is root. Root's directories are trusted on the way to the work root, but a reused one must
    // belong to the user that kiln runs as.
    uid_t owner;
    mode_t mode;
    const char* reason;
  } cases[] = {
      {"owned by another user", 0, 0755, "it belongs to another user"},
      {"writable by its group", kNobody, 0775, "its group or others may write to it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    removeAll(path("w"));
    makeDirectories(path("w/cat"));
    ASSERT_EQ(chown(path("w/cat").c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(path("w/cat").c_str(), c.mode), 0);
    std::vector<std::string> args = buildArgs("cat");
    args.insert(args.end(), {"--work-root", path("w")});
    const RunResult r = unprivilegedKiln(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kiln: will not work in " + path("w/cat") + ": " + c.reason + "\n");
    EXPECT_EQ(entries(path("w/cat")), std::vector<std::string>{});
    EXPECT_FALSE(makeRan());
  }
}

// Linking the copy into place needs no privilege.
TEST_F(HostileWorldTest, ACopyAcrossFileSystemsIsDeliveredForAnUnprivilegedUser) {
  ASSERT_EQ(chmod(outDir().c_str(), 0777), 0);
  ASSERT_EQ(chmod(shm_.path().c_str(), 0777), 0);
  workOn(true);
  const RunResult r = unprivilegedKiln(buildArgs("cat"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(path("out/cat")).rfind("built " + shm_.path() + "/kiln-", 0), 0u);
  EXPECT_EQ(permissionsOf(path("out/cat")), 0755u);
  EXPECT_EQ(statusOf(path("out/cat")).st_uid, kNobody);
  EXPECT_EQ(entries(outDir()), std::vector<std::string>{"cat"});
}

TEST_F(HostileWorldTest, KilnMkIsNotWrittenThroughALink) {
  writeFile(path("victim"), "victim's bytes");
  makeDirectories(path("w/cat"));
  ASSERT_EQ(chmod(path("w/cat").c_str(), 0755), 0);
  ASSERT_EQ(symlink(path("victim").c_str(), path("w/cat/kiln.mk").c_str()), 0);
  std::vector<std::string> args = buildArgs("cat");
  args.insert(args.end(), {"--work-root", path("w")});
  const RunResult r = kiln(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kiln: cannot open " + path("w/cat/kiln.mk") + " (mode w): Too many levels of symbolic links\n");
  EXPECT_EQ(readFile(path("victim")), "victim's bytes");
  EXPECT_FALSE(makeRan());
}

// A FIFO with nobody writing to it, where kiln looks for something: kiln
// neither waits for a writer nor opens the product's place.
TEST_F(HostileWorldTest, FifosNeverMakeKilnWait) {
  makeDirectories(path("kit2/src"));
  ASSERT_EQ(mkfifo(path("kit2/Kilnfile").c_str(), 0644), 0);
  makeDirectories(path("fifos"));
  ASSERT_EQ(mkfifo(path("fifos/cc").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(path("out/cat").c_str(), 0644), 0);
  for (const char* mode : {"--dry-run", "-q"}) {
    SCOPED_TRACE(mode);
    RunResult r = kiln({"--input", kitFile(), "--target", "cat", "--output-dir", outDir(), mode});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, existsMessage(path("out/cat")));

    Environment fifoEnv = env;
    fifoEnv["KILN_KIT_PATH"] = path("kit2");
    fifoEnv["PATH"] = path("fifos") + ":" + path("bin");
    removeAll(path("out2"));
    makeDirectories(path("out2"));
    r = runKiln({"--target", "tac", "--output-dir", path("out2"), mode}, fifoEnv, top(), kFakeBuildBound);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_NE(makeConfig().find("KILN_CC := " + path("fifos/cc") + "\n"), std::string::npos) << makeConfig();
  EXPECT_NE(makeCwd(), sourceDir());
  // make ran in the sources of kit2, so that kit was taken although its Kilnfile is a FIFO.
  EXPECT_EQ(makeCwd(), path("kit2/src"));
}

TEST_F(HostileWorldTest, APathMakeCannotHoldIsRefusedBeforeMakeRuns) {
  const std::string root = path("a\nb");
  makeDirectories(root);
  env["TMPDIR"] = root;
  for (const char* mode : {"--dry-run", "-q"}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> args = buildArgs("cat");
    args.push_back(mode);
    const RunResult r = kiln(args);
    EXPECT_EQ(r.status, 1);
    // Either of two paths may be named. `root` goes into the pattern unescaped, so a dot in it
    // would match any character.
    EXPECT_TRUE(std::regex_match(
        withTemplate(r.err),
        std::regex("kiln: make cannot read a path with a newline in it: " + root + "/kiln-XXXXXX/(obj|kiln\\.mk)\n")))
        << r.err;
    EXPECT_FALSE(makeRan());
  }
}

TEST_F(HostileWorldTest, AMakePathWithAnEqualsSignIsRunNotAssigned) {
  makeDirectories(sourceDir() + "/X=bin");
  writeFile(sourceDir() + "/X=bin/gmake", readFile(path("bin/gmake")), 0755);
  // Relative, so the path formed is X=bin/gmake and starts like an assignment; an absolute
  // directory would put a slash in front and the test would show nothing.
  env["KILN_TOOLDIR"] = "X=bin";
  std::vector<std::string> args = buildArgs("cat");
  args.push_back("-v");
  const RunResult r = kiln(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(makeArgv()[0], "X=bin/gmake");
  // The quotes matter to whoever pastes the line into a shell, which takes a bare X=bin/gmake for
  // a variable assignment and would go on to run -r.
  EXPECT_NE(r.out.find("\n'X=bin/gmake' -r -j1 -Oline KILN_MK="), std::string::npos) << r.out;
}

// The real GNU make on a small kit that names files with blanks: a work root
// full of make text reaches make as plain bytes, and the build succeeds.
TEST_F(HostileWorldTest, AWorkRootOfMakeTextRunsNothingWithTheRealMake) {
  // Blanks need two kinds of care here. `space` holds one blank, made by replacing the x in "x",
  // and each blank of KILN_MK gets a backslash because include splits its names at blanks. `q`
  // wraps a path in single quotes for the shell and turns a quote inside it into '\'', so it's
  // becomes 'it'\''s'.
  writeFile(sourceDir() + "/Makefile",
            "space := $(subst x, ,x)\n"
            "include $(subst $(space),\\ ,$(KILN_MK))\n"
            "q = '$(subst ','\\'',$(1))'\n"
            "all:\n"
            "\t$(KILN_CC) -o $(call q,$(KILN_BUILDDIR)/hello) $(call q,$(KILN_SRCDIR)/hello.c)\n"
            "\t$(KILN_INSTALL) -m 0755 $(call q,$(KILN_BUILDDIR)/hello) $(call q,$(KILN_PRODUCT))\n");
  writeFile(sourceDir() + "/hello.c", "#include <stdio.h>\nint main(void) { puts(\"hello\"); return 0; }\n");
  env["PATH"] = "/usr/bin:/bin";
  // Each piece is one that make or a shell would act on: both call brackets, a doubled dollar that
  // becomes a call if the text is expanded twice, a comment sign and quotes. The file names
  // differ, so a leftover tells which call ran.
  const std::string hostile = "w $(shell touch pwned1) ${shell touch pwned2} $$(shell touch pwned3) #4 'q'";
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named work directory" : "unique work directory");
    const std::string root = path(hostile);
    makeDirectories(root);
    std::vector<std::string> args = buildArgs("cat");
    if (named) {
      args.insert(args.end(), {"--work-root", root});
    } else {
      env["TMPDIR"] = root;
    }
    const RunResult r = kiln(args);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(runProgram(path("out/cat"), {}, {}, top()).out, "hello\n");
    // touch with a bare name leaves its file in the directory the command ran in, so the likely
    // ones are listed.
    for (const std::string& dir : {top(), sourceDir(), root}) {
      for (const std::string& name : entries(dir)) EXPECT_NE(name.rfind("pwned", 0), 0u) << dir << "/" << name;
    }
    EXPECT_EQ(entries(root), std::vector<std::string>{});
    // kiln replaces no product, so the second round needs this place free.
    removeAll(path("out/cat"));
  }
}

}  // namespace

// Interrupts through a real process group: the terminal's keyboard signals
// to the whole foreground group, SIGTERM and SIGHUP to kiln alone, and a
// kill that gives kiln no chance to say anything.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "detached_kiln.h"
#include "pipeline_fixture.h"

namespace testing_support {
namespace {

constexpr char kFailedReport[] = "kiln: the build of cat failed\n";

std::string describe(int status) {
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

class InterruptTest : public PipelineTest {
 protected:
  InterruptTest() {
    env["FAKE_MODE"] = "wait";
    makeFifo(path("rec/ready"));
  }

  std::vector<std::string> args() const {
    std::vector<std::string> all = buildArgs("cat");
    all.insert(all.end(), {"--log", path("log")});
    return all;
  }

  // kiln run with `arguments`, its make waiting in the middle of the build.
  std::unique_ptr<DetachedKiln> startWaitingBuild(const std::vector<std::string>& arguments) {
    auto kiln = std::make_unique<DetachedKiln>(arguments, env, top(), path("stdout"), path("stderr"));
    EXPECT_TRUE(kiln->awaitFifo(path("rec/ready"))) << readFile(path("stderr"));
    return kiln;
  }

  std::string workDir() const {
    const std::vector<std::string> work = entries(tmpDir());
    return work.size() == 1 ? tmpDir() + "/" + work[0] : "";
  }

  // Starts a build whose make waits, sends `signal` to kiln alone, and
  // expects kiln to die by it, having waited for the whole build to end.
  void expectKilnAloneEndedBy(int signal, const std::vector<std::string>& arguments) {
    removeAll(tmpDir());
    makeDirectories(tmpDir());
    const auto kiln = startWaitingBuild(arguments);
    ASSERT_EQ(kill(kiln->pid(), signal), 0);
    const int status = kiln->wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << describe(status);
    EXPECT_TRUE(kiln->groupIsGone()) << "processes of the build outlived kiln";
    expectFailedBuildReported();
  }

  void expectFailedBuildReported() const {
    const std::string err = readFile(path("stderr"));
    const std::string log = readFile(path("log"));
    EXPECT_TRUE(err.ends_with(kFailedReport)) << err;
    EXPECT_TRUE(log.ends_with(kFailedReport)) << log;
    EXPECT_EQ(entries(outDir()), std::vector<std::string>{});
    // Left behind, as after any failure.
    EXPECT_NE(workDir(), "");
  }
};

// Ctrl-C and Ctrl-\ reach make directly; kiln reports and then dies by the
// same signal, so a calling shell sees an interrupted command and stops:
// also when make stops with a failure status of its own instead of dying by
// the signal.
TEST_F(InterruptTest, KeyboardSignalToTheGroupStopsMakeAndEndsKilnByIt) {
  for (const char* onInterrupt : {"die", "exit"}) {
    env["FAKE_ON_INTERRUPT"] = onInterrupt;
    for (const int signal : {SIGINT, SIGQUIT}) {
      SCOPED_TRACE(std::string("make's reaction: ") + onInterrupt + ", " + strsignal(signal));
      removeAll(tmpDir());
      makeDirectories(tmpDir());
      const auto kiln = startWaitingBuild(args());
      ASSERT_EQ(kill(-kiln->pid(), signal), 0);
      const int status = kiln->wait();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << describe(status);
      expectFailedBuildReported();
    }
  }
}

// Sent to kiln alone, the signal is passed on to make, kiln waits for make
// to end, reports, and dies by the signal. Nothing of the build outlives
// kiln, so nothing more is written into the work directory.
TEST_F(InterruptTest, EndingSignalToKilnAloneIsPassedOnAndNoBuildOutlivesKiln) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    expectKilnAloneEndedBy(signal, args());
    // Written by make after its job had ended: kiln waited for that.
    EXPECT_EQ(readFile(workDir() + "/stopped"), "stopped\n");
  }
}

// The log holds every step up to the moment kiln was killed.
TEST_F(InterruptTest, LogOfAKilledKilnHoldsEveryStepSoFar) {
  const auto kiln = startWaitingBuild(args());
  const std::string work = workDir();
  ASSERT_EQ(kill(kiln->pid(), SIGKILL), 0);
  kiln->wait();
  EXPECT_EQ(readFile(path("log")), "# build " + outDir() + "/cat from target cat\n" + "mkdir " + work + "\n" +
                                       "mkdir " + work + "/obj\n" + "cd " + sourceDir() + "\n" + path("bin/gmake") +
                                       " -r -j1 -Oline KILN_MK='" + work + "/kiln.mk'\n");
}

// True when the process ends within `milliseconds`; it is reaped then (the
// test process adopts what a killed kiln leaves behind).
bool endsWithin(pid_t pid, int milliseconds) {
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return false;
  pollfd ended = {process, POLLIN, 0};
  const bool gone = poll(&ended, 1, milliseconds) == 1;
  close(process);
  if (gone) waitpid(pid, nullptr, 0);
  return gone;
}

// kiln killed outright: its make goes on building in the named work
// directory and holds the lock it inherited, so a second kiln is told the
// directory is in use until that build has ended, and may then reuse it.
TEST_F(InterruptTest, AnOrphanedBuildHoldsTheWorkDirectoryLockUntilItEnds) {
  std::vector<std::string> named = buildArgs("cat");
  named.insert(named.end(), {"--work-root", path("w")});
  const auto first = startWaitingBuild(named);
  ASSERT_EQ(kill(first->pid(), SIGKILL), 0);
  first->wait();
  const std::vector<std::string> pids = lines(readFile(path("rec/pids")));
  ASSERT_EQ(pids.size(), 2u);

  env["FAKE_MODE"] = "product";
  const RunResult busy = kiln(named);
  EXPECT_EQ(busy.status, 1);
  EXPECT_EQ(busy.err, "kiln: the work directory " + path("w/cat") + " is in use by another kiln\n");
  EXPECT_EQ(entries(outDir()), std::vector<std::string>{});

  // The orphaned make passes SIGTERM on to its job and ends.
  ASSERT_EQ(kill(std::stoi(pids[0]), SIGTERM), 0);
  ASSERT_TRUE(endsWithin(std::stoi(pids[0]), 5000)) << "the orphaned make did not end on SIGTERM";
  EXPECT_EQ(readFile(path("w/cat/stopped")), "stopped\n");
  const RunResult free = kiln(named);
  EXPECT_EQ(free.status, 0) << free.err;
  EXPECT_EQ(readFile(outDir() + "/cat"), "built " + path("w/cat/cat") + "\n");
}

// Nothing kiln has open reaches make but the lock of a named work
// directory: the log is close-on-exec.
TEST_F(InterruptTest, MakeInheritsNoFileOfKiln) {
  env["FAKE_MODE"] = "product";
  const RunResult r = kiln(args());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> open = lines(readFile(path("rec/fds")));
  EXPECT_FALSE(open.empty());
  for (const std::string& file : open) EXPECT_EQ(file.find(path("log")), std::string::npos) << file;
}

// With the real GNU make, which passes SIGTERM on to its jobs. /bin/sh does
// not replace itself with make's command line of its own accord: a signal
// to the shell alone would end the shell and leave make building. (The
// recipe's own shell execs its job, so make's signal reaches the job.)
class RealMakeInterruptTest : public InterruptTest {
 protected:
  RealMakeInterruptTest() {
    writeFile(sourceDir() + "/Makefile",
              "include $(KILN_MK)\n"
              "$(KILN_PRODUCT):\n"
              "\techo ready > '" +
                  path("rec/ready") + "'; exec sleep 1000\n");
    env["PATH"] = path("bin") + ":/usr/bin:/bin";
  }
  std::vector<std::string> realArgs() const {
    std::vector<std::string> all = args();
    all.insert(all.end(), {"--gmake", "/usr/bin/make"});
    return all;
  }
};

// Any of the four sent to kiln alone stops make and its jobs; the keyboard's
// two are not swallowed either (make does not pass those on, so it gets
// SIGTERM for them), and kiln delivers nothing and dies by the signal.
TEST_F(RealMakeInterruptTest, SignalToKilnAloneStopsMakeAndItsJobs) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    expectKilnAloneEndedBy(signal, realArgs());
  }
}

TEST_F(RealMakeInterruptTest, InterruptToTheGroupEndsKilnByIt) {
  const auto kiln = startWaitingBuild(realArgs());
  ASSERT_EQ(kill(-kiln->pid(), SIGINT), 0);
  const int status = kiln->wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << describe(status);
  expectFailedBuildReported();
}

}  // namespace
}  // namespace testing_support

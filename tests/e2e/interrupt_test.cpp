// Interrupts through a real process group: the terminal's keyboard signals
// to the whole foreground group, SIGTERM and SIGHUP to kiln alone, and a
// kill that gives kiln no chance to say anything.
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "detached_kiln.h"
#include "pipeline_fixture.h"

namespace testing_support {
namespace {

constexpr char kFailedReport[] = "kiln: the build of cat failed\n";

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

std::string describe(int status) {
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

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
    removeAll(tmpDir());
    makeDirectories(tmpDir());
    const auto kiln = startWaitingBuild(args());
    ASSERT_EQ(kill(kiln->pid(), signal), 0);
    const int status = kiln->wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << describe(status);
    EXPECT_TRUE(kiln->groupIsGone()) << "processes of the build: " << readFile(path("rec/pids"));
    // Written by make after its job had ended: kiln waited for that.
    EXPECT_EQ(readFile(workDir() + "/stopped"), "stopped\n");
    expectFailedBuildReported();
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

// Nothing kiln has open reaches make: the log is close-on-exec.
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

TEST_F(RealMakeInterruptTest, TermToKilnAloneStopsMakeAndItsJobs) {
  const auto kiln = startWaitingBuild(realArgs());
  ASSERT_EQ(kill(kiln->pid(), SIGTERM), 0);
  const int status = kiln->wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describe(status);
  EXPECT_TRUE(kiln->groupIsGone());
  expectFailedBuildReported();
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

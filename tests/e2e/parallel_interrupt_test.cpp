// Interrupts and kills of a parallel --all with the real GNU make: three
// makes run at once, each with a recipe that waits, when the signal comes.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "detached_kiln.h"
#include "pipeline_fixture.h"

using namespace testing_support;

namespace {

constexpr int kWidth = 3;
constexpr int kReadyWaitMs = 20000;
constexpr auto kCleanUpWait = std::chrono::seconds(5);

std::string describe(int status) {
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

class ParallelInterruptTest : public PipelineTest {
 protected:
  ParallelInterruptTest() {
    // A sleep of the fixture's own, so that every process of the build
    // names the fixture on its command line.
    writeFile(path("bin/nap"), readFile("/bin/sleep"), 0755);
    writeFile(sourceDir() + "/Makefile",
              "include $(KILN_MK)\n"
              "$(KILN_PRODUCT):\n"
              "\techo ready > '" +
                  path("rec/ready") + "'; exec '" + path("bin/nap") + "' 1000\n");
    env["PATH"] = path("bin") + ":/usr/bin:/bin";
    makeFifo(path("rec/ready"));
    // Held open for writing too, so that no recipe blocks on opening it.
    ready_ = open(path("rec/ready").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  ~ParallelInterruptTest() override { close(ready_); }

  std::unique_ptr<DetachedKiln> startWaitingBuilds() {
    const std::vector<std::string> args = {
        "--input", kitFile(),       "--all",      "--output-dir",        outDir(), "--log", path("log"),
        "--gmake", "/usr/bin/make", "--parallel", std::to_string(kWidth)};
    auto kiln = std::make_unique<DetachedKiln>(args, env, top(), path("stdout"), path("stderr"));
    EXPECT_TRUE(awaitReady(kWidth)) << "not every make started its recipe: " << readFile(path("stderr"));
    return kiln;
  }

  // Waits, a bounded time, until `count` recipes have said they are ready.
  bool awaitReady(int count) const {
    std::string said;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
    while (static_cast<int>(std::count(said.begin(), said.end(), '\n')) < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd fd = {ready_, POLLIN, 0};
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[256];
      const ssize_t n = read(ready_, buffer, sizeof buffer);
      if (n > 0) said.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  // The processes (zombies aside) whose command line names the fixture.
  std::vector<std::string> buildProcesses() const {
    std::vector<std::string> found;
    DIR* proc = opendir("/proc");
    for (dirent* entry; (entry = readdir(proc)) != nullptr;) {
      const std::string name = entry->d_name;
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string cmdline;
      try {
        cmdline = readFile("/proc/" + name + "/cmdline");
      } catch (...) {
        continue;
      }
      for (char& c : cmdline) {
        if (c == '\0') c = ' ';
      }
      if (cmdline.find(top()) != std::string::npos) found.push_back(name + ": " + cmdline);
    }
    closedir(proc);
    return found;
  }

  // What a killed kiln's members do on their own: bounded, and the test
  // says what is still there.
  std::vector<std::string> buildProcessesAfterCleanUp() const {
    const auto end = std::chrono::steady_clock::now() + kCleanUpWait;
    std::vector<std::string> left = buildProcesses();
    while (!left.empty() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      left = buildProcesses();
    }
    return left;
  }

  // The build in front reported, nothing was delivered, and only its work
  // directory stays: the builds behind it left none.
  void expectEndedAsTheBuildInFront() const {
    const std::string report = "kiln: the build of cat failed\n";
    EXPECT_TRUE(readFile(path("stderr")).ends_with(report)) << readFile(path("stderr"));
    EXPECT_TRUE(readFile(path("log")).ends_with(report)) << readFile(path("log"));
    EXPECT_EQ(entries(outDir()), std::vector<std::string>{});
    EXPECT_EQ(entries(tmpDir()).size(), 1u);
  }

 private:
  int ready_ = -1;
};

// The terminal's keys reach kiln's group, which holds kiln alone here: kiln
// hands them to the build in front; TERM and HUP are sent to kiln alone.
TEST_F(ParallelInterruptTest, EachSignalStopsEveryMakeAndEndsKilnByIt) {
  const struct {
    int signal;
    bool toGroup;
  } cases[] = {{SIGINT, true}, {SIGQUIT, true}, {SIGTERM, false}, {SIGHUP, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    removeAll(tmpDir());
    makeDirectories(tmpDir());
    const auto kiln = startWaitingBuilds();
    ASSERT_EQ(kill(c.toGroup ? -kiln->pid() : kiln->pid(), c.signal), 0);
    const int status = kiln->wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << describe(status);
    EXPECT_EQ(buildProcesses(), std::vector<std::string>{});
    expectEndedAsTheBuildInFront();
  }
}

// Killed outright, kiln can do nothing; its builds see it gone and stop
// with everything they started, and the ones behind remove their work.
TEST_F(ParallelInterruptTest, NoMakeOutlivesAKilledKiln) {
  const auto kiln = startWaitingBuilds();
  ASSERT_EQ(kill(kiln->pid(), SIGKILL), 0);
  kiln->wait();
  EXPECT_EQ(buildProcessesAfterCleanUp(), std::vector<std::string>{});
  EXPECT_EQ(entries(tmpDir()).size(), 1u);
  EXPECT_TRUE(readFile(path("log")).starts_with("# build " + outDir() + "/cat from target cat\n"));
}

}  // namespace

// An interrupt at each step outside make, made for real: a hook raises the
// signal at the chosen moment of the step. kiln removes the temporary files
// it made in the output directory, reports and dies by the same signal.
#include "cli/interrupts.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/workdir.h"
#include "support/fixture.h"
#include "support/tempdir.h"
#include "unit/hooks.h"

using testing_support::entries;
using testing_support::makeDirectories;
using testing_support::pathExists;
using testing_support::quoted;
using testing_support::readFile;
using testing_support::statusOf;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

class InterruptTest : public testing_support::KilnTest {
 protected:
  // Runs `step` in a child with the handler installed and a log open, and
  // expects it to die by `signal` with the interrupt report in both places.
  void expectInterrupted(const std::function<void()>& step, int signal) {
    const std::string log = logDir_ / "kiln.log";
    EXPECT_EXIT(
        {
          settings().logFile = std::fopen(log.c_str(), "w");
          handleInterrupts();
          step();
        },
        testing::KilledBySignal(signal), "^" + quoted(interruptReport(signal)) + "$");
    EXPECT_EQ(readFile(log), interruptReport(signal));
  }

  TempDir logDir_;
  TempDir out_{"/tmp"};
  TempDir shm_{"/dev/shm"};
};

// Raises `signal` once `hook`'s condition holds, from inside the hooked call.
std::function<bool(const char*)> raiseWhen(const char* part, int signal) {
  return [part, signal](const char* path) {
    if (!contains(path, part)) return false;
    raise(signal);
    return true;
  };
}

TEST_F(InterruptTest, DuringTheProbeTheProbeFileGoes) {
  for (const int signal : kInterruptSignals) {
    SCOPED_TRACE(strsignal(signal));
    expectInterrupted(
        [&] {
          hooks::afterOpen(raiseWhen(".kiln-probe-", signal));
          probeNewFile(out_ / "cat");
        },
        signal);
    EXPECT_EQ(entries(out_.path()), std::vector<std::string>{});
  }
}

// Across file systems, the copy's own file goes: unnamed, it goes with the
// process; under a hidden name, the handler removes it.
TEST_F(InterruptTest, DuringTheCopyTheCopysFileGoes) {
  writeFile(shm_ / "cat", testing_support::pattern(4 * kCopyBlockSize), 0755);
  for (const bool unnamed : {true, false}) {
    for (const int signal : kInterruptSignals) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (unnamed ? ", O_TMPFILE" : ", a hidden name"));
      expectInterrupted(
          [&] {
            if (!unnamed) hooks::refuseUnnamedFiles();
            hooks::afterFwrite([signal] { return raise(signal) == 0; });
            moveFile(shm_ / "cat", out_ / "cat");
          },
          signal);
      EXPECT_EQ(entries(out_.path()), std::vector<std::string>{});
      EXPECT_TRUE(pathExists(shm_ / "cat"));
    }
  }
}

// The work directory stays, as after any failure; nothing else is made.
TEST_F(InterruptTest, WhileTheWorkDirectoryIsMadeItStays) {
  const TempDir root;
  for (const int signal : kInterruptSignals) {
    SCOPED_TRACE(strsignal(signal));
    testing_support::removeAll(root / "w");
    makeDirectories(root / "w");
    settings().workRoot = root / "w";
    expectInterrupted(
        [&] {
          hooks::afterMkdtemp(raiseWhen("kiln-", signal));
          makeWorkDirectory("cat");
        },
        signal);
    const std::vector<std::string> made = entries(root / "w");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].rfind("kiln-", 0), 0u);
  }
}

TEST_F(InterruptTest, DuringTheRemovalTheRestOfTheTreeStays) {
  const TempDir root;
  for (const int signal : kInterruptSignals) {
    SCOPED_TRACE(strsignal(signal));
    testing_support::removeAll(root / "work");
    makeDirectories(root / "work/obj");
    for (const char* name : {"a", "b", "c"}) writeFile(root / "work/obj/" + name + ".o", name);
    expectInterrupted(
        [&] {
          int removals = 0;
          hooks::beforeUnlinkat([&removals, signal](int, const char*, int) {
            if (++removals < 2) return false;
            raise(signal);
            return true;
          });
          removeTree(root / "work");
        },
        signal);
    // One file went before the interrupt, the rest of the tree stays.
    EXPECT_EQ(entries(root / "work/obj").size(), 2u);
  }
}

}  // namespace

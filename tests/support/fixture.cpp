/*
 * Gives tests a known starting state and ways to check code that ends the process. A checked
 * operation runs in a child, so an exit, dropped privileges or an opened log leave the test
 * program as it was. expectFatal and expectSucceeds make a Watchdog inside that child; its alarm
 * and message buffer belong to the whole process, so a process can have one watchdog at a time.
 * KilnTest saves the surrounding state before a case and puts it back afterwards.
 */
#include "support/fixture.h"

#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/settings.h"
#include "fs/workdir.h"
#include "support/tempdir.h"
#include "tools/toollookup.h"

namespace testing_support {

namespace {

// saved_ in KilnTest has one slot for each name here, matched by index, so a further name needs a
// larger array.
const char* const kVariables[] = {kToolRootEnvVar, kToolDirEnvVar, kToolSearchPathEnvVar, kWorkRootEnvVar};

std::optional<std::string> readVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string quoted(const std::string& text) {
  std::string result;
  for (const char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) result += '\\';
    result += c;
  }
  return result;
}

void setVariable(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

int runUnprivileged(const std::function<int()>& check) {
  // Output still in the stdio buffers would be copied by the fork and could come out twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The groups go first and the user last, since a process that has given up root may no longer
    // change its groups.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
    if (geteuid() != kNobody || getegid() != kNobody) _exit(125);
    _exit(check());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // Byte 1 is 7, and byte 251 is (1757 + 1) % 251 = 1 rather than 0 again, so a stretch of 251
  // bytes differs from the one before it.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 251);
  return bytes;
}

namespace {

// The text the watchdog writes, kept where its signal handler can reach it.
char watchdogMessage[256];

void watchdogExpired(int /*signal*/) {
  const ssize_t written = write(STDERR_FILENO, watchdogMessage, std::strlen(watchdogMessage));
  (void)written;
  _exit(1);
}

}  // namespace

Watchdog::Watchdog(std::chrono::seconds bound, const char* what) {
  // The text is made here because snprintf is not allowed in a signal handler, while write and
  // _exit are.
  std::snprintf(watchdogMessage, sizeof watchdogMessage, "%s within %lld s\n", what,
                static_cast<long long>(bound.count()));
  struct sigaction action {};
  action.sa_handler = watchdogExpired;
  sigaction(SIGALRM, &action, nullptr);
  alarm(static_cast<unsigned>(bound.count()));
}

Watchdog::~Watchdog() {
  alarm(0);
  signal(SIGALRM, SIG_DFL);
}

// The watchdog ends the child with status 1 too, so it is the message that tells a timeout from
// the expected end.
void expectFatal(const std::function<void()>& operation, const std::string& message, const std::string& logged) {
  const TempDir logDir;
  const std::string log = logDir / "kiln.log";
  EXPECT_EXIT(
      {
        const Watchdog watchdog(kOperationBound, "the operation did not end");
        settings().logFile = std::fopen(log.c_str(), "w");
        operation();
      },
      testing::ExitedWithCode(1), "^" + quoted(message) + "$");
  EXPECT_EQ(readFile(log), logged);
}

// Status 0 comes from the _Exit right after the operation, which also skips exit handlers and
// static destructors that could write something or change the status.
void expectSucceeds(const std::function<void()>& operation) {
  EXPECT_EXIT(
      {
        const Watchdog watchdog(kOperationBound, "the operation did not return");
        operation();
        std::fflush(nullptr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "^$");
}

SmallTmpfs::SmallTmpfs(const std::string& mountPoint) : mountPoint_(mountPoint) {
  if (mkdir(mountPoint.c_str(), 0755) != 0 && errno != EEXIST) {
    ADD_FAILURE() << "cannot make " << mountPoint << ": " << std::strerror(errno);
    return;
  }
  if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
    ADD_FAILURE() << "cannot mount a tmpfs on " << mountPoint << ": " << std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
  // MNT_DETACH takes the mount out of the tree even while a file in it is still open.
  if (mounted_ && umount2(mountPoint_.c_str(), MNT_DETACH) != 0) {
    ADD_FAILURE() << "cannot unmount " << mountPoint_ << ": " << std::strerror(errno);
  }
}

bool SmallTmpfs::makeReadOnly() const {
  if (mount("tmpfs", mountPoint_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k,mode=0755") == 0) return true;
  ADD_FAILURE() << "cannot remount " << mountPoint_ << " read-only: " << std::strerror(errno);
  return false;
}

void KilnTest::SetUp() {
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  startDirectory_ = buffer;
  umask_ = umask(022);
  for (std::size_t i = 0; i < std::size(kVariables); ++i) saved_[i] = readVariable(kVariables[i]);
  settings() = Settings{};
  resetToolLookup();
}

void KilnTest::TearDown() {
  if (chdir(startDirectory_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << startDirectory_;
  umask(umask_);
  for (std::size_t i = 0; i < std::size(kVariables); ++i) setVariable(kVariables[i], saved_[i]);
  settings() = Settings{};
  resetToolLookup();
}

}  // namespace testing_support

#pragma once

// What the in-process tests of every layer share: the fixture base, the
// environment setter, the checks of a fatal end and of a clean return, and
// a small file system of their own.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace testing_support {

// The text as a regular expression that matches exactly that text.
std::string quoted(const std::string& text);

// Sets the variable, or unsets it for nullopt.
void setVariable(const char* name, const std::optional<std::string>& value);

// The unprivileged user (and group) that a case about another user's files
// or about a file that cannot be read runs as.
inline constexpr uid_t kNobody = 65534;

// Runs `check` in a child process as uid and gid kNobody with no extra groups
// and returns its exit code; 125 when the privileges could not be dropped.
int runUnprivileged(const std::function<int()>& check);

// A byte pattern of the given size that repeats only every 251 bytes, so a
// block written twice or at the wrong place shows.
std::string pattern(std::size_t size);

// Ends the process with status 1 and "<what> within N s" on standard error
// when it is still alive `bound` after the watchdog was made, unless the
// watchdog is gone by then: a case that could otherwise wait for ever fails
// in seconds and says what did not happen.
class Watchdog {
 public:
  Watchdog(std::chrono::seconds bound, const char* what);
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog();
};

// How long an operation of the code under test may take in expectFatal and
// expectSucceeds.
inline constexpr std::chrono::seconds kOperationBound{20};

// Runs `operation` in a child process whose log file is open and expects it
// to exit with status 1, having written exactly `message` to standard error
// and exactly `logged` to the log.
void expectFatal(const std::function<void()>& operation, const std::string& message, const std::string& logged);
// The same, for the reports whose log line equals the standard-error line.
inline void expectFatal(const std::function<void()>& operation, const std::string& message) {
  expectFatal(operation, message, message);
}

// Runs `operation` in a child process and expects it to return, with nothing
// on standard error: an operation that wrongly gives up shows as a failure
// with its message instead of ending the test program.
void expectSucceeds(const std::function<void()>& operation);

// A 64 KiB tmpfs mounted on a fresh directory for the lifetime of the object
// (root only), for writes that run out of space and for a read-only tree.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(const std::string& mountPoint);
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  ~SmallTmpfs();
  // False, with the reason added as a test failure, when mounting failed.
  bool mounted() const { return mounted_; }
  bool makeReadOnly() const;

 private:
  std::string mountPoint_;
  bool mounted_ = false;
};

// Starts every case from the initial settings, a fresh tool lookup, umask
// 022 and the start directory, and puts the directory, the umask and the
// variables the code under test reads back afterwards.
class KilnTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  std::string startDirectory_;
  mode_t umask_ = 0;
  std::optional<std::string> saved_[4];
};

}  // namespace testing_support

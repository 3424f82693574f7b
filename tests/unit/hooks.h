#pragma once

#include <dirent.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/fixture.h"

// The test binary defines readdir, every status call (stat, lstat, fstat,
// fstatat, statx and their 64-bit names), mkdir, fopen and fclose itself; the
// kiln libraries linked into it call these, which forward to the C library
// and run the hook that a test has set. Every hook is off unless set.
namespace hooks {

// Runs after each readdir that returned an entry, until it returns true.
void afterReaddir(std::function<bool(DIR* stream, const dirent* entry)> hook);

// Counts status calls of any kind from now on.
void countStatusCalls();
int statusCallCount();

// Counts mkdir calls from now on.
void countMkdir();
int mkdirCount();

// Records the path and mode of every fopen from now on.
void recordOpens();
std::vector<std::pair<std::string, std::string>> recordedOpens();

// The next fclose of a stream open for writing only closes it, then fails
// with EIO, as a file system does that can write the data out only then.
void failNextWriteClose();

// Turns every hook off.
void reset();

// The common fixture, with every hook off before and after each case.
class HookedTest : public testing_support::KilnTest {
 protected:
  void SetUp() override {
    KilnTest::SetUp();
    reset();
  }
  void TearDown() override {
    reset();
    KilnTest::TearDown();
  }
};

}  // namespace hooks

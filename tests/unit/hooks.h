#pragma once

#include <dirent.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The test binary defines readdir, lstat, mkdir, fopen and fclose itself; the kiln
// libraries linked into it call these, which forward to the C library and
// run the hook that a test has set. Every hook is off unless set.
namespace hooks {

// Runs after each readdir that returned an entry, until it returns true.
void afterReaddir(std::function<bool(DIR* stream, const dirent* entry)> hook);
// Runs after each successful lstat, until it returns true.
void afterLstat(std::function<bool(const char* path)> hook);
// Counts lstat calls from now on.
void countLstat();
int lstatCount();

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

}  // namespace hooks

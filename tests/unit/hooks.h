#pragma once

#include <dirent.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The test binary defines readdir, stat, lstat, fstat, fstatat, mkdir, open,
// fopen, fwrite, fclose, unlink, renameat2, flock, getrandom and readlink
// itself; the kiln libraries linked into it call these, which forward to the
// C library and run the hook that a test has set. Every hook is off unless
// set, and every unit binary links them in and turns them all off before and
// after each case.
namespace hooks {

// Runs after each readdir that returned an entry, until it returns true.
void afterReaddir(std::function<bool(DIR* stream, const dirent* entry)> hook);

// Counts stat, lstat, fstat and fstatat calls from now on.
void countStatusCalls();
int statusCallCount();

// Counts mkdir calls from now on.
void countMkdir();
int mkdirCount();

// Records the path and mode of every fopen and open from now on (an open
// for reading only as mode "r").
void recordOpens();
std::vector<std::pair<std::string, std::string>> recordedOpens();

// The next fclose of a stream open for writing only closes it, then fails
// with EIO, as a file system does that can write the data out only then.
void failNextWriteClose();

// Runs after each successful close of a stream open for writing only, until
// it returns true.
void afterWriteClose(std::function<bool()> hook);
// Runs after each fwrite, until it returns true.
void afterFwrite(std::function<bool()> hook);
// Runs before each unlink, until it returns true.
void beforeUnlink(std::function<bool(const char* path)> hook);
// From now on, every open of an unnamed file (O_TMPFILE) fails with
// EOPNOTSUPP, as on a file system that has none.
void refuseUnnamedFiles();
// From now on, every renameat2 fails with EINVAL, as on a file system
// without an exclusive rename.
void refuseExclusiveRename();
// Runs before each flock, until it returns true.
void beforeFlock(std::function<bool(int fd)> hook);
// The next getrandom call gets these bytes (as many as it asks for, the
// rest zero), so that a name made from them is known beforehand.
void nextRandomBytes(const std::string& bytes);
// From now on, readlink of /proc/self/exe reads `target`, cut to the
// caller's buffer as the system cuts it.
void programLinkReads(const std::string& target);

// Turns every hook off.
void reset();

}  // namespace hooks

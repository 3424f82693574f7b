#pragma once

// The fixtures the rows run on, and the untimed file work around them: the
// harness builds, checks and clears them itself, so that nothing of it falls
// inside a timed run.

#include <sys/types.h>

#include <cstddef>
#include <string>

constexpr int kTreeDirectories = 1000;
constexpr int kTreeFilesPerDirectory = 100;
constexpr int kChainDepth = 2000;
constexpr std::size_t kCopyBytes = std::size_t{256} << 20;

// kTreeDirectories directories of kTreeFilesPerDirectory empty files each
// under a fresh root.
void makeTree(const std::string& root);

// A chain of nested directories: root/d/d/.../d, kChainDepth levels below root.
void makeChain(const std::string& root);

// kCopyBytes of bytes that no file system can store as holes or compress away.
void makeDataFile(const std::string& path);

// Creates or truncates the file and gives it the mode, whatever the umask.
void writeWholeFile(const std::string& path, const std::string& text, mode_t mode = 0644);

// Creates the directory unless it exists.
void makeDir(const std::string& path);

// Whether anything, a dangling link included, stands at the path.
bool exists(const std::string& path);

// The size of the file the path leads to; -1 when there is none.
off_t fileSize(const std::string& path);

// The device of the file system holding the path.
dev_t deviceOf(const std::string& path);

// Removes what the harness made itself, if it is there; never used for a
// timed removal.
void clearTree(const std::string& path);

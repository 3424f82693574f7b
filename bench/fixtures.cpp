/*
 * Builds the trees, chains and data files that benchmark commands work on, and checks and clears
 * what is left of them. makeTree and makeChain start with makeDir, which accepts a root that
 * exists, but their own entries must not be there yet: mkdirat fails on the first name already
 * taken. A failed create or write goes to die, while exists and fileSize report through their
 * return value.
 */
#include "fixtures.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support.h"

void makeTree(const std::string& root) {
  makeDir(root);
  const int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) die("cannot open %s", root.c_str());
  char name[32];
  for (int d = 0; d < kTreeDirectories; ++d) {
    std::snprintf(name, sizeof name, "d%04d", d);
    if (mkdirat(rootFd, name, 0755) != 0) die("cannot mkdir in %s: %s", root.c_str(), std::strerror(errno));
    const int dirFd = openat(rootFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) die("cannot open a directory in %s", root.c_str());
    for (int f = 0; f < kTreeFilesPerDirectory; ++f) {
      std::snprintf(name, sizeof name, "file%03d.o", f);
      const int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) die("cannot create a file in %s: %s", root.c_str(), std::strerror(errno));
      close(fd);
    }
    close(dirFd);
  }
  close(rootFd);
}

void makeChain(const std::string& root) {
  makeDir(root);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Each level names one component relative to the open parent, so the path, over 4,000 bytes at
  // the bottom, is never passed whole. The check also covers the openat of the level before.
  for (int level = 0; level < kChainDepth; ++level) {
    if (fd < 0 || mkdirat(fd, "d", 0755) != 0) die("cannot build the chain in %s", root.c_str());
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  close(fd);
}

void makeDataFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("cannot create %s: %s", path.c_str(), std::strerror(errno));
  // One block is 1 MiB, or 131,072 words, so 256 writes make up the file.
  std::vector<std::uint64_t> block((std::size_t{1} << 20) / sizeof(std::uint64_t));
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  for (std::size_t written = 0; written < kCopyBytes; written += block.size() * sizeof block[0]) {
    for (auto& word : block) {
      // The state carries over from block to block, so the blocks differ. It starts nonzero, as it
      // must: these shifts would turn zero into zero forever.
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const auto bytes = static_cast<ssize_t>(block.size() * sizeof block[0]);
    if (write(fd, block.data(), bytes) != bytes) die("cannot write %s", path.c_str());
  }
  close(fd);
}

void writeWholeFile(const std::string& path, const std::string& text, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) die("cannot create %s: %s", path.c_str(), std::strerror(errno));
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) die("cannot write %s", path.c_str());
  close(fd);
  // The umask cuts the mode given to open, and a file that already existed keeps its old one, so
  // the mode is set again here.
  if (chmod(path.c_str(), mode) != 0) die("cannot chmod %s", path.c_str());
}

void makeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) die("cannot mkdir %s: %s", path.c_str(), std::strerror(errno));
}

bool exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

off_t fileSize(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return -1;
  return status.st_size;
}

dev_t deviceOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) die("cannot stat %s: %s", path.c_str(), std::strerror(errno));
  return status.st_dev;
}

void clearTree(const std::string& path) {
  if (!exists(path)) return;
  auto removeOne = [](const char* name, const struct stat*, int, struct FTW*) { return ::remove(name); };
  // FTW_DEPTH hands over a directory after its contents, when it can be removed; FTW_PHYS keeps
  // links from being followed.
  if (nftw(path.c_str(), removeOne, 64, FTW_DEPTH | FTW_PHYS) != 0) die("cannot clear %s", path.c_str());
}

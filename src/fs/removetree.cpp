// Removal of a tree: depth first, relative to open directories, never
// following a link out of the tree.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "cli/diagnostics.h"
#include "fs/fileops.h"
#include "fs/handles.h"
#include "fs/paths.h"

namespace {

constexpr char kOpenDirectoryMessage[] = "kiln: cannot open directory %s: %s\n";
constexpr char kRemovalMessage[] = "kiln: cannot remove %s: %s\n";
constexpr char kMovedDuringRemovalMessage[] = "kiln: cannot remove %s: it was moved away during the removal\n";

[[noreturn]] void fatalRemoval(const std::string& path, int error) {
  fatal(kRemovalMessage, path.c_str(), std::strerror(error));
}

[[noreturn]] void fatalOpenDirectory(const std::string& path, int error) {
  fatal(kOpenDirectoryMessage, path.c_str(), std::strerror(error));
}

// Opens a directory below `parentFd` without following a final symbolic link.
// Anything else there, a link included, fails with ENOTDIR.
int openDirectoryAt(int parentFd, const char* name) {
  return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

struct DirectoryEntry {
  std::string name;
  unsigned char type;
};

// The entries of the open directory `fd`, in the order the platform returns
// them, without "." and "..": 0, or the error that stopped the reading. The
// stream is closed before the caller removes anything: nothing is removed
// from a directory while it is being read, and no stream buffer is held
// while the walk is deeper down.
int readEntries(int fd, std::vector<DirectoryEntry>& entries) {
  Descriptor streamFd(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!streamFd.valid()) return errno;
  const DirectoryStream stream(fdopendir(streamFd.get()));
  if (!stream.valid()) return errno;
  streamFd.release();
  errno = 0;
  while (const dirent* entry = readdir(stream.get())) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      entries.push_back({entry->d_name, entry->d_type});
    }
    errno = 0;
  }
  return errno;
}

// Removes a tree depth first, one directory at a time, without recursion.
// Every removal is relative to an open directory, never by path, and a
// directory is opened without following links, so a link swapped in for a
// directory during the walk is removed as a link and the walk never leaves
// the tree. Only the current directory and its few nearest ancestors stay
// open: a deeper ancestor is closed on the way down, after its identity is
// noted, and reopened on the way back as ".." of its child, which must be
// the same directory, or the walk stops. So the walk needs a handful of
// descriptors at any depth, paths longer than PATH_MAX are never formed,
// and the memory is a small record per level (the path of an entry is made
// only for a report).
class TreeRemoval {
 public:
  explicit TreeRemoval(const std::string& path) : path_(path) {}
  TreeRemoval(const TreeRemoval&) = delete;
  TreeRemoval& operator=(const TreeRemoval&) = delete;

  void run() {
    const int fd = openDirectoryAt(AT_FDCWD, path_.c_str());
    if (fd < 0) {
      if (errno != ENOTDIR) fatalOpenDirectory(path_, errno);
      if (unlinkat(AT_FDCWD, path_.c_str(), 0) != 0) fatalRemoval(path_, errno);
      return;
    }
    enter(fd, path_);
    while (!levels_.empty()) {
      Level& level = levels_.back();
      if (level.next == level.entries.size()) {
        leave();
        continue;
      }
      DirectoryEntry entry = std::move(level.entries[level.next++]);
      // A chain keeps no list per level while the walk is below it.
      if (level.next == level.entries.size()) {
        std::vector<DirectoryEntry>().swap(level.entries);
        level.next = 0;
      }
      removeEntry(entry);
    }
  }

 private:
  // The current directory and this many of its nearest ancestors stay open.
  static constexpr std::size_t kHeldAncestors = 3;

  struct Level {
    std::string name;  // in the parent; the path itself at the top
    Descriptor fd;     // closed for a descent
    dev_t device = 0;  // the identity noted when it was closed
    ino_t inode = 0;
    std::vector<DirectoryEntry> entries;
    std::size_t next = 0;
  };

  // The path of a level, for a report. Each name is joined with exactly
  // one '/', as joinPath does, but in place: a copy of the path per level
  // would cost the square of the depth.
  std::string pathTo(std::size_t depth) const {
    std::string path = levels_[0].name;
    for (std::size_t i = 1; i <= depth; ++i) {
      path += '/';
      path += levels_[i].name;
    }
    return path;
  }
  std::string currentPath() const { return pathTo(levels_.size() - 1); }

  // Removes `entry` of the current directory: a file or link at once, a
  // directory by entering it.
  void removeEntry(const DirectoryEntry& entry) {
    const int fd = levels_.back().fd.get();
    const char* name = entry.name.c_str();
    // The type readdir reports spares a status call per file; a file that
    // has become a directory since is caught by EISDIR and removed as one.
    if (entry.type != DT_DIR && entry.type != DT_UNKNOWN) {
      if (unlinkat(fd, name, 0) == 0) return;
      if (errno != EISDIR) fatalRemoval(joinPath(currentPath(), entry.name), errno);
    }
    const int child = openDirectoryAt(fd, name);
    if (child >= 0) {
      enter(child, entry.name);
      return;
    }
    if (errno != ENOTDIR) fatalOpenDirectory(joinPath(currentPath(), entry.name), errno);
    if (unlinkat(fd, name, 0) != 0) fatalRemoval(joinPath(currentPath(), entry.name), errno);
  }

  void enter(int fd, const std::string& name) {
    if (levels_.size() - firstHeld_ > kHeldAncestors) closeOldestHeld();
    levels_.push_back(Level{name, Descriptor(fd), 0, 0, {}, 0});
    if (const int error = readEntries(fd, levels_.back().entries); error != 0) fatalOpenDirectory(currentPath(), error);
  }

  void closeOldestHeld() {
    Level& level = levels_[firstHeld_];
    struct stat status;
    if (fstat(level.fd.get(), &status) != 0) fatalOpenDirectory(pathTo(firstHeld_), errno);
    level.device = status.st_dev;
    level.inode = status.st_ino;
    level.fd.reset();
    ++firstHeld_;
  }

  // The current directory is empty: close it and remove it from its parent.
  void leave() {
    const std::size_t depth = levels_.size() - 1;
    if (depth == 0) {
      closeCurrent();
      levels_.pop_back();
      if (unlinkat(AT_FDCWD, path_.c_str(), AT_REMOVEDIR) != 0) fatalRemoval(path_, errno);
      return;
    }
    const int parent = openParent();
    closeCurrent();
    if (unlinkat(parent, levels_.back().name.c_str(), AT_REMOVEDIR) != 0) {
      const int error = errno;
      fatalRemoval(currentPath(), error);
    }
    levels_.pop_back();
  }

  void closeCurrent() { levels_.back().fd.reset(); }

  // The parent's descriptor, reopened as ".." of the current directory when
  // it was closed. A parent that is not the directory the walk came from
  // (the current directory was moved meanwhile) stops the walk: the tree is
  // not followed outside.
  int openParent() {
    const std::size_t depth = levels_.size() - 2;
    Level& parent = levels_[depth];
    if (parent.fd.valid()) return parent.fd.get();
    Descriptor fd(openDirectoryAt(levels_.back().fd.get(), ".."));
    if (!fd.valid()) fatalOpenDirectory(pathTo(depth), errno);
    struct stat status;
    if (fstat(fd.get(), &status) != 0 || status.st_dev != parent.device || status.st_ino != parent.inode) {
      fatal(kMovedDuringRemovalMessage, currentPath().c_str());
    }
    parent.fd = std::move(fd);
    firstHeld_ = depth;
    return parent.fd.get();
  }

  const std::string& path_;
  std::vector<Level> levels_;
  std::size_t firstHeld_ = 0;  // levels_ from here on are open
};

}  // namespace

void removeTree(const std::string& path) { TreeRemoval(path).run(); }

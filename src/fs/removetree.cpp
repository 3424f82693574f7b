// Removal of a tree: depth first, relative to open directories, never
// following a link out of the tree.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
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

// Set by SIGIO when the kernel has queued an event of the move watch.
volatile sig_atomic_t watchEventQueued = 0;

void noteWatchEvent(int /*signal*/) { watchEventQueued = 1; }

// The kernel's word that a directory of the walk was renamed. The kernel
// queues the event before the rename returns and signals kiln at once
// (SIGIO), and the signal is taken at kiln's next return from a system call
// at the latest, so a look at a flag before each removal sees every rename
// that ended before it: a large directory is checked without a system call
// per entry. The top watches itself; any other directory is watched through
// its parent, for the renames of its name there, so that one watch serves
// all the large directories of a parent and the directories being emptied
// carry none. The watches are kept while the walk runs, and SIGIO's
// handling as it was is put back after it.
class MoveWatch {
 public:
  MoveWatch() = default;
  MoveWatch(const MoveWatch&) = delete;
  MoveWatch& operator=(const MoveWatch&) = delete;
  ~MoveWatch() {
    if (!started_) return;
    fd_.reset();
    sigaction(SIGIO, &savedAction_, nullptr);
    watchEventQueued = 0;
  }

  // Adds `events` to the watch on the directory open as `fd` (its name
  // through /proc): the watch, or -1 when none can be had (no inotify, its
  // limits, no /proc). A directory has one watch, whatever is asked of it.
  int watch(int fd, std::uint32_t events) {
    if (!tried_) start();
    if (!fd_.valid()) return -1;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return inotify_add_watch(fd_.get(), path.c_str(), events | IN_ONLYDIR | IN_MASK_ADD);
  }
  void unwatch(int watch) const { inotify_rm_watch(fd_.get(), watch); }

  struct Move {
    int watch;  // the watch that saw it; kAny when the kernel lost count
    bool self;  // the watched directory itself, or else its entry `name`
    std::string name;
  };
  static constexpr int kAny = -2;

  // The renames queued since the last look: none without a signal.
  std::vector<Move> moves() const {
    std::vector<Move> moves;
    if (watchEventQueued == 0) return moves;
    watchEventQueued = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t size = read(fd_.get(), buffer, sizeof buffer);
      if (size <= 0) return moves;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= size;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        if ((event.mask & IN_Q_OVERFLOW) != 0) moves.push_back({kAny, false, {}});
        if ((event.mask & IN_MOVE_SELF) != 0) moves.push_back({event.wd, true, {}});
        if ((event.mask & (IN_MOVED_FROM | IN_MOVED_TO)) != 0) {
          const char* name = buffer + at + sizeof event;
          moves.push_back({event.wd, false, std::string(name, strnlen(name, event.len))});
        }
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
  }

 private:
  void start() {
    tried_ = true;
    Descriptor fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd.valid()) return;
    struct sigaction action = {};
    action.sa_handler = noteWatchEvent;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGIO, &action, &savedAction_) != 0) return;
    started_ = true;
    const int flags = fcntl(fd.get(), F_GETFL);
    if (fcntl(fd.get(), F_SETOWN, getpid()) != 0 || flags < 0 || fcntl(fd.get(), F_SETFL, flags | O_ASYNC) != 0) return;
    fd_ = std::move(fd);
  }

  Descriptor fd_;
  bool tried_ = false;
  bool started_ = false;
  struct sigaction savedAction_ = {};
};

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
  // A directory with this many entries is watched instead of looked at
  // before each removal in it.
  static constexpr std::size_t kWatchedEntries = 16;

  struct Level {
    std::string name;  // in the parent; the path itself at the top
    Descriptor fd;     // closed for a descent
    dev_t device = 0;  // its identity, noted when it was opened
    ino_t inode = 0;
    std::vector<DirectoryEntry> entries;
    std::size_t next = 0;
    int watch = -1;               // the watch on this directory, if any
    bool watchesEntries = false;  // it tells the renames of its entries
    bool watched = false;         // a watch tells this directory's own renames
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
  // directory by entering it. Each step begins with the check that the
  // current directory is still at its place.
  void removeEntry(const DirectoryEntry& entry) {
    requireHeldInPlace(levels_.size() - 1);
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
    levels_.push_back(Level{name, Descriptor(fd), 0, 0, {}, 0, -1, false, false});
    Level& level = levels_.back();
    struct stat status;
    if (fstat(fd, &status) != 0) fatalOpenDirectory(currentPath(), errno);
    level.device = status.st_dev;
    level.inode = status.st_ino;
    // What was opened must be what is at the name now: a directory moved
    // there or away between the open and this look is not entered.
    requireInPlace(levels_.size() - 1);
    if (const int error = readEntries(fd, level.entries); error != 0) fatalOpenDirectory(currentPath(), error);
    if (level.entries.size() >= kWatchedEntries && watchCurrent()) {
      // Moved before the watch was in place: the look once more.
      requireInPlace(levels_.size() - 1);
    }
  }

  // Has a watch tell the renames of the current directory: the top's own,
  // any other's in its parent. False when no watch can be had.
  bool watchCurrent() {
    Level& level = levels_.back();
    if (levels_.size() == 1) {
      level.watch = moves_.watch(level.fd.get(), IN_MOVE_SELF);
      level.watched = level.watch >= 0;
      return level.watched;
    }
    Level& parent = levels_[levels_.size() - 2];
    if (!parent.watchesEntries) {
      const int watch = moves_.watch(parent.fd.get(), IN_MOVED_FROM | IN_MOVED_TO);
      if (watch < 0) return false;
      parent.watch = watch;
      parent.watchesEntries = true;
    }
    level.watched = true;
    return true;
  }

  // As requireInPlace, for the current directory or one the walk holds
  // the parent of: through its watch when it has one.
  void requireHeldInPlace(std::size_t depth) {
    if (!levels_[depth].watched) {
      requireInPlace(depth);
      return;
    }
    // Any directory of the walk that was renamed ends it; renames of other
    // entries do not concern it.
    for (const MoveWatch::Move& move : moves_.moves()) {
      if (const std::size_t at = movedLevel(move); at != kNone) fatal(kMovedDuringRemovalMessage, pathTo(at).c_str());
    }
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The deepest level of the walk that `move` is the rename of, or kNone.
  std::size_t movedLevel(const MoveWatch::Move& move) const {
    if (move.watch == MoveWatch::kAny) return levels_.size() - 1;
    for (std::size_t i = levels_.size(); i-- > 0;) {
      const bool named = move.self ? levels_[i].watch == move.watch
                                   : i > 0 && levels_[i - 1].watch == move.watch && levels_[i].name == move.name;
      if (named) return i;
    }
    return kNone;
  }

  // Ends the walk unless the directory of level `depth` is still the one at
  // its name in its parent (the top: at its path): once it has been moved
  // away or replaced, nothing more is removed in it.
  void requireInPlace(std::size_t depth) {
    const Level& level = levels_[depth];
    struct stat status;
    bool found = false;
    if (depth == 0) {
      found = fstatat(AT_FDCWD, path_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    } else {
      const int parent = depth == levels_.size() - 1 ? openParent() : levels_[depth - 1].fd.get();
      found = fstatat(parent, level.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (!found || status.st_dev != level.device || status.st_ino != level.inode) {
      fatal(kMovedDuringRemovalMessage, pathTo(depth).c_str());
    }
  }

  void closeOldestHeld() {
    levels_[firstHeld_].fd.reset();
    ++firstHeld_;
  }

  // The current directory is empty: close it and remove it from its parent,
  // once both are found at their places.
  void leave() {
    const std::size_t depth = levels_.size() - 1;
    if (depth == 0) {
      requireInPlace(0);
      unwatchCurrent();
      closeCurrent();
      levels_.pop_back();
      if (unlinkat(AT_FDCWD, path_.c_str(), AT_REMOVEDIR) != 0) fatalRemoval(path_, errno);
      return;
    }
    const int parent = openParent();
    // The removal is one in the parent: it too must be at its place, where
    // the walk still holds what that is checked through.
    if (depth == 1 || levels_[depth - 2].fd.valid() || levels_[depth - 1].watched) requireHeldInPlace(depth - 1);
    // Always by a look: a directory emptied may have been replaced by
    // another one renamed over it, which no watch of it tells.
    requireInPlace(depth);
    unwatchCurrent();
    closeCurrent();
    if (unlinkat(parent, levels_.back().name.c_str(), AT_REMOVEDIR) != 0) {
      const int error = errno;
      fatalRemoval(currentPath(), error);
    }
    levels_.pop_back();
  }

  void closeCurrent() { levels_.back().fd.reset(); }
  void unwatchCurrent() {
    if (levels_.back().watch >= 0) moves_.unwatch(levels_.back().watch);
  }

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
  MoveWatch moves_;
};

}  // namespace

void removeTree(const std::string& path) { TreeRemoval(path).run(); }

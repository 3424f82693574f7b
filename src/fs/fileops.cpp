#include "fs/fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/diagnostics.h"
#include "fs/paths.h"

namespace {

constexpr char kOpenDirectoryMessage[] = "kiln: cannot open directory %s: %s\n";
constexpr char kRemovalMessage[] = "kiln: cannot remove %s: %s\n";
constexpr char kMovedDuringRemovalMessage[] = "kiln: cannot remove %s: it was moved away during the removal\n";
constexpr char kReadFailureMessage[] = "kiln: cannot read %s: %s\n";
constexpr char kProductExistsMessage[] = "kiln: %s already exists; kiln never replaces a product\n";
// Hidden names of kiln's own files in a product's directory: the file that
// proves the place writable, and a copy on its way into place where the file
// system has no unnamed files.
constexpr char kProbeTemplate[] = ".kiln-probe-XXXXXX";
constexpr char kCopyTemplate[] = ".kiln-copy-XXXXXX";
// The C library's open-mode letter for close-on-exec.
constexpr char kCloseOnExecMode[] = "e";

class DirectoryStream {
 public:
  explicit DirectoryStream(DIR* stream) : stream_(stream) {}
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  ~DirectoryStream() {
    if (stream_ != nullptr) closedir(stream_);
  }
  DIR* get() const { return stream_; }

 private:
  DIR* stream_;
};

class FileStream {
 public:
  explicit FileStream(std::FILE* stream) : stream_(stream) {}
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  ~FileStream() {
    if (stream_ != nullptr) std::fclose(stream_);
  }
  std::FILE* get() const { return stream_; }
  // Closes now and tells whether the close succeeded.
  bool close() {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    return std::fclose(stream) == 0;
  }

 private:
  std::FILE* stream_;
};

[[noreturn]] void fatalRemoval(const std::string& path, int error) {
  fatal(kRemovalMessage, path.c_str(), std::strerror(error));
}

[[noreturn]] void fatalOpenDirectory(const std::string& path, int error) {
  fatal(kOpenDirectoryMessage, path.c_str(), std::strerror(error));
}

// Opens a directory below `parentFd` without following a final symbolic link.
int openDirectoryAt(int parentFd, const char* name) {
  return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isNotDirectoryError(int error) { return error == ENOTDIR || error == ELOOP; }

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
  const int streamFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (streamFd < 0) return errno;
  const DirectoryStream stream(fdopendir(streamFd));
  if (stream.get() == nullptr) {
    const int error = errno;
    close(streamFd);
    return error;
  }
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
  ~TreeRemoval() {
    for (const Level& level : levels_) {
      if (level.fd >= 0) close(level.fd);
    }
  }

  void run() {
    const int fd = openDirectoryAt(AT_FDCWD, path_.c_str());
    if (fd < 0) {
      if (!isNotDirectoryError(errno)) fatalOpenDirectory(path_, errno);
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
    int fd = -1;       // -1 once closed for a descent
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
    const int fd = levels_.back().fd;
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
    if (!isNotDirectoryError(errno)) fatalOpenDirectory(joinPath(currentPath(), entry.name), errno);
    if (unlinkat(fd, name, 0) != 0) fatalRemoval(joinPath(currentPath(), entry.name), errno);
  }

  void enter(int fd, const std::string& name) {
    if (levels_.size() - firstHeld_ > kHeldAncestors) closeOldestHeld();
    levels_.push_back(Level{name, fd, 0, 0, {}, 0});
    if (const int error = readEntries(fd, levels_.back().entries); error != 0) fatalOpenDirectory(currentPath(), error);
  }

  void closeOldestHeld() {
    Level& level = levels_[firstHeld_];
    struct stat status;
    if (fstat(level.fd, &status) != 0) fatalOpenDirectory(pathTo(firstHeld_), errno);
    level.device = status.st_dev;
    level.inode = status.st_ino;
    close(level.fd);
    level.fd = -1;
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

  void closeCurrent() {
    close(levels_.back().fd);
    levels_.back().fd = -1;
  }

  // The parent's descriptor, reopened as ".." of the current directory when
  // it was closed. A parent that is not the directory the walk came from
  // (the current directory was moved meanwhile) stops the walk: the tree is
  // not followed outside.
  int openParent() {
    const std::size_t depth = levels_.size() - 2;
    Level& parent = levels_[depth];
    if (parent.fd >= 0) return parent.fd;
    const int fd = openDirectoryAt(levels_.back().fd, "..");
    if (fd < 0) fatalOpenDirectory(pathTo(depth), errno);
    struct stat status;
    if (fstat(fd, &status) != 0 || status.st_dev != parent.device || status.st_ino != parent.inode) {
      close(fd);
      fatal(kMovedDuringRemovalMessage, currentPath().c_str());
    }
    parent.fd = fd;
    firstHeld_ = depth;
    return fd;
  }

  const std::string& path_;
  std::vector<Level> levels_;
  std::size_t firstHeld_ = 0;  // levels_ from here on are open
};

// Copies an open source into an open destination, one block at a time.
// Returns 0, or the error of the failure; `readFailed` tells which side.
int copyBlocks(std::FILE* source, std::FILE* destination, bool& readFailed) {
  char buffer[kCopyBlockSize];
  while (!std::feof(source)) {
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, source);
    if (count < sizeof buffer && std::ferror(source)) {
      readFailed = true;
      return streamError();
    }
    if (count == 0) continue;
    if (std::fwrite(buffer, 1, count, destination) < count) {
      readFailed = false;
      return streamError();
    }
  }
  return 0;
}

// The directory a path's last component lies in, as a path that opens.
std::string containingDirectory(const std::string& path) {
  const std::string directory = directoryPart(path);
  return directory.empty() ? "/" : directory;
}

// Creates a file for writing only, of the owner's only, under a fresh name
// made from `pattern`, whose last six characters are replaced. O_EXCL:
// whatever is at a name already, also a link, is never opened. Returns the
// descriptor and sets `name`, or -1 with errno. (mkostemp would open the
// file for reading too.)
int createUniqueFile(const std::string& pattern, std::string& name) {
  static constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int kAttempts = 100;
  constexpr std::size_t kUniqueLength = 6;
  std::string candidate = pattern;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    unsigned char random[kUniqueLength];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    for (std::size_t i = 0; i < kUniqueLength; ++i) {
      candidate[candidate.size() - kUniqueLength + i] = kNameCharacters[random[i] % (sizeof kNameCharacters - 1)];
    }
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      name = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

enum class Placement { placed, occupied, failed };

// Gives `from` the name `to` unless something is at `to` already; what is
// there is never replaced. `failed` when the file system cannot do it here
// (another file system, no links): errno then tells why.
Placement placeWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Placement::placed;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without an exclusive rename: a new link refuses an
    // existing name just as atomically, and the old name then goes.
    if (link(from.c_str(), to.c_str()) == 0) {
      unlink(from.c_str());
      return Placement::placed;
    }
  }
  return errno == EEXIST ? Placement::occupied : Placement::failed;
}

// The file a copy is written into before it gets the product's name: in the
// product's directory (so that placing it is a link or rename there), open
// for writing, and open nowhere else. Unnamed where the file system allows,
// so that a copy cut short by anything, even SIGKILL, leaves no file at all;
// else under a fresh hidden name, removed again on every failure.
struct CopyTarget {
  int fd = -1;
  std::string name;  // empty for an unnamed file
};

CopyTarget createCopyTarget(const std::string& destination) {
  const std::string directory = containingDirectory(destination);
  CopyTarget target;
  target.fd = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (target.fd >= 0) return target;
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    target.fd = createUniqueFile(joinPath(directory, kCopyTemplate), target.name);
  }
  if (target.fd < 0) fatalOpenFailure(destination, kCopyWriteMode);
  return target;
}

// Links an unnamed file, open as `fd`, under `destination`; never replaces.
// The descriptor path serves where linking the descriptor itself needs a
// privilege.
Placement linkUnnamed(int fd, const std::string& destination) {
  if (linkat(fd, "", AT_FDCWD, destination.c_str(), AT_EMPTY_PATH) == 0) return Placement::placed;
  if (errno == EEXIST) return Placement::occupied;
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, byDescriptor.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return Placement::placed;
  }
  return errno == EEXIST ? Placement::occupied : Placement::failed;
}

// Removes what the copy made, and only that.
void discardCopy(const CopyTarget& target, int linkFd) {
  if (linkFd >= 0) close(linkFd);
  if (!target.name.empty()) unlink(target.name.c_str());
}

[[noreturn]] void fatalCopyWrite(const CopyTarget& target, int linkFd, const std::string& destination, int error) {
  discardCopy(target, linkFd);
  fatalWriteFailure(destination, error);
}

void copyFile(const std::string& source, const std::string& destination) {
  FileStream in(openFile(source, kCopyReadMode));
  const CopyTarget target = createCopyTarget(destination);
  // An unnamed file lives only as long as a descriptor: keep one for the
  // link after the stream's close.
  const int linkFd = target.name.empty() ? fcntl(target.fd, F_DUPFD_CLOEXEC, 0) : -1;
  std::FILE* stream = target.name.empty() && linkFd < 0 ? nullptr : fdopen(target.fd, kCopyWriteMode);
  if (stream == nullptr) {
    const int error = errno;
    close(target.fd);
    fatalCopyWrite(target, linkFd, destination, error);
  }
  FileStream out(stream);
  // The buffer above is the only one: each block is one read and one write.
  std::setvbuf(in.get(), nullptr, _IONBF, 0);
  std::setvbuf(out.get(), nullptr, _IONBF, 0);
  bool readFailed = false;
  int error = 0;
  struct stat status;
  // A product must stay executable when it crosses file systems.
  if (fstat(fileno(in.get()), &status) != 0 || fchmod(target.fd, status.st_mode & 07777) != 0) error = errno;
  if (error == 0) error = copyBlocks(in.get(), out.get(), readFailed);
  // Data the kernel could only write out at the close counts as a write.
  if (!out.close() && error == 0) error = streamError();
  if (readFailed) {
    discardCopy(target, linkFd);
    fatal(kReadFailureMessage, source.c_str(), std::strerror(error));
  }
  if (error != 0) fatalCopyWrite(target, linkFd, destination, error);
  // Only now, complete and with its final mode, does the copy get the
  // product's name, and only where nothing is.
  const Placement placement =
      target.name.empty() ? linkUnnamed(linkFd, destination) : placeWithoutReplacing(target.name, destination);
  const int placeError = errno;
  if (placement == Placement::placed) {
    if (linkFd >= 0) close(linkFd);
    return;
  }
  if (placement == Placement::failed) fatalCopyWrite(target, linkFd, destination, placeError);
  discardCopy(target, linkFd);
  fatalProductExists(destination);
}

}  // namespace

bool directoryExists(const std::string& path) {
  const DirectoryStream stream(opendir(path.c_str()));
  return stream.get() != nullptr;
}

bool makeDirectory(const std::string& path) { return mkdir(path.c_str(), kDirectoryMode) == 0; }

bool changeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool fileExists(const std::string& path) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void createDirectory(const std::string& path) {
  if (makeDirectory(path)) return;
  // Another process may have made it meanwhile; the re-test accepts that,
  // and its error text is the one reported.
  if (directoryExists(path)) return;
  fatalDirectoryCreation(path);
}

void ensureDirectory(const std::string& path) {
  if (!directoryExists(path)) createDirectory(path);
}

void enterDirectory(const std::string& path) {
  if (!changeDirectory(path)) fatalChangeDirectory(path);
}

std::FILE* openFile(const std::string& path, const char* mode) {
  // Close-on-exec: neither make nor any recipe inherits kiln's files.
  const std::string modeWithCloseOnExec = std::string(mode) + kCloseOnExecMode;
  std::FILE* stream = std::fopen(path.c_str(), modeWithCloseOnExec.c_str());
  if (stream == nullptr) fatalOpenFailure(path, mode);
  return stream;
}

std::FILE* openFileNoFollow(const std::string& path) {
  // A link planted at the name would have kiln write wherever it points.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) fatalOpenFailure(path, kWriteMode);
  std::FILE* stream = fdopen(fd, kWriteMode);
  if (stream == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
    fatalOpenFailure(path, kWriteMode);
  }
  return stream;
}

int openUnnamedFile(const std::string& directory) {
  return open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

bool probeNewFile(const std::string& path) {
  // Anything at the name counts, whatever it is; lstat neither opens nor
  // follows it, so nothing there can block the probe.
  struct stat status;
  if (lstat(path.c_str(), &status) == 0) return false;
  if (errno != ENOENT) fatalOpenFailure(path, kWriteMode);
  // The probe file has a name of its own: the product's name is never
  // created, so a run beside this one can never lose its product to it.
  std::string probe;
  const int fd = createUniqueFile(joinPath(containingDirectory(path), kProbeTemplate), probe);
  if (fd < 0) fatalOpenFailure(path, kWriteMode);
  close(fd);
  unlink(probe.c_str());
  return true;
}

void fatalProductExists(const std::string& path) { fatal(kProductExistsMessage, path.c_str()); }

void removeTree(const std::string& path) { TreeRemoval(path).run(); }

void moveFile(const std::string& source, const std::string& destination) {
  const Placement placement = placeWithoutReplacing(source, destination);
  if (placement == Placement::occupied) fatalProductExists(destination);
  if (placement == Placement::failed) copyFile(source, destination);
}

#include "fs/fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/diagnostics.h"
#include "fs/paths.h"

namespace {

constexpr char kOpenDirectoryMessage[] = "kiln: cannot open directory %s: %s\n";
constexpr char kRemovalMessage[] = "kiln: cannot remove %s: %s\n";
constexpr char kReadFailureMessage[] = "kiln: cannot read %s: %s\n";
constexpr char kWriteFailureMessage[] = "kiln: cannot write %s: %s\n";
constexpr char kProductExistsMessage[] = "kiln: %s already exists; kiln never replaces a product\n";
// Hidden names of kiln's own files in a product's directory: the file that
// proves the place writable, and a copy on its way into place where the file
// system has no unnamed files.
constexpr char kProbeTemplate[] = ".kiln-probe-XXXXXX";
constexpr char kCopyTemplate[] = ".kiln-copy-XXXXXX";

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

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(fd_); }

 private:
  int fd_;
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

void removeDirectoryAt(int parentFd, const char* name, const std::string& path);

// Removes the entry `name` of the directory `parentFd`, whose path is
// `parentPath`. The entry's own path is formed only for a report or a descent.
void removeEntryAt(int parentFd, const std::string& parentPath, const char* name, unsigned char type) {
  // The type readdir reports spares a status call per file; a file that has
  // become a directory since is caught by EISDIR and removed as one.
  if (type != DT_DIR && type != DT_UNKNOWN) {
    if (unlinkat(parentFd, name, 0) == 0) return;
    const int error = errno;
    if (error != EISDIR) fatalRemoval(joinPath(parentPath, name), error);
  }
  removeDirectoryAt(parentFd, name, joinPath(parentPath, name));
}

struct DirectoryEntry {
  std::string name;
  unsigned char type;
};

// The entries of the open directory `fd`, in the order the platform returns
// them, without "." and "..". The stream is closed before the caller removes
// anything: nothing is removed from a directory while it is being read, and
// a deep walk keeps one descriptor per level instead of a stream buffer.
std::vector<DirectoryEntry> readEntries(int fd, const std::string& path) {
  const int streamFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (streamFd < 0) fatalOpenDirectory(path, errno);
  const DirectoryStream stream(fdopendir(streamFd));
  if (stream.get() == nullptr) {
    const int error = errno;
    close(streamFd);
    fatalOpenDirectory(path, error);
  }
  std::vector<DirectoryEntry> entries;
  errno = 0;
  while (const dirent* entry = readdir(stream.get())) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      entries.push_back({entry->d_name, entry->d_type});
    }
    errno = 0;
  }
  if (errno != 0) fatalOpenDirectory(path, errno);
  return entries;
}

// Removes `name` below `parentFd` (AT_FDCWD: a path), shown as `path`: a
// directory with all it holds, else the file or link itself. Every removal is
// relative to an open directory, never by path, and a directory is opened
// without following links, so a link swapped in for a directory during the
// walk is removed as a link and the walk never leaves the tree.
void removeDirectoryAt(int parentFd, const char* name, const std::string& path) {
  const int fd = openDirectoryAt(parentFd, name);
  if (fd < 0) {
    if (!isNotDirectoryError(errno)) fatalOpenDirectory(path, errno);
    if (unlinkat(parentFd, name, 0) != 0) fatalRemoval(path, errno);
    return;
  }
  const Descriptor directory(fd);
  for (const DirectoryEntry& entry : readEntries(fd, path)) removeEntryAt(fd, path, entry.name.c_str(), entry.type);
  if (unlinkat(parentFd, name, AT_REMOVEDIR) != 0) fatalRemoval(path, errno);
}

// The error of a failed stream call; never 0, so a failure cannot pass.
int failureError() { return errno != 0 ? errno : EIO; }

// Copies an open source into an open destination, one block at a time.
// Returns 0, or the error of the failure; `readFailed` tells which side.
int copyBlocks(std::FILE* source, std::FILE* destination, bool& readFailed) {
  char buffer[kCopyBlockSize];
  while (!std::feof(source)) {
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, source);
    if (count < sizeof buffer && std::ferror(source)) {
      readFailed = true;
      return failureError();
    }
    if (count == 0) continue;
    if (std::fwrite(buffer, 1, count, destination) < count) {
      readFailed = false;
      return failureError();
    }
  }
  return 0;
}

// The directory a path's last component lies in, as a path that opens.
std::string containingDirectory(const std::string& path) {
  const std::string directory = directoryPart(path);
  return directory.empty() ? "/" : directory;
}

// Creates a file under a fresh name made from `pattern` (its last six
// characters are replaced), exclusively: an existing name, also a link, is
// never opened. Returns the descriptor and sets `name`, or -1 with errno.
int createUniqueFile(const std::string& pattern, std::string& name) {
  std::vector<char> writable(pattern.begin(), pattern.end());
  writable.push_back('\0');
  const int fd = mkostemp(writable.data(), O_CLOEXEC);
  if (fd >= 0) name = writable.data();
  return fd;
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
  fatal(kWriteFailureMessage, destination.c_str(), std::strerror(error));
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
  if (!out.close() && error == 0) error = failureError();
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
  std::FILE* stream = std::fopen(path.c_str(), mode);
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

void removeTree(const std::string& path) { removeDirectoryAt(AT_FDCWD, path.c_str(), path); }

void moveFile(const std::string& source, const std::string& destination) {
  const Placement placement = placeWithoutReplacing(source, destination);
  if (placement == Placement::occupied) fatalProductExists(destination);
  if (placement == Placement::failed) copyFile(source, destination);
}

#include "fs/fileops.h"

#include <dirent.h>
#include <fcntl.h>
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
constexpr char kReadFailureMessage[] = "kiln: cannot read %s: %s\n";
constexpr char kWriteFailureMessage[] = "kiln: cannot write %s: %s\n";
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

void copyFile(const std::string& source, const std::string& destination) {
  FileStream in(openFile(source, kCopyReadMode));
  FileStream out(openFile(destination, kCopyWriteMode));
  // The buffer above is the only one: each block is one read and one write.
  std::setvbuf(in.get(), nullptr, _IONBF, 0);
  std::setvbuf(out.get(), nullptr, _IONBF, 0);
  struct stat status;
  // A product must stay executable when it crosses file systems.
  if (fstat(fileno(in.get()), &status) == 0) fchmod(fileno(out.get()), status.st_mode & 07777);

  bool readFailed = false;
  int error = copyBlocks(in.get(), out.get(), readFailed);
  // Data the kernel could only write out at the close counts as a write.
  if (!out.close() && error == 0) error = failureError();
  if (error == 0) return;
  // Never leave a truncated product behind at its final name.
  unlink(destination.c_str());
  if (readFailed) fatal(kReadFailureMessage, source.c_str(), std::strerror(error));
  fatal(kWriteFailureMessage, destination.c_str(), std::strerror(error));
}

}  // namespace

bool directoryExists(const std::string& path) {
  const DirectoryStream stream(opendir(path.c_str()));
  return stream.get() != nullptr;
}

bool makeDirectory(const std::string& path) { return mkdir(path.c_str(), kDirectoryMode) == 0; }

bool changeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool fileExists(const std::string& path) {
  const FileStream stream(std::fopen(path.c_str(), kReadMode));
  return stream.get() != nullptr;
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

bool probeNewFile(const std::string& path) {
  // O_EXCL: a file that exists but cannot be read must be neither emptied
  // nor removed, so the probe only ever removes a file it created itself.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    fatalOpenFailure(path, kWriteMode);
  }
  close(fd);
  unlink(path.c_str());
  return true;
}

void removeTree(const std::string& path) { removeDirectoryAt(AT_FDCWD, path.c_str(), path); }

void moveFile(const std::string& source, const std::string& destination) {
  if (std::rename(source.c_str(), destination.c_str()) == 0) return;
  copyFile(source, destination);
}

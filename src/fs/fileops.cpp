// The plain operations: tests, directories, opens.
#include "fs/fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/diagnostics.h"
#include "fs/handles.h"

namespace {

// The C library's open-mode letter for close-on-exec.
constexpr char kCloseOnExecMode[] = "e";
constexpr char kNotRegularFileMessage[] = "kiln: %s is %s, not a regular file\n";
constexpr char kNoReaderMessage[] = "kiln: cannot open %s (mode %s): it is a FIFO that no process reads\n";

// A descriptor opened with O_NONBLOCK, made to block again: the flag served
// only the open, and a write into a full pipe must wait, not fail.
void blockAgain(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// A stream for a descriptor open for writing; the stream owns it.
std::FILE* writeStream(Descriptor& fd, const std::string& path) {
  std::FILE* stream = fdopen(fd.get(), kWriteMode);
  if (stream == nullptr) fatalOpenFailure(path, kWriteMode);
  fd.release();
  return stream;
}

}  // namespace

bool directoryExists(const std::string& path) {
  const DirectoryStream stream(opendir(path.c_str()));
  return stream.valid();
}

bool makeDirectory(const std::string& path) { return mkdir(path.c_str(), kDirectoryMode) == 0; }

bool changeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool fileExists(const std::string& path) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  const Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  return fd.valid();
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
  // A link planted at the name would have kiln write wherever it points; a
  // FIFO there would hold the open until someone reads it.
  Descriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                     kPrivateFileMode));
  if (!fd.valid()) fatalOpenFailure(path, kWriteMode);
  struct stat status;
  if (fstat(fd.get(), &status) != 0) fatalOpenFailure(path, kWriteMode);
  if (!S_ISREG(status.st_mode)) fatalNotRegularFile(path, status.st_mode);
  // Also a file of an earlier run, whatever its mode was.
  if (fchmod(fd.get(), kPrivateFileMode) != 0) fatalOpenFailure(path, kWriteMode);
  blockAgain(fd.get());
  return writeStream(fd, path);
}

std::FILE* openOutputFile(const std::string& path) {
  // Without O_NONBLOCK the open of a FIFO waits for a reader, for ever if
  // none comes; with it, the open fails at once with ENXIO instead.
  Descriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    struct stat status;
    if (errno == ENXIO && stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) {
      fatal(kNoReaderMessage, path.c_str(), kWriteMode);
    }
    fatalOpenFailure(path, kWriteMode);
  }
  blockAgain(fd.get());
  return writeStream(fd, path);
}

bool existsAsRegularFile(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return false;
  if (!S_ISREG(status.st_mode)) fatalNotRegularFile(path, status.st_mode);
  return fileExists(path);
}

void fatalNotRegularFile(const std::string& path, mode_t mode) {
  fatal(kNotRegularFileMessage, path.c_str(), fileKindName(mode));
}

int openUnnamedFile(const std::string& directory) {
  return open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

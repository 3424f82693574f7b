// The plain operations: tests, directories, opens.
#include "fs/fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/diagnostics.h"
#include "fs/handles.h"

namespace {

// The C library's open-mode letter for close-on-exec.
constexpr char kCloseOnExecMode[] = "e";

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
  // A link planted at the name would have kiln write wherever it points.
  Descriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) fatalOpenFailure(path, kWriteMode);
  std::FILE* stream = fdopen(fd.get(), kWriteMode);
  if (stream == nullptr) fatalOpenFailure(path, kWriteMode);
  fd.release();
  return stream;
}

int openUnnamedFile(const std::string& directory) {
  return open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

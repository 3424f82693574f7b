/*
 * Tells regular files from everything else by their status mode: one test opens the path and asks
 * the descriptor, the other asks by path alone, and both follow links.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/fileops.h"

bool regularFileExists(const std::string& path) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  close(fd);
  return regular;
}

const char* fileKindName(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "a file of unknown type";
}

const char* nonRegularKind(const std::string& path) {
  struct stat status;
  // A link to a directory yields "a directory" here, since stat looks through it; a dangling link
  // fails stat and yields null.
  if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return nullptr;
  return fileKindName(status.st_mode);
}

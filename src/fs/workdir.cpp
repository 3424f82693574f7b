#include "fs/workdir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/paths.h"

namespace {

constexpr char kWorkDirFailureMessage[] = "kiln: cannot make a work directory under %s: %s\n";
constexpr char kWorkDirRefusedMessage[] = "kiln: will not work in %s: %s\n";
constexpr char kWorkDirInUseMessage[] = "kiln: the work directory %s is in use by another kiln\n";
constexpr char kLinkReason[] = "it is a symbolic link";
constexpr char kForeignOwnerReason[] = "it belongs to another user";
constexpr char kSharedReason[] = "its group or others may write to it";
constexpr char kOpenRootReason[] = "others may write to it and it is not sticky";
// A directory that kiln makes to reuse later must pass its own check:
// never writable by the group or others, whatever the umask.
constexpr mode_t kNamedWorkDirMode = kDirectoryMode & ~(S_IWGRP | S_IWOTH);
// A named directory removed and made again by other runs between the open
// and the lock is looked at again, a few times, before it counts as in use.
constexpr int kLockAttempts = 8;

// The lock on the named work directory in use: its descriptor stays open,
// and so the lock held, until the directory has been removed or kiln ends.
int heldLock = -1;

[[noreturn]] void refuse(const std::string& path, const char* reason) {
  fatal(kWorkDirRefusedMessage, path.c_str(), reason);
}

[[noreturn]] void refuseWithError(const std::string& path) {
  const std::string reason = std::strerror(errno);
  refuse(path, reason.c_str());
}

// The work root may be a link (the user named it), but it must be the
// user's or root's, and nobody else may rename entries in it.
int openWorkRoot(const std::string& root) {
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) refuseWithError(root);
  struct stat status;
  if (fstat(fd, &status) != 0) refuseWithError(root);
  if (status.st_uid != geteuid() && status.st_uid != 0) refuse(root, kForeignOwnerReason);
  if ((status.st_mode & S_IWOTH) != 0 && (status.st_mode & S_ISVTX) == 0) refuse(root, kOpenRootReason);
  return fd;
}

// Opens workRoot/name, made when missing, as a real directory of the user's
// that nobody else may write to: anything else there could hand kiln a
// kiln.mk or dependency files of someone else's making.
int openNamedDirectory(int rootFd, const std::string& name, const std::string& path) {
  mkdirat(rootFd, name.c_str(), kNamedWorkDirMode);
  const int fd = openat(rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) refuse(path, kLinkReason);
    // The error of this look, as when a directory cannot be created.
    fatalDirectoryCreation(path);
  }
  struct stat status;
  if (fstat(fd, &status) != 0) refuseWithError(path);
  if (status.st_uid != geteuid()) refuse(path, kForeignOwnerReason);
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) refuse(path, kSharedReason);
  return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the directory open as `fd` is the one open as `other`.
bool sameDirectory(int fd, int other) {
  struct stat status;
  struct stat otherStatus;
  return fstat(fd, &status) == 0 && fstat(other, &otherStatus) == 0 && sameFile(status, otherStatus);
}

// True when the directory open as `fd` is still the one named `name`.
bool stillNamed(int rootFd, const std::string& name, int fd) {
  struct stat named;
  struct stat opened;
  return fstatat(rootFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
         sameFile(named, opened);
}

std::string makeNamedWorkDirectory(const std::string& name) {
  const std::string& root = settings().workRoot;
  ensureDirectory(root);
  std::string path = joinPath(root, name);
  const int rootFd = openWorkRoot(root);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const int fd = openNamedDirectory(rootFd, name, path);
    if (heldLock >= 0 && sameDirectory(fd, heldLock)) {
      // This process holds it already.
      close(fd);
      close(rootFd);
      return path;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) refuseWithError(path);
      fatal(kWorkDirInUseMessage, path.c_str());
    }
    if (stillNamed(rootFd, name, fd)) {
      // A lock kept from an earlier target (its directory was kept) stays
      // held until the end of the process.
      heldLock = fd;
      close(rootFd);
      return path;
    }
    close(fd);
  }
  fatal(kWorkDirInUseMessage, path.c_str());
}

}  // namespace

void defaultWorkRoot() {
  const char* value = std::getenv(kWorkRootEnvVar);
  settings().workRoot = value != nullptr ? value : kDefaultWorkRoot;
}

std::string makeWorkDirectory(const std::string& name) {
  if (settings().workRootGiven) return makeNamedWorkDirectory(name);
  const std::string& root = settings().workRoot;
  const std::string pattern = joinPath(root, kWorkDirTemplate);
  std::vector<char> writable(pattern.begin(), pattern.end());
  writable.push_back('\0');
  if (mkdtemp(writable.data()) == nullptr) fatal(kWorkDirFailureMessage, root.c_str(), std::strerror(errno));
  return writable.data();
}

void releaseWorkDirectory() {
  if (heldLock < 0) return;
  close(heldLock);
  heldLock = -1;
}

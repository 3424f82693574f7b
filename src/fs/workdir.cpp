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
#include "fs/handles.h"
#include "fs/paths.h"
#include "fs/trust.h"

namespace {

constexpr char kWorkDirFailureMessage[] = "kiln: cannot make a work directory under %s: %s\n";
constexpr char kWorkDirInUseMessage[] = "kiln: the work directory %s is in use by another kiln\n";
constexpr char kLinkReason[] = "it is a symbolic link";
constexpr char kNotPrivateReason[] =
    "its group or others have permissions on it (as older kilns made it); remove it, and kiln makes it afresh";
// A work root that kiln makes must pass its own check: never writable by
// the group or others, whatever the umask.
constexpr mode_t kWorkRootMode = kDirectoryMode & ~(S_IWGRP | S_IWOTH);
// A named directory removed and made again by other runs between the open
// and the lock is looked at again, a few times, before it counts as in use.
constexpr int kLockAttempts = 8;

// The lock on the named work directory in use: its descriptor stays open,
// and so the lock held, until the directory has been removed or kiln ends.
int heldLock = -1;

[[noreturn]] void refuseWithError(const std::string& path) {
  const std::string reason = std::strerror(errno);
  fatalUntrusted(path, reason.c_str());
}

// Only the user's own directory, of no use to anyone else, is worked in.
void requireReusable(const struct stat& status, const std::string& path) {
  if (status.st_uid != geteuid()) fatalUntrusted(path, kForeignOwnerReason);
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) fatalUntrusted(path, kNotPrivateReason);
}

// Opens workRoot/name, made when missing, as a real directory of the user's
// that nobody else may use: anything else there could hand kiln a kiln.mk
// or dependency files of someone else's making, and another user who could
// open it could hold its lock.
int openNamedDirectory(int rootFd, const std::string& name, const std::string& path) {
  const bool made = mkdirat(rootFd, name.c_str(), kPrivateDirectoryMode) == 0;
  const int fd = openat(rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat status;
    if (fstatat(rootFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
      fatalUntrusted(path, kLinkReason);
    }
    errno = error;
    // The error of this look, as when a directory cannot be created.
    fatalDirectoryCreation(path);
  }
  // Exactly 0700, whatever the umask took away.
  if (made && fchmod(fd, kPrivateDirectoryMode) != 0) refuseWithError(path);
  struct stat status;
  if (fstat(fd, &status) != 0) refuseWithError(path);
  requireReusable(status, path);
  return fd;
}

// For a dry run: what openNamedDirectory would refuse of workRoot/name, when
// it is there, is refused the same way; nothing is made or opened.
void checkNamedDirectory(int rootFd, const std::string& name, const std::string& path) {
  struct stat status;
  if (fstatat(rootFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISLNK(status.st_mode)) fatalUntrusted(path, kLinkReason);
  if (!S_ISDIR(status.st_mode)) {
    errno = ENOTDIR;
    fatalDirectoryCreation(path);
  }
  requireReusable(status, path);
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

// Keeps the lock for as long as the build: make and everything it starts
// inherit the descriptor, so a build that outlives a killed kiln still
// holds the directory until it ends.
void shareLockWithBuild(int fd, const std::string& path) {
  if (fcntl(fd, F_SETFD, 0) != 0) refuseWithError(path);
}

std::string makeNamedWorkDirectory(const std::string& name) {
  const std::string& root = settings().workRoot;
  std::string path = joinPath(root, name);
  const Descriptor rootFd(openTrustedDirectory(root, MissingLast::create, kWorkRootMode));
  // The error of the look at the work root, as when it cannot be created.
  if (!rootFd.valid()) fatalDirectoryCreation(root);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    Descriptor fd(openNamedDirectory(rootFd.get(), name, path));
    // This process holds it already.
    if (heldLock >= 0 && sameDirectory(fd.get(), heldLock)) return path;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) refuseWithError(path);
      fatal(kWorkDirInUseMessage, path.c_str());
    }
    if (stillNamed(rootFd.get(), name, fd.get())) {
      // A lock kept from an earlier target (its directory was kept) stays
      // held until the end of the process.
      shareLockWithBuild(fd.get(), path);
      heldLock = fd.release();
      return path;
    }
  }
  fatal(kWorkDirInUseMessage, path.c_str());
}

// The directory that work directories are made in: the work root, and for
// an empty one the root directory, as joinPath puts them there.
std::string uniqueParent() {
  const std::string& root = settings().workRoot;
  return root.empty() ? "/" : root;
}

}  // namespace

void defaultWorkRoot() {
  const char* value = std::getenv(kWorkRootEnvVar);
  settings().workRoot = value != nullptr ? value : kDefaultWorkRoot;
}

void checkWorkDirectory(const std::string& name) {
  const Descriptor rootFd(openTrustedDirectory(uniqueParent(), MissingLast::fail, 0));
  if (settings().workRootGiven && rootFd.valid()) {
    checkNamedDirectory(rootFd.get(), name, joinPath(settings().workRoot, name));
  }
}

std::string makeWorkDirectory(const std::string& name) {
  if (settings().workRootGiven) return makeNamedWorkDirectory(name);
  const std::string& root = settings().workRoot;
  const Descriptor rootFd(openTrustedDirectory(uniqueParent(), MissingLast::fail, 0));
  if (!rootFd.valid()) fatal(kWorkDirFailureMessage, root.c_str(), std::strerror(errno));
  // By path: no other user can change any directory on it.
  const std::string pattern = joinPath(root, kWorkDirTemplate);
  std::vector<char> writable(pattern.begin(), pattern.end());
  writable.push_back('\0');
  if (mkdtemp(writable.data()) == nullptr) fatal(kWorkDirFailureMessage, root.c_str(), std::strerror(errno));
  // Exactly 0700, whatever the umask took away.
  if (chmod(writable.data(), kPrivateDirectoryMode) != 0) {
    fatal(kWorkDirFailureMessage, root.c_str(), std::strerror(errno));
  }
  return writable.data();
}

void ensurePrivateDirectory(const std::string& path) {
  if (directoryExists(path)) return;
  if (mkdir(path.c_str(), kPrivateDirectoryMode) != 0) {
    // Another process may have made it meanwhile; the re-test accepts that,
    // and its error text is the one reported.
    if (directoryExists(path)) return;
    fatalDirectoryCreation(path);
  }
  // Exactly 0700, whatever the umask took away.
  if (chmod(path.c_str(), kPrivateDirectoryMode) != 0) fatalDirectoryCreation(path);
}

void releaseWorkDirectory() {
  if (heldLock < 0) return;
  close(heldLock);
  heldLock = -1;
}

#include "fs/trust.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/diagnostics.h"
#include "fs/handles.h"
#include "fs/paths.h"

namespace {

constexpr char kUntrustedMessage[] = "kiln: will not work in %s: %s\n";
constexpr char kOpenToOthersReason[] = "others may write to it and it is not sticky";
constexpr char kOpenToGroupReason[] = "its group may write to it and it is not sticky";
constexpr char kForeignLinkReason[] = "it is a symbolic link of another user";
// As the kernel allows in one path lookup.
constexpr int kMaxLinks = 40;

bool ownedByUserOrRoot(const struct stat& status) { return status.st_uid == 0 || status.st_uid == geteuid(); }

// The group that distributions give each user alone, under which a umask of
// 002 is safe: named after the user, the user's primary group, and listing
// no other member.
bool isPrivateGroup(gid_t gid) {
  const passwd* user = getpwuid(geteuid());
  if (user == nullptr || user->pw_gid != gid) return false;
  const std::string name = user->pw_name;
  const group* entry = getgrgid(gid);
  if (entry == nullptr || name != entry->gr_name) return false;
  for (char** member = entry->gr_mem; *member != nullptr; ++member) {
    if (name != *member) return false;
  }
  return true;
}

// The components of a path, last first, so that the next one is at the back
// and a link's target can be put in front of the rest.
void pushComponents(const std::string& path, std::vector<std::string>& pending) {
  std::vector<std::string> components;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    if (!component.empty() && component != ".") components.push_back(std::move(component));
    start = end + 1;
  }
  pending.insert(pending.end(), components.rbegin(), components.rend());
}

// The target of the link open as `fd`, or false with errno.
bool readLink(int fd, std::string& target) {
  std::vector<char> buffer(kPathBufferSize);
  for (;;) {
    const ssize_t length = readlinkat(fd, "", buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

constexpr int kWalkFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// One walk from the root to a directory. Each directory is opened relative
// to the one before and checked before the walk goes on from it, so what is
// checked is what is used; `shown_` is the path walked so far, for reports.
class TrustedWalk {
 public:
  TrustedWalk(MissingLast missing, mode_t mode) : missing_(missing), mode_(mode) {}

  // The descriptor of the directory at the absolute `path`, or -1 with
  // errno; ends the process at an unsafe directory.
  int run(const std::string& path) {
    pushComponents(path, pending_);
    if (!startAtRoot()) return -1;
    while (!pending_.empty()) {
      const std::string component = std::move(pending_.back());
      pending_.pop_back();
      if (!step(component)) return -1;
    }
    return current_.release();
  }

 private:
  bool startAtRoot() {
    current_.reset(open("/", kWalkFlags | O_DIRECTORY));
    shown_.clear();
    struct stat status;
    if (current_.get() < 0 || fstat(current_.get(), &status) != 0) return false;
    requireTrusted(status, "/");
    return true;
  }

  // Opens the component without following it, creating it first when it is
  // the missing last directory and that is asked for.
  int openComponent(const std::string& component) const {
    const int fd = openat(current_.get(), component.c_str(), kWalkFlags);
    if (fd >= 0 || errno != ENOENT || !pending_.empty() || missing_ != MissingLast::create) return fd;
    if (mkdirat(current_.get(), component.c_str(), mode_) != 0 && errno != EEXIST) return -1;
    return openat(current_.get(), component.c_str(), kWalkFlags);
  }

  bool step(const std::string& component) {
    Descriptor next(openComponent(component));
    struct stat status;
    if (next.get() < 0 || fstat(next.get(), &status) != 0) return false;
    std::string nextShown = shown_;
    nextShown += '/';
    nextShown += component;
    if (S_ISLNK(status.st_mode)) return followLink(next.get(), status, nextShown);
    if (!S_ISDIR(status.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    requireTrusted(status, nextShown);
    current_.reset(next.release());
    shown_ = std::move(nextShown);
    return true;
  }

  // Puts the link's target in front of the rest of the path: a relative
  // target goes on from the link's directory, an absolute one from the root.
  bool followLink(int fd, const struct stat& status, const std::string& shown) {
    if (!ownedByUserOrRoot(status)) fatalUntrusted(shown, kForeignLinkReason);
    std::string target;
    if (!readLink(fd, target)) return false;
    if (++links_ > kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    pushComponents(target, pending_);
    return !isAbsolutePath(target) || startAtRoot();
  }

  static void requireTrusted(const struct stat& status, const std::string& shown) {
    if (const char* reason = untrustedReason(status)) fatalUntrusted(shown, reason);
  }

  const MissingLast missing_;
  const mode_t mode_;
  std::vector<std::string> pending_;
  Descriptor current_;
  std::string shown_;
  int links_ = 0;
};

}  // namespace

void fatalUntrusted(const std::string& path, const char* reason) { fatal(kUntrustedMessage, path.c_str(), reason); }

const char* untrustedReason(const struct stat& status) {
  if (!ownedByUserOrRoot(status)) return kForeignOwnerReason;
  // In a sticky directory only an entry's owner may rename or remove it.
  if ((status.st_mode & S_ISVTX) != 0) return nullptr;
  if ((status.st_mode & S_IWOTH) != 0) return kOpenToOthersReason;
  if ((status.st_mode & S_IWGRP) != 0 && !isPrivateGroup(status.st_gid)) return kOpenToGroupReason;
  return nullptr;
}

int openTrustedDirectory(const std::string& path, MissingLast missing, mode_t mode) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  return TrustedWalk(missing, mode).run(absolutePath(path));
}

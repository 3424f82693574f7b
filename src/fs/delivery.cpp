// Delivery of a product: the probe of its place, and the move that never
// replaces anything, by a rename or by a copy that shows only complete.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/diagnostics.h"
#include "fs/fileops.h"
#include "fs/handles.h"
#include "fs/paths.h"

namespace {

constexpr char kCopyReadMode[] = "rb";
constexpr char kCopyWriteMode[] = "wb";
constexpr char kReadFailureMessage[] = "kiln: cannot read %s: %s\n";
constexpr char kProductExistsMessage[] = "kiln: %s already exists; kiln never replaces a product\n";
// Hidden names of kiln's own files in a product's directory: the file that
// proves the place writable, and a copy on its way into place where the file
// system has no unnamed files.
constexpr char kProbeTemplate[] = ".kiln-probe-XXXXXX";
constexpr char kCopyTemplate[] = ".kiln-copy-XXXXXX";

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

// Why a copy did not reach the product's name.
struct CopyFailure {
  enum class Kind { none, read, write, occupied };
  Kind kind = Kind::none;
  int error = 0;
};

// A copy of the product on its way into place. It is written into a file of
// its own in the product's directory (so that placing it is a link or a
// rename there), open for writing and open nowhere else: unnamed where the
// file system allows, so that a copy cut short by anything, even SIGKILL,
// leaves no file at all; else under a fresh hidden name. The object owns the
// streams, the descriptors and that name, and what it made goes when it
// goes, unless it was placed.
class ProductCopy {
 public:
  // Opens the source and makes the copy's file; ends the process with the
  // open-failure report when either cannot be had.
  ProductCopy(const std::string& source, const std::string& destination)
      : source_(openFile(source, kCopyReadMode)), destination_(destination) {
    const std::string directory = containingDirectory(destination);
    file_.reset(open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (file_.valid()) return;
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      file_.reset(createUniqueFile(joinPath(directory, kCopyTemplate), name_));
    }
    if (!file_.valid()) fatalOpenFailure(destination, kCopyWriteMode);
  }
  ProductCopy(const ProductCopy&) = delete;
  ProductCopy& operator=(const ProductCopy&) = delete;
  // The one place where a copy that was not placed is discarded.
  ~ProductCopy() {
    copy_.reset();
    file_.reset();
    linkFd_.reset();
    if (!placed_ && !name_.empty()) unlink(name_.c_str());
  }

  // Writes the copy and gives it the product's name.
  CopyFailure copyAndPlace() {
    if (const CopyFailure failure = openCopyStream(); failure.kind != CopyFailure::Kind::none) return failure;
    // The buffer of copyBlocks is the only one: each block is one read and
    // one write.
    std::setvbuf(source_.get(), nullptr, _IONBF, 0);
    std::setvbuf(copy_.get(), nullptr, _IONBF, 0);
    // A product must stay executable when it crosses file systems.
    struct stat status;
    if (fstat(fileno(source_.get()), &status) != 0 || fchmod(fileno(copy_.get()), status.st_mode & 07777) != 0) {
      return {CopyFailure::Kind::write, errno};
    }
    bool readFailed = false;
    if (const int error = copyBlocks(source_.get(), copy_.get(), readFailed); error != 0) {
      return {readFailed ? CopyFailure::Kind::read : CopyFailure::Kind::write, error};
    }
    // Data the kernel could only write out at the close counts as a write.
    if (!copy_.close()) return {CopyFailure::Kind::write, streamError()};
    return place();
  }

 private:
  CopyFailure openCopyStream() {
    // An unnamed file lives only as long as a descriptor: keep one for the
    // link after the stream's close.
    if (name_.empty()) {
      linkFd_.reset(fcntl(file_.get(), F_DUPFD_CLOEXEC, 0));
      if (!linkFd_.valid()) return {CopyFailure::Kind::write, errno};
    }
    std::FILE* stream = fdopen(file_.get(), kCopyWriteMode);
    if (stream == nullptr) return {CopyFailure::Kind::write, errno};
    file_.release();
    copy_.reset(stream);
    return {};
  }

  // Only now, complete and with its final mode, does the copy get the
  // product's name, and only where nothing is.
  CopyFailure place() {
    const Placement placement =
        name_.empty() ? linkUnnamed(linkFd_.get(), destination_) : placeWithoutReplacing(name_, destination_);
    const int error = errno;
    if (placement == Placement::placed) {
      placed_ = true;
      return {};
    }
    return {placement == Placement::occupied ? CopyFailure::Kind::occupied : CopyFailure::Kind::write, error};
  }

  FileStream source_;
  const std::string& destination_;
  Descriptor file_;    // the copy's file until its stream takes it
  FileStream copy_;    // the stream the copy is written through
  Descriptor linkFd_;  // an unnamed copy's file, for the link
  std::string name_;   // the hidden name; empty for an unnamed file
  bool placed_ = false;
};

void copyFile(const std::string& source, const std::string& destination) {
  // The copy is discarded at the end of this statement, before any report.
  const CopyFailure failure = ProductCopy(source, destination).copyAndPlace();
  switch (failure.kind) {
    case CopyFailure::Kind::none:
      return;
    case CopyFailure::Kind::read:
      fatal(kReadFailureMessage, source.c_str(), std::strerror(failure.error));
    case CopyFailure::Kind::write:
      fatalWriteFailure(destination, failure.error);
    case CopyFailure::Kind::occupied:
      fatalProductExists(destination);
  }
}

}  // namespace

bool probeNewFile(const std::string& path) {
  // Anything at the name counts, whatever it is; lstat neither opens nor
  // follows it, so nothing there can block the probe.
  struct stat status;
  if (lstat(path.c_str(), &status) == 0) return false;
  if (errno != ENOENT) fatalOpenFailure(path, kWriteMode);
  // The probe file has a name of its own: the product's name is never
  // created, so a run beside this one can never lose its product to it.
  std::string probe;
  Descriptor fd(createUniqueFile(joinPath(containingDirectory(path), kProbeTemplate), probe));
  if (!fd.valid()) fatalOpenFailure(path, kWriteMode);
  fd.close();
  unlink(probe.c_str());
  return true;
}

void fatalProductExists(const std::string& path) { fatal(kProductExistsMessage, path.c_str()); }

void moveFile(const std::string& source, const std::string& destination) {
  const Placement placement = placeWithoutReplacing(source, destination);
  if (placement == Placement::occupied) fatalProductExists(destination);
  if (placement == Placement::failed) copyFile(source, destination);
}

/*
 * Stands in for a set of C library calls so that tests can count, record or refuse them, or run a
 * callback at an exact moment. The functions in namespace hooks only set variables, which the
 * extern "C" replacements read at each call before or after passing it to the real function.
 * reset() turns everything off, and a test listener calls it around each case. The variables have
 * no lock, so hooks should be set and reached from one thread.
 */
#include "hooks.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace hooks {

namespace {

// From here on, an empty function or optional and a false flag mean "off". A callback returns true
// when it is done and false to be run again at the next call.
std::function<bool(DIR*, const dirent*)> readdirHook;
bool countingStatus = false;
int statusCalls = 0;
bool countingMkdir = false;
int mkdirCalls = 0;
bool recording = false;
std::vector<std::pair<std::string, std::string>> opens;
bool failWriteClose = false;
std::function<bool()> writeCloseHook;
std::function<bool()> fwriteHook;
std::function<bool(const char*)> unlinkHook;
bool noUnnamedFiles = false;
bool noExclusiveRename = false;
std::function<bool(int)> flockHook;
std::optional<std::string> randomBytes;
std::optional<std::string> programLink;

// The C library's own definition of a function that this binary replaces.
template <typename Function>
Function* next(const char* name) {
  // RTLD_NEXT searches only the objects after this one. An ordinary lookup could find the
  // replacement itself, which would then call itself without end.
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) std::abort();
  Function* function = nullptr;
  // Copies the bytes because C++ does not promise a cast from an object pointer to a function
  // pointer.
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

// Runs a one-shot hook: cleared when it says it is done.
// A hook that calls a hooked function itself (writes a file, say) does not
// run again inside itself.
template <typename Hook, typename... Args>
void run(Hook& hook, Args... args) {
  // One flag exists for each combination of hook and argument types, not for each hook. fwriteHook
  // and writeCloseHook have the same type and share one, so neither runs inside the other.
  static bool running = false;
  if (!hook || running) return;
  running = true;
  // Runs a copy, so the callable survives if it calls reset() or sets another hook. Changes to its
  // by-value captures are lost with the copy, so state that must last belongs in captures by
  // reference.
  Hook current = hook;
  // True clears whatever hook is set by then, so a callback that installs its own successor must
  // return false.
  if (current(args...)) hook = nullptr;
  running = false;
}

void noteStatusCall() {
  if (countingStatus) ++statusCalls;
}

// Turns every hook off around each case of the binary, whatever its fixture.
class HookReset : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& /*test*/) override { reset(); }
  void OnTestEnd(const testing::TestInfo& /*test*/) override { reset(); }
};

// The initializer runs before main, which registers the listener without any call from the tests.
// googletest takes ownership of it and deletes it.
const bool kHookResetInstalled = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new HookReset);
  return true;
}();

}  // namespace

void afterReaddir(std::function<bool(DIR*, const dirent*)> hook) { readdirHook = std::move(hook); }
void countStatusCalls() {
  countingStatus = true;
  statusCalls = 0;
}
int statusCallCount() { return statusCalls; }
void countMkdir() {
  countingMkdir = true;
  mkdirCalls = 0;
}
int mkdirCount() { return mkdirCalls; }
void recordOpens() {
  recording = true;
  opens.clear();
}
// Returns a copy and leaves recording on, so later opens do not alter a list already taken.
std::vector<std::pair<std::string, std::string>> recordedOpens() { return opens; }
void failNextWriteClose() { failWriteClose = true; }
void afterWriteClose(std::function<bool()> hook) { writeCloseHook = std::move(hook); }
void afterFwrite(std::function<bool()> hook) { fwriteHook = std::move(hook); }
void beforeUnlink(std::function<bool(const char*)> hook) { unlinkHook = std::move(hook); }
void refuseUnnamedFiles() { noUnnamedFiles = true; }
void refuseExclusiveRename() { noExclusiveRename = true; }
void beforeFlock(std::function<bool(int)> hook) { flockHook = std::move(hook); }
// Serves a single getrandom call, unlike the program link below, which stays until reset().
void nextRandomBytes(const std::string& bytes) { randomBytes = bytes; }
void programLinkReads(const std::string& target) { programLink = target; }

// A new hook variable must be cleared here as well, or it leaks into the next case. The two call
// counts keep their values; they go back to zero when counting is next started.
void reset() {
  readdirHook = nullptr;
  countingStatus = false;
  countingMkdir = false;
  recording = false;
  opens.clear();
  failWriteClose = false;
  writeCloseHook = nullptr;
  fwriteHook = nullptr;
  unlinkHook = nullptr;
  noUnnamedFiles = false;
  noExclusiveRename = false;
  flockHook = nullptr;
  randomBytes.reset();
  programLink.reset();
}

}  // namespace hooks

extern "C" {

dirent* readdir(DIR* stream) {
  // Looked up on the first call and then kept, as in the other replacements.
  static auto* const real = hooks::next<dirent*(DIR*)>("readdir");
  dirent* entry = real(stream);
  // The entry has been read but the caller has not seen it yet, so a callback can change the
  // directory between the two. The end of the directory, a null entry, runs no callback.
  if (entry != nullptr) hooks::run(hooks::readdirHook, stream, static_cast<const dirent*>(entry));
  return entry;
}

// The status calls the kiln libraries make (lstat, fstat, fstatat), and stat,
// which the tests add.
int stat(const char* __restrict path, struct stat* __restrict status) noexcept {
  static auto* const real = hooks::next<int(const char*, struct stat*)>("stat");
  hooks::noteStatusCall();
  return real(path, status);
}

int lstat(const char* __restrict path, struct stat* __restrict status) noexcept {
  static auto* const real = hooks::next<int(const char*, struct stat*)>("lstat");
  hooks::noteStatusCall();
  return real(path, status);
}

int fstat(int fd, struct stat* status) noexcept {
  static auto* const real = hooks::next<int(int, struct stat*)>("fstat");
  hooks::noteStatusCall();
  return real(fd, status);
}

int fstatat(int dirFd, const char* __restrict path, struct stat* __restrict status, int flags) noexcept {
  static auto* const real = hooks::next<int(int, const char*, struct stat*, int)>("fstatat");
  hooks::noteStatusCall();
  return real(dirFd, path, status, flags);
}

int mkdir(const char* path, mode_t mode) noexcept {
  static auto* const real = hooks::next<int(const char*, mode_t)>("mkdir");
  // Counted before the call, so a mkdir that fails because the directory exists counts too.
  if (hooks::countingMkdir) ++hooks::mkdirCalls;
  return real(path, mode);
}

// Opens for reading only are recorded as mode "r", as fopen's would be.
int open(const char* path, int flags, ...) {
  static auto* const real = hooks::next<int(const char*, int, ...)>("open");
  mode_t mode = 0;
  // The third argument exists only for these flags, and reading it otherwise is undefined.
  // O_TMPFILE includes the bit of O_DIRECTORY, so all its bits are compared; a plain test for
  // non-zero would take any directory open for an unnamed file.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  // Read-write opens are recorded as "w" too, and an open that is refused just below is still on
  // the list.
  if (hooks::recording) hooks::opens.emplace_back(path, (flags & O_ACCMODE) == O_RDONLY ? "r" : "w");
  if (hooks::noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
    // The error a file system without unnamed files gives, so the caller takes its fallback path.
    errno = EOPNOTSUPP;
    return -1;
  }
  return real(path, flags, mode);
}

std::FILE* fopen(const char* __restrict path, const char* __restrict mode) {
  static auto* const real = hooks::next<std::FILE*(const char*, const char*)>("fopen");
  if (hooks::recording) hooks::opens.emplace_back(path, mode);
  return real(path, mode);
}

std::size_t fwrite(const void* __restrict data, std::size_t size, std::size_t count, std::FILE* __restrict stream) {
  static auto* const real = hooks::next<std::size_t(const void*, std::size_t, std::size_t, std::FILE*)>("fwrite");
  const std::size_t written = real(data, size, count, stream);
  hooks::run(hooks::fwriteHook);
  return written;
}

int fclose(std::FILE* stream) {
  static auto* const real = hooks::next<int(std::FILE*)>("fclose");
  // The access mode has to be read while the descriptor is still open. Only write-only streams
  // count, so closing a file that was read does not use up the failure.
  const bool writeOnly = stream != nullptr && (fcntl(fileno(stream), F_GETFL) & O_ACCMODE) == O_WRONLY;
  if (hooks::failWriteClose && writeOnly) {
    hooks::failWriteClose = false;
    // The stream is really closed, so nothing leaks. errno is set afterwards because the real call
    // may change it.
    real(stream);
    errno = EIO;
    return EOF;
  }
  const int result = real(stream);
  // The callback runs only after a close that worked, when the data has left the stream's buffer.
  if (result == 0 && writeOnly) hooks::run(hooks::writeCloseHook);
  return result;
}

int unlink(const char* path) noexcept {
  static auto* const real = hooks::next<int(const char*)>("unlink");
  // Runs while the file is still there, so a callback can replace what the path names before it is
  // removed.
  hooks::run(hooks::unlinkHook, path);
  return real(path);
}

int renameat2(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned int flags) noexcept {
  static auto* const real = hooks::next<int(int, const char*, int, const char*, unsigned int)>("renameat2");
  // Refuses every call whatever its flags, with the error of a file system that does not support
  // the flag asked for.
  if (hooks::noExclusiveRename) {
    errno = EINVAL;
    return -1;
  }
  return real(fromDirFd, from, toDirFd, to, flags);
}

ssize_t getrandom(void* buffer, std::size_t length, unsigned int flags) {
  static auto* const real = hooks::next<ssize_t(void*, std::size_t, unsigned int)>("getrandom");
  if (!hooks::randomBytes) return real(buffer, length, flags);
  // Zeros first, so a short string still fills the buffer: "ab" for a length of 4 gives 'a', 'b',
  // 0, 0. A longer string is cut to the length.
  std::memset(buffer, 0, length);
  std::memcpy(buffer, hooks::randomBytes->data(), std::min(length, hooks::randomBytes->size()));
  hooks::randomBytes.reset();
  return static_cast<ssize_t>(length);
}

ssize_t readlink(const char* __restrict path, char* __restrict buffer, std::size_t size) noexcept {
  static auto* const real = hooks::next<ssize_t(const char*, char*, std::size_t)>("readlink");
  if (!hooks::programLink || std::strcmp(path, "/proc/self/exe") != 0) return real(path, buffer, size);
  // Like the real call, it cuts to the buffer and adds no terminating null: "/a/bc" with a size of
  // 4 gives "/a/b" and returns 4.
  const std::size_t length = std::min(size, hooks::programLink->size());
  std::memcpy(buffer, hooks::programLink->data(), length);
  return static_cast<ssize_t>(length);
}

int flock(int fd, int operation) noexcept {
  static auto* const real = hooks::next<int(int, int)>("flock");
  // The caller has opened the file but holds no lock yet, which is the gap in which another
  // process could remove or replace it.
  hooks::run(hooks::flockHook, fd);
  return real(fd, operation);
}

}  // extern "C"

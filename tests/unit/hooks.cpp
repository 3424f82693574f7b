#include "hooks.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hooks {

namespace {

std::function<bool(DIR*, const dirent*)> readdirHook;
bool countingStatus = false;
int statusCalls = 0;
bool countingMkdir = false;
int mkdirCalls = 0;
bool recording = false;
std::vector<std::pair<std::string, std::string>> opens;
bool failWriteClose = false;

// The C library's own definition of a function that this binary replaces.
template <typename Function>
Function* next(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) std::abort();
  Function* function = nullptr;
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

// Runs a one-shot hook: cleared before it runs when it says it is done.
template <typename Hook, typename... Args>
void run(Hook& hook, Args... args) {
  if (!hook) return;
  Hook current = hook;
  if (current(args...)) hook = nullptr;
}

void noteStatusCall() {
  if (countingStatus) ++statusCalls;
}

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
std::vector<std::pair<std::string, std::string>> recordedOpens() { return opens; }
void failNextWriteClose() { failWriteClose = true; }

void reset() {
  readdirHook = nullptr;
  countingStatus = false;
  countingMkdir = false;
  recording = false;
  opens.clear();
  failWriteClose = false;
}

}  // namespace hooks

extern "C" {

dirent* readdir(DIR* stream) {
  static auto* const real = hooks::next<dirent*(DIR*)>("readdir");
  dirent* entry = real(stream);
  if (entry != nullptr) hooks::run(hooks::readdirHook, stream, static_cast<const dirent*>(entry));
  return entry;
}

// Every name under which the code could ask for a file's status. With the C
// library's current headers a call compiles to one of the first five; the
// 64-bit names are the same functions under a second name, there for code
// that asks for them explicitly.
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

int statx(int dirFd, const char* __restrict path, int flags, unsigned int mask,
          struct statx* __restrict status) noexcept {
  static auto* const real = hooks::next<int(int, const char*, int, unsigned int, struct statx*)>("statx");
  hooks::noteStatusCall();
  return real(dirFd, path, flags, mask, status);
}

int stat64(const char* __restrict path, struct stat64* __restrict status) noexcept {
  static auto* const real = hooks::next<int(const char*, struct stat64*)>("stat64");
  hooks::noteStatusCall();
  return real(path, status);
}

int lstat64(const char* __restrict path, struct stat64* __restrict status) noexcept {
  static auto* const real = hooks::next<int(const char*, struct stat64*)>("lstat64");
  hooks::noteStatusCall();
  return real(path, status);
}

int fstat64(int fd, struct stat64* status) noexcept {
  static auto* const real = hooks::next<int(int, struct stat64*)>("fstat64");
  hooks::noteStatusCall();
  return real(fd, status);
}

int fstatat64(int dirFd, const char* __restrict path, struct stat64* __restrict status, int flags) noexcept {
  static auto* const real = hooks::next<int(int, const char*, struct stat64*, int)>("fstatat64");
  hooks::noteStatusCall();
  return real(dirFd, path, status, flags);
}

int mkdir(const char* path, mode_t mode) noexcept {
  static auto* const real = hooks::next<int(const char*, mode_t)>("mkdir");
  if (hooks::countingMkdir) ++hooks::mkdirCalls;
  return real(path, mode);
}

std::FILE* fopen(const char* __restrict path, const char* __restrict mode) {
  static auto* const real = hooks::next<std::FILE*(const char*, const char*)>("fopen");
  if (hooks::recording) hooks::opens.emplace_back(path, mode);
  return real(path, mode);
}

int fclose(std::FILE* stream) {
  static auto* const real = hooks::next<int(std::FILE*)>("fclose");
  if (hooks::failWriteClose && stream != nullptr && (fcntl(fileno(stream), F_GETFL) & O_ACCMODE) == O_WRONLY) {
    hooks::failWriteClose = false;
    real(stream);
    errno = EIO;
    return EOF;
  }
  return real(stream);
}

}  // extern "C"

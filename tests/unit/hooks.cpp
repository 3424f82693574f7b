#include "hooks.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hooks {

namespace {

std::function<bool(DIR*, const dirent*)> readdirHook;
std::function<bool(const char*)> lstatHook;
bool countingLstat = false;
int lstatCalls = 0;
bool countingMkdir = false;
int mkdirCalls = 0;
bool recording = false;
std::vector<std::pair<std::string, std::string>> opens;
bool failWriteClose = false;
std::function<bool()> writeCloseHook;
std::function<bool()> fwriteHook;
std::function<bool(const char*)> unlinkHook;
bool noUnnamedFiles = false;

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

}  // namespace

void afterReaddir(std::function<bool(DIR*, const dirent*)> hook) { readdirHook = std::move(hook); }
void afterLstat(std::function<bool(const char*)> hook) { lstatHook = std::move(hook); }
void countLstat() {
  countingLstat = true;
  lstatCalls = 0;
}
int lstatCount() { return lstatCalls; }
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
void afterWriteClose(std::function<bool()> hook) { writeCloseHook = std::move(hook); }
void afterFwrite(std::function<bool()> hook) { fwriteHook = std::move(hook); }
void beforeUnlink(std::function<bool(const char*)> hook) { unlinkHook = std::move(hook); }
void refuseUnnamedFiles() { noUnnamedFiles = true; }

void reset() {
  readdirHook = nullptr;
  lstatHook = nullptr;
  countingLstat = false;
  countingMkdir = false;
  recording = false;
  opens.clear();
  failWriteClose = false;
  writeCloseHook = nullptr;
  fwriteHook = nullptr;
  unlinkHook = nullptr;
  noUnnamedFiles = false;
}

}  // namespace hooks

extern "C" {

dirent* readdir(DIR* stream) {
  static auto* const real = hooks::next<dirent*(DIR*)>("readdir");
  dirent* entry = real(stream);
  if (entry != nullptr) hooks::run(hooks::readdirHook, stream, static_cast<const dirent*>(entry));
  return entry;
}

int lstat(const char* __restrict path, struct stat* __restrict status) noexcept {
  static auto* const real = hooks::next<int(const char*, struct stat*)>("lstat");
  if (hooks::countingLstat) ++hooks::lstatCalls;
  const int result = real(path, status);
  if (result == 0) {
    const int saved = errno;
    hooks::run(hooks::lstatHook, path);
    errno = saved;
  }
  return result;
}

int mkdir(const char* path, mode_t mode) noexcept {
  static auto* const real = hooks::next<int(const char*, mode_t)>("mkdir");
  if (hooks::countingMkdir) ++hooks::mkdirCalls;
  return real(path, mode);
}

// Opens for reading only are recorded as mode "r", as fopen's would be.
int open(const char* path, int flags, ...) {
  static auto* const real = hooks::next<int(const char*, int, ...)>("open");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  if (hooks::recording) hooks::opens.emplace_back(path, (flags & O_ACCMODE) == O_RDONLY ? "r" : "w");
  if (hooks::noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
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
  const bool writeOnly = stream != nullptr && (fcntl(fileno(stream), F_GETFL) & O_ACCMODE) == O_WRONLY;
  if (hooks::failWriteClose && writeOnly) {
    hooks::failWriteClose = false;
    real(stream);
    errno = EIO;
    return EOF;
  }
  const int result = real(stream);
  if (result == 0 && writeOnly) hooks::run(hooks::writeCloseHook);
  return result;
}

int unlink(const char* path) noexcept {
  static auto* const real = hooks::next<int(const char*)>("unlink");
  hooks::run(hooks::unlinkHook, path);
  return real(path);
}

}  // extern "C"

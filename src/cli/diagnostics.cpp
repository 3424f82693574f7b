#include "cli/diagnostics.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/settings.h"

namespace {

constexpr char kDirectoryCreationMessage[] = "kiln: cannot create directory %s: %s\n";
constexpr char kChangeDirectoryLogMessage[] = "kiln: cd %s failed: %s\n";
constexpr char kChangeDirectoryMessage[] = "kiln: cannot change to directory %s: %s\n";
constexpr char kOpenFailureMessage[] = "kiln: cannot open %s (mode %s): %s\n";

__attribute__((format(printf, 2, 0))) void writeLine(std::FILE* stream, const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  std::vfprintf(stream, format, copy);
  va_end(copy);
}

// The one way out after a failure. exit() flushes standard output and the log.
[[noreturn]] __attribute__((format(printf, 2, 0), format(printf, 3, 0))) void report(bool toLog, const char* logFormat,
                                                                                     const char* errorFormat,
                                                                                     va_list args) {
  if (toLog && settings().logFile != nullptr) writeLine(settings().logFile, logFormat, args);
  writeLine(stderr, errorFormat, args);
  std::exit(1);
}

[[noreturn]] __attribute__((format(printf, 1, 3), format(printf, 2, 3))) void reportLogged(const char* logFormat,
                                                                                           const char* errorFormat,
                                                                                           ...) {
  va_list args;
  va_start(args, errorFormat);
  report(true, logFormat, errorFormat, args);
}

}  // namespace

void fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(true, format, format, args);
}

void fatalUnlogged(const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(false, format, format, args);
}

void fatalDirectoryCreation(const std::string& path) {
  const std::string reason = std::strerror(errno);
  fatal(kDirectoryCreationMessage, path.c_str(), reason.c_str());
}

void fatalChangeDirectory(const std::string& path) {
  const std::string reason = std::strerror(errno);
  reportLogged(kChangeDirectoryLogMessage, kChangeDirectoryMessage, path.c_str(), reason.c_str());
}

void fatalOpenFailure(const std::string& path, const char* mode) {
  const std::string reason = std::strerror(errno);
  fatal(kOpenFailureMessage, path.c_str(), mode, reason.c_str());
}

void echo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (settings().verbose || settings().dryRun) writeLine(stdout, format, args);
  if (settings().logFile != nullptr) writeLine(settings().logFile, format, args);
  va_end(args);
}

void notice(const char* format, ...) {
  if (!settings().verbose) return;
  va_list args;
  va_start(args, format);
  writeLine(stdout, format, args);
  va_end(args);
}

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

// The one way out after a failure: the log line (when the log is open and
// the report belongs there), the standard-error line, exit status 1. Each
// line gets its own argument list. exit() flushes standard output and the log.
[[noreturn]] __attribute__((format(printf, 2, 0), format(printf, 4, 0))) void report(bool toLog, const char* logFormat,
                                                                                     va_list logArgs,
                                                                                     const char* errorFormat,
                                                                                     va_list errorArgs) {
  if (toLog && settings().logFile != nullptr) std::vfprintf(settings().logFile, logFormat, logArgs);
  std::vfprintf(stderr, errorFormat, errorArgs);
  std::exit(1);
}

[[noreturn]] __attribute__((format(printf, 1, 3), format(printf, 2, 3))) void reportWithTwoFormats(
    const char* logFormat, const char* errorFormat, ...) {
  va_list logArgs;
  va_start(logArgs, errorFormat);
  va_list errorArgs;
  va_copy(errorArgs, logArgs);
  report(true, logFormat, logArgs, errorFormat, errorArgs);
}

}  // namespace

void fatal(const char* format, ...) {
  va_list logArgs;
  va_start(logArgs, format);
  va_list errorArgs;
  va_copy(errorArgs, logArgs);
  report(true, format, logArgs, format, errorArgs);
}

void fatalUnlogged(const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(false, format, args, format, args);  // no log line: the list is read once
}

void fatalDirectoryCreation(const std::string& path) {
  const std::string reason = std::strerror(errno);
  fatal(kDirectoryCreationMessage, path.c_str(), reason.c_str());
}

void fatalChangeDirectory(const std::string& path) {
  const std::string reason = std::strerror(errno);
  reportWithTwoFormats(kChangeDirectoryLogMessage, kChangeDirectoryMessage, path.c_str(), reason.c_str());
}

void fatalOpenFailure(const std::string& path, const char* mode) {
  const std::string reason = std::strerror(errno);
  fatal(kOpenFailureMessage, path.c_str(), mode, reason.c_str());
}

void echo(const char* format, ...) {
  va_list outArgs;
  va_start(outArgs, format);
  va_list logArgs;
  va_copy(logArgs, outArgs);
  if (settings().verbose || settings().dryRun) std::vfprintf(stdout, format, outArgs);
  if (settings().logFile != nullptr) std::vfprintf(settings().logFile, format, logArgs);
  va_end(logArgs);
  va_end(outArgs);
}

void notice(const char* format, ...) {
  if (!settings().verbose) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
}

#include "cli/diagnostics.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "cli/settings.h"

namespace {

constexpr char kDirectoryCreationMessage[] = "kiln: cannot create directory %s: %s\n";
constexpr char kChangeDirectoryLogMessage[] = "kiln: cd %s failed: %s\n";
constexpr char kChangeDirectoryMessage[] = "kiln: cannot change to directory %s: %s\n";
constexpr char kOpenFailureMessage[] = "kiln: cannot open %s (mode %s): %s\n";
constexpr char kWriteFailureMessage[] = "kiln: cannot write %s: %s\n";
constexpr char kLogWriteFailureMessage[] = "kiln: cannot write the log %s: %s\n";
constexpr char kOutputWriteFailureMessage[] = "kiln: cannot write standard output: %s\n";

// How a fatal report goes: whether it belongs in the log, and how the
// process ends: exit status 1, or death by a signal.
struct Ending {
  bool toLog = true;
  int signal = 0;
  // Standard output could not be written: it is not flushed again, and the
  // exit leaves it alone, so its failure is reported once.
  bool outputBroken = false;
};

// The log is of no use once a write to it has failed: it is closed and no
// later line goes there, so the report of the failure reaches standard
// error only and the exit does not try the log again.
void abandonLog() {
  std::FILE* log = std::exchange(settings().logFile, nullptr);
  if (log != nullptr) std::fclose(log);
}

// Ends the process as `ending` says. A signal is raised with its default
// action, so kiln dies by it as the interrupted build did; the streams are
// flushed first, as exit() would have done.
[[noreturn]] void endProcess(const Ending& ending) {
  if (ending.signal == 0) {
    if (ending.outputBroken) _exit(1);
    std::exit(1);
  }
  std::fflush(nullptr);
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(ending.signal, &byDefault, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, ending.signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(ending.signal);
  _exit(1);  // only when the signal could not end the process
}

// The one way out after a failure. Standard output is flushed first, so that
// in a shared pipe the report follows the steps that led to it; then the log
// line (when the log is open and the report belongs there), flushed to the
// file at once; then the standard-error line. Each line gets its own copy of
// the arguments. A stream that could not be written on the way is named in
// one more line, in the log too while it works.
[[noreturn]] __attribute__((format(printf, 2, 0), format(printf, 3, 0))) void report(Ending ending,
                                                                                     const char* logFormat,
                                                                                     const char* errorFormat,
                                                                                     va_list args) {
  va_list logArgs;
  va_copy(logArgs, args);
  const int outputError = ending.outputBroken ? 0 : flushStream(stdout);
  int logError = 0;
  std::FILE* log = settings().logFile;
  if (ending.toLog && log != nullptr) {
    if (std::vfprintf(log, logFormat, logArgs) < 0) logError = streamError();
    if (logError == 0 && outputError != 0) std::fprintf(log, kOutputWriteFailureMessage, std::strerror(outputError));
    if (logError == 0) logError = flushStream(log);
  }
  va_end(logArgs);
  std::vfprintf(stderr, errorFormat, args);
  if (logError != 0) {
    abandonLog();
    std::fprintf(stderr, kLogWriteFailureMessage, settings().logPath.c_str(), std::strerror(logError));
  }
  if (outputError != 0) {
    std::fprintf(stderr, kOutputWriteFailureMessage, std::strerror(outputError));
    ending.outputBroken = true;
  }
  endProcess(ending);
}

[[noreturn]] __attribute__((format(printf, 1, 3), format(printf, 2, 3))) void reportWithTwoFormats(
    const char* logFormat, const char* errorFormat, ...) {
  va_list args;
  va_start(args, errorFormat);
  report(Ending{}, logFormat, errorFormat, args);
}

[[noreturn]] __attribute__((format(printf, 2, 3))) void reportEnding(Ending ending, const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(ending, format, format, args);
}

// One line to the log, flushed to the file before kiln goes on: a killed or
// interrupted kiln leaves every step it got to in the log.
__attribute__((format(printf, 1, 0))) void writeLogLine(const char* format, va_list args) {
  std::FILE* log = settings().logFile;
  if (std::vfprintf(log, format, args) < 0) fatalLogWrite(streamError());
  if (const int error = flushStream(log); error != 0) fatalLogWrite(error);
}

__attribute__((format(printf, 1, 0))) void writeOutputLine(const char* format, va_list args) {
  errno = 0;
  if (std::vfprintf(stdout, format, args) < 0) fatalOutputWrite(streamError());
}

// At exit, after every other handler: what is still buffered for standard
// output is written out and the log is closed, and a failure of either turns
// the exit into status 1 with a report (in the log too, while it works), as
// the standard utilities do it. exit() cannot be called again from here;
// _exit ends the process at once.
void closeOutputsAtExit() {
  const int outputError = flushStream(stdout);
  std::FILE* log = std::exchange(settings().logFile, nullptr);
  if (log != nullptr && outputError != 0) std::fprintf(log, kOutputWriteFailureMessage, std::strerror(outputError));
  errno = 0;
  const int logError = log != nullptr && std::fclose(log) != 0 ? streamError() : 0;
  if (outputError != 0) std::fprintf(stderr, kOutputWriteFailureMessage, std::strerror(outputError));
  if (logError != 0) std::fprintf(stderr, kLogWriteFailureMessage, settings().logPath.c_str(), std::strerror(logError));
  if (outputError != 0 || logError != 0) _exit(1);
}

}  // namespace

void fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(Ending{}, format, format, args);
}

void fatalBySignal(int signal, const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(Ending{.signal = signal}, format, format, args);
}

void fatalUnlogged(const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(Ending{.toLog = false}, format, format, args);
}

void fatalOutputWrite(int error) {
  const std::string reason = std::strerror(error);
  reportEnding(Ending{.outputBroken = true}, kOutputWriteFailureMessage, reason.c_str());
}

void fatalLogWrite(int error) {
  const std::string reason = std::strerror(error);
  abandonLog();
  fatal(kLogWriteFailureMessage, settings().logPath.c_str(), reason.c_str());
}

void endAs(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) endBySignal(WTERMSIG(waitStatus));
  std::exit(WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1);
}

void endBySignal(int signal) { endProcess(Ending{.signal = signal}); }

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

void fatalWriteFailure(const std::string& path, int error) {
  const std::string reason = std::strerror(error);
  fatal(kWriteFailureMessage, path.c_str(), reason.c_str());
}

int streamError() { return errno != 0 ? errno : EIO; }

int flushStream(std::FILE* stream) {
  errno = 0;
  if (std::fflush(stream) == 0 && !std::ferror(stream)) return 0;
  return streamError();
}

void echo(const char* format, ...) {
  va_list outArgs;
  va_start(outArgs, format);
  va_list logArgs;
  va_copy(logArgs, outArgs);
  if (settings().verbose || settings().dryRun) writeOutputLine(format, outArgs);
  if (settings().logFile != nullptr) writeLogLine(format, logArgs);
  va_end(logArgs);
  va_end(outArgs);
}

void notice(const char* format, ...) {
  if (!settings().verbose) return;
  va_list args;
  va_start(args, format);
  writeOutputLine(format, args);
  va_end(args);
}

void flushStandardOutput() {
  if (const int error = flushStream(stdout); error != 0) fatalOutputWrite(error);
}

void checkOutputsAtExit() { std::atexit(closeOutputsAtExit); }

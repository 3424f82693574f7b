#pragma once

#include <cstdio>
#include <string>

// Open mode of the log file and the generated configuration file: creates the
// file, or empties an existing one.
inline constexpr char kWriteMode[] = "w";

// Flushes standard output, writes one formatted line to the log file (when
// open, flushed at once), then to standard error, and exits with status 1.
// Values are arguments, never formats. A log or standard output that cannot
// be written is named in one more line on standard error.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// As fatal(), but the process then ends by `signal` with its default action
// instead of exiting, so that its caller sees the interruption.
[[noreturn]] void fatalBySignal(int signal, const char* format, ...) __attribute__((format(printf, 2, 3)));

// As fatal(), but standard error only: for errors found before the log is
// open (settings) or that the log must not hold (current directory).
[[noreturn]] void fatalUnlogged(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The three reports shared by the file-system and build code. Each takes the
// system error text of errno before it writes anything.
[[noreturn]] void fatalDirectoryCreation(const std::string& path);
[[noreturn]] void fatalChangeDirectory(const std::string& path);
[[noreturn]] void fatalOpenFailure(const std::string& path, const char* mode);
// A file that could not be written: the path and the text of `error`.
[[noreturn]] void fatalWriteFailure(const std::string& path, int error);

// A write to standard output, or to the log, that failed with `error`: the
// report, and status 1.
[[noreturn]] void fatalOutputWrite(int error);
[[noreturn]] void fatalLogWrite(int error);

// Ends the process as a child process with this wait status ended: with its
// exit status, after the checks of every exit, or by its signal.
[[noreturn]] void endAs(int waitStatus);
// Ends the process by `signal` with its default action, the streams flushed.
[[noreturn]] void endBySignal(int signal);

// The error of a failed stream call: errno, or EIO when the C library left it
// 0, so that a failure never passes as success.
int streamError();

// Flushes a stream: 0, or the error of the failed write (also of an earlier
// one that the stream's error indicator still holds).
int flushStream(std::FILE* stream);

// A progress line: standard output when verbose or dry run, then the log,
// where it is flushed to the file before echo returns. A failed write to
// either ends the process with status 1 and a report naming the stream.
void echo(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A notice on standard output when verbose; never in the log. Fails as echo.
void notice(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes out what is buffered for standard output; a failure is fatal.
void flushStandardOutput();

// From now on, the exit also closes the log and writes out standard output,
// and turns a failure of either into status 1 with a report on standard
// error. Called once, first thing.
void checkOutputsAtExit();

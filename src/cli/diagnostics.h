#pragma once

#include <string>

// Open mode of the log file and the generated configuration file: creates the
// file, or empties an existing one.
inline constexpr char kWriteMode[] = "w";

// Writes one formatted line to the log file (when open), then to standard
// error, and exits with status 1. Values are arguments, never formats.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// As fatal(), but standard error only: for errors found before the log is
// open (settings) or that the log must not hold (current directory).
[[noreturn]] void fatalUnlogged(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The three reports shared by the file-system and build code. Each takes the
// system error text of errno before it writes anything.
[[noreturn]] void fatalDirectoryCreation(const std::string& path);
[[noreturn]] void fatalChangeDirectory(const std::string& path);
[[noreturn]] void fatalOpenFailure(const std::string& path, const char* mode);

// A progress line: standard output when verbose or dry run, then the log.
void echo(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A notice on standard output when verbose; never in the log.
void notice(const char* format, ...) __attribute__((format(printf, 1, 2)));

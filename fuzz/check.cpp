/*
 * Gives fuzz targets their checks and their access to outside programs. A broken property and a
 * program that cannot be run both print to standard error and abort, which a fuzzer sees as a
 * crash; the message tells the two apart.
 */
#include "check.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>

#include "process/child.h"

namespace fuzzing {

namespace {

constexpr char kPropertyFailedFormat[] = "\nproperty broken: %s\n  with: \"%s\"\n";
constexpr char kSpawnFailedFormat[] = "%s\n";
constexpr const char* kProgramDirectories[] = {"/usr/local/bin", "/usr/bin", "/bin"};
// LC_ALL=C keeps the output of the programs independent of the locale of whoever runs the fuzzer.
constexpr const char* kProgramEnvironment[] = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};

[[noreturn]] void cannotRun(const char* reason) {
  std::fprintf(stderr, kSpawnFailedFormat, reason);
  std::abort();
}

}  // namespace

void propertyFailed(const char* property, const std::string& detail) {
  std::fprintf(stderr, kPropertyFailedFormat, property, escaped(detail).c_str());
  std::abort();
}

void require(bool holds, const char* property, const std::string& detail) {
  if (!holds) propertyFailed(property, detail);
}

std::string escaped(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    // Without the unsigned cast, a byte from 0x80 up could be negative as a char and print as a
    // long octal number.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      text += '\\';
      text += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      text += c;
    } else {
      // Room for the backslash, three digits and the final NUL. The fixed width keeps a following
      // digit separate: a newline and then "1" become \0121.
      char code[5];
      std::snprintf(code, sizeof code, "\\%03o", byte);
      text += code;
    }
  }
  return text;
}

std::string inputText(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Empty words are kept: "a", NUL, NUL, "b" gives "a", "", "b". Empty text gives one empty word,
// and a NUL at the end adds one.
std::vector<std::string> splitAtNul(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\0', start);
    if (end == std::string::npos) {
      words.push_back(text.substr(start));
      return words;
    }
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

ProgramOutput runProgram(const std::string& program, const std::vector<std::string>& argv) {
  child_process::Command command;
  command.program = program;
  command.argv = argv;
  command.environment.assign(std::begin(kProgramEnvironment), std::end(kProgramEnvironment));
  command.errPath = "/dev/null";
  try {
    const child_process::Result result = child_process::run(command);
    // The wait status is handed on undecoded, so the caller must tell an exit code from a signal.
    return {result.waitStatus, result.out};
  } catch (const std::exception& failure) {
    cannotRun(failure.what());
  }
}

// Only builds the path and creates nothing; an empty TMPDIR counts as unset.
std::string temporaryPattern(const std::string& name) {
  const char* directory = std::getenv("TMPDIR");
  return std::string(directory != nullptr && directory[0] != '\0' ? directory : "/tmp") + "/" + name;
}

// The first directory with an executable match wins, and the PATH of the fuzzer itself is not
// consulted.
std::string systemProgram(const std::string& name) {
  for (const char* directory : kProgramDirectories) {
    std::string path = std::string(directory) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  cannotRun(("cannot find " + name).c_str());
}

}  // namespace fuzzing

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What every fuzz target shares: reporting a broken property, cutting the
// input into texts, and running a real program to read a text back.
namespace fuzzing {

// Writes the property and the offending text (escaped) to standard error and
// aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void propertyFailed(const char* property, const std::string& detail);

// propertyFailed unless `holds`.
void require(bool holds, const char* property, const std::string& detail);

// The bytes as C escapes, one line, so that a report shows blanks and control
// characters exactly.
std::string escaped(const std::string& bytes);

std::string inputText(const std::uint8_t* data, std::size_t size);

// The text cut at every NUL byte; the text after the last NUL is the last
// word (so "" gives one empty word and "a\0" gives "a" and "").
std::vector<std::string> splitAtNul(const std::string& text);

struct ProgramOutput {
  int waitStatus = 0;
  std::string out;
};

// Runs the program (an absolute path) with exactly `argv` and a minimal
// environment (PATH and LC_ALL=C), standard input and standard error on
// /dev/null, and collects its standard output. Aborts when it cannot start.
ProgramOutput runProgram(const std::string& program, const std::vector<std::string>& argv);

// $TMPDIR (else /tmp), '/', `name`: a pattern for mkdtemp.
std::string temporaryPattern(const std::string& name);

// The first of /usr/local/bin/NAME, /usr/bin/NAME, /bin/NAME that can be run;
// aborts when there is none.
std::string systemProgram(const std::string& name);

}  // namespace fuzzing

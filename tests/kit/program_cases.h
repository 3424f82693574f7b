#pragma once

#include <map>
#include <string>
#include <vector>

namespace kit_testing {

// One run of a kit program and of the system's utility of the same name.
struct ProgramCase {
  std::string program;
  std::string label;
  std::vector<std::string> args;
  std::string input;               // standard input
  std::vector<std::string> files;  // names from inputFiles() placed in the run directory
};

// Named file contents that the cases refer to.
const std::map<std::string, std::string>& inputFiles();

// Every case: the rows of program_cases.cpp, then those of
// extended_cases.cpp.
const std::vector<ProgramCase>& programCases();

// The rows of extended_cases.cpp, more cases of seq, cksum, base64, cmp,
// comm, sort, factor, basename, dirname and yes, and the files they name;
// programCases() and inputFiles() include them.
std::vector<ProgramCase> extendedProgramCases();
std::map<std::string, std::string> extendedInputFiles();

}  // namespace kit_testing

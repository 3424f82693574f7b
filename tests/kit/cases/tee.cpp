// The rows of tee, each run against the system's tee.
#include "program_cases.h"

namespace kit_testing {

ProgramTable teeTable() {
  ProgramTable table;
  table.cases = {
      // tee: the run directory is compared afterwards, so the written files count.
      {"tee", "to files and standard output", {"out1", "-", "out2"}, kText + "no newline", {}},
      {"tee", "append", {"-a", "text", "out"}, kText, {"text"}},
      {"tee", "long input", {"copy"}, kLongInput, {}},
      {"tee", "unwritable file", {"out", "nodir/x"}, kText, {}},
      {"tee", "no files", {}, kText, {}},
      {"tee", "empty input", {"out"}, "", {}},
      {"tee", "bad option", {"-x"}, kText, {}},
      {"tee", "options after operands", {"text", "-a", "out"}, kText, {"text"}},
      {"tee", "long options", {"--append", "--ignore-interrupts", "text"}, kText, {"text"}},
      {"tee", "-- ends the options", {"--", "-a"}, kText, {}},
  };
  return table;
}

}  // namespace kit_testing

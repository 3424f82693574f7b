// The rows of rev, each run against the system's rev.
#include "program_cases.h"

namespace kit_testing {

ProgramTable revTable() {
  ProgramTable table;
  table.cases = {
      // rev: characters of the locale; in the C locale a byte above 127 is
      // not one, and the file is given up at that line.
      {"rev", "files", {"text", "nonl", "empty", "long", "crlf"}, "", with({"text", "crlf"})},
      {"rev", "standard input", {}, "abc\nde\n\nf", {}},
      {"rev", "high bytes stop the file", {"text", "high", "nonl"}, "", with({"text"})},
      {"rev", "dash is a file name", {"-"}, "abc\n", {}},
      {"rev", "-- ends the options", {"--", "-n", "text"}, "", {"-n", "text"}},
      {"rev", "unknown long option", {"--frobnicate", "text"}, "", {"text"}},
      {"rev", "missing file", {"nosuch", "text"}, "", {"text"}},
      {"rev", "bad option", {"-x"}, "", {}},
      {"rev", "lines longer than a read", {"wide"}, "", {"wide"}},
  };
  return table;
}

}  // namespace kit_testing

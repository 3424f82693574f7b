// The rows of cksum, each run against the system's cksum.
#include "program_cases.h"

namespace kit_testing {

ProgramTable cksumTable() {
  ProgramTable table;
  table.cases = {
      {"cksum", "files", {"text", "nonl", "empty", "long", "high"}, "", with({"text"})},
      {"cksum", "standard input", {}, kText, {}},
      {"cksum", "dash", {"-"}, kLongInput, {}},
      {"cksum", "empty standard input", {}, "", {}},
      {"cksum", "missing file", {"nosuch", "text"}, "", {"text"}},
      {"cksum", "options after operands", {"text", "-x"}, "", {"text"}},
      {"cksum", "-- ends the options", {"text", "--", "-n"}, "", {"text"}},
  };
  return table;
}

}  // namespace kit_testing

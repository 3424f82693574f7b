// The rows of basename, each run against the system's basename.
#include "program_cases.h"

namespace kit_testing {

// Lists command lines that work on path strings alone, so the table gets no files and each row
// leaves its standard input and its file list empty. The rows first cover slashes, suffixes and
// operand counts, then where option parsing stops. An operand need not name anything that exists.
ProgramTable basenameTable() {
  ProgramTable table;
  // "a//b//" comes down to "b", and "/usr/lib.c" with the suffix ".c" to "lib", while a suffix
  // equal to the whole name is not removed. In "a/b.c -a" the second word is the suffix, and after
  // "-a a/b.c" the words "-s" and ".c" are two more names. "a/b.c .c -z" therefore has three
  // operands.
  table.cases = {
      // basename and dirname work on their operands.
      {"basename", "plain", {"/usr/lib"}, "", {}},
      {"basename", "trailing slashes", {"a//b//"}, "", {}},
      {"basename", "root", {"/"}, "", {}},
      {"basename", "slashes only", {"///"}, "", {}},
      {"basename", "empty", {""}, "", {}},
      {"basename", "suffix", {"/usr/lib.c", ".c"}, "", {}},
      {"basename", "suffix that is the name", {"lib.c", "lib.c"}, "", {}},
      {"basename", "multiple", {"-a", "a/b", "c/d/"}, "", {}},
      {"basename", "multiple with suffix", {"-s", ".c", "a/b.c", "c/d.c", "e.h"}, "", {}},
      {"basename", "NUL ends", {"-z", "a/b"}, "", {}},
      {"basename", "high bytes", {"\xe9/\xff.\xe9", ".\xe9"}, "", {}},
      {"basename", "after --", {"--", "-x"}, "", {}},
      {"basename", "extra operand", {"a", "b", "c"}, "", {}},
      {"basename", "missing operand", {}, "", {}},
      {"basename", "bad option", {"-x"}, "", {}},

      // basename takes its options before the first NAME only.
      {"basename", "option-like suffix", {"a/b.c", "-a"}, "", {}},
      {"basename", "option-like names after -a", {"-a", "a/b.c", "-s", ".c"}, "", {}},
      {"basename", "option after the name and suffix", {"a/b.c", ".c", "-z"}, "", {}},
      {"basename", "long suffix", {"--suffix=.c", "a/b.c", "x.c"}, "", {}},
      {"basename", "long suffix with a separate value", {"--suffix", ".c", "a/b.c"}, "", {}},
      {"basename", "long options", {"--multiple", "--zero", "a/b", "c/d/"}, "", {}},
      {"basename", "long option prefix", {"--mu", "a/b", "c/d"}, "", {}},
      {"basename", "missing option value", {"--suffix"}, "", {}},
  };
  return table;
}

}  // namespace kit_testing

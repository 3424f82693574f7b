// The rows of dirname, each run against the system's dirname.
#include "program_cases.h"

namespace kit_testing {

// Lists rows of path strings with no files and no standard input, since the work is on text alone.
ProgramTable dirnameTable() {
  ProgramTable table;
  // "a/" and ".." both give ".", and "///a" gives "/". After "--" the word "-z/x" is a path whose
  // directory is "-z", whereas "-z" after the names is still an option.
  table.cases = {
      {"dirname", "plain", {"/usr/lib"}, "", {}},
      {"dirname", "no slash", {"lib"}, "", {}},
      {"dirname", "root and slashes", {"/", "//", "///a", "//a//b"}, "", {}},
      {"dirname", "trailing slashes", {"a//b//", "a/"}, "", {}},
      {"dirname", "dots", {"./.", ".."}, "", {}},
      {"dirname", "empty", {""}, "", {}},
      {"dirname", "NUL ends", {"-z", "a/b", "c"}, "", {}},
      {"dirname", "high bytes", {"\xe9/\xff"}, "", {}},
      {"dirname", "missing operand", {}, "", {}},
      {"dirname", "bad option", {"-x"}, "", {}},

      // dirname takes options anywhere.
      {"dirname", "option after the names", {"a/b", "c/d", "-z"}, "", {}},
      {"dirname", "long option", {"--zero", "a/b", "c"}, "", {}},
      {"dirname", "long option prefix", {"--z", "a/b"}, "", {}},
      {"dirname", "-- ends the options", {"a/b", "--", "-z/x"}, "", {}},
  };
  return table;
}

}  // namespace kit_testing

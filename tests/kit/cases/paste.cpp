// The rows of paste, each run against the system's paste.
#include "program_cases.h"

namespace kit_testing {

// Builds the rows that compare paste on columns of unequal length, delimiter lists, serial joining
// and lines ended by NUL. A row gives the program, a name for the case, the arguments, the
// standard input and the files that must already be there. A name such as nosuch is therefore in
// the arguments but not in the last field.
ProgramTable pasteTable() {
  ProgramTable table;
  // col1 has three lines and col3 four, so col1 runs out first: joined by tabs, the fourth line is
  // an empty field, a tab and w.
  table.files = {
      {"col1", "1\n2\n3\n"},
      {"col3", "x\ny\nz\nw\n"},
  };
  // Backslashes are doubled for C++, so paste itself gets \n\t\\\0 and reads four delimiters, the
  // last one empty; five operands use all four. With - given twice, x and y land on one line
  // around 1, then z and w around 2.
  table.cases = {
      {"paste", "columns", {"col1", "col2", "col3"}, "", {"col1", "col2", "col3"}},
      {"paste", "delimiter list", {"-d", ",;", "col1", "col2", "col3"}, "", {"col1", "col2", "col3"}},
      {"paste", "serial", {"-s", "col1", "col2", "empty", "col3"}, "", {"col1", "col2", "empty", "col3"}},
      {"paste", "serial with list", {"-s", "-d", ",;", "col1", "col3"}, "", {"col1", "col3"}},
      {"paste",
       "escapes",
       {"-d", "\\n\\t\\\\\\0", "col1", "col3", "col2", "col1", "col3"},
       "",
       {"col1", "col2", "col3"}},
      {"paste", "empty delimiter", {"-d", "", "col1", "col3"}, "", {"col1", "col3"}},
      {"paste", "standard input twice", {"-", "col1", "-"}, "x\ny\nz\nw\n", {"col1"}},
      {"paste", "long and high", {"long", "high", "nonl"}, "", {"long", "high", "nonl"}},
      {"paste", "trailing backslash", {"-d", "a\\", "col1"}, "", {"col1"}},
      {"paste", "missing file", {"col1", "nosuch", "col2"}, "", {"col1", "col2"}},
      {"paste", "missing file, serial", {"-s", "col1", "nosuch", "col2"}, "", {"col1", "col2"}},
      {"paste", "options after operands", {"-", "-", "-d", ""}, "x\ny\nz\nw\n", {}},
      {"paste", "NUL lines", {"-z", "nul_records", "col1"}, "", {"nul_records", "col1"}},
      {"paste", "NUL lines, serial", {"-z", "-s", "-d", ",", "nul_records", "col2"}, "", {"nul_records", "col2"}},
      {"paste", "long options", {"col1", "--serial", "--delimiters=,", "col2"}, "", {"col1", "col2"}},
      {"paste", "long NUL lines", {"nul_records", "--zero-terminated", "col3"}, "", {"nul_records", "col3"}},
      {"paste",
       "escapes of control characters",
       {"-d", "\\b\\f\\r\\v", "col1", "col3", "col1", "col3", "col1"},
       "",
       {"col1", "col3"}},
      {"paste", "other escapes are the character", {"-d", "\\x\\a", "col1", "col3", "col1"}, "", {"col1", "col3"}},
      {"paste", "serial escapes", {"-s", "-d", "\\r\\v", "col3"}, "", {"col3"}},
      {"paste", "lines longer than a read", {"wide", "col1", "wide"}, "", {"wide", "col1"}},
      {"paste", "lines longer than a read, serial", {"-s", "wide", "col1"}, "", {"wide", "col1"}},
  };
  return table;
}

}  // namespace kit_testing

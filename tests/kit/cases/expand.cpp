// The rows of expand, each run against the system's expand.
#include "program_cases.h"

namespace kit_testing {

// Prepares two inputs and runs them through the many ways to write tab stops: one size, lists,
// repeats with '/' or '+', and the traditional digits. One group of rows takes valid lists and
// checks the columns; the other puts the repeat signs in odd places, where the question is whether
// a list is accepted and how it is read. Several rows split a list over two options, because stops
// from separate options are gathered into one list.
ProgramTable expandTable() {
  ProgramTable table;
  // tab_nonl has no newline at its end, so when it stands between two other operands the next file
  // goes on in the same line. With stops every 8 columns its "c" is at column 8, and the next file
  // starts at column 9 rather than 0. tabs6 has five tabs after single letters, enough to run past
  // the short lists below and reach the repeat.
  table.files = {
      {"tab_nonl", "ab\tc"},
      {"tabs6", "a\tb\tc\td\te\tf\n"},
  };
  // A '/' repeats at multiples of its size, a '+' counts from the last stop. For tabs6, "3,/5"
  // puts the letters after the first at columns 3, 5, 10, 15 and 20, while "3,+5" puts them at 3,
  // 8, 13, 18 and 23. A pair of rows that differ only in the sign therefore must not give the same
  // output. "6,/4" goes on at 8, the first multiple of 4 past the last stop. In "3,4/5" the sign
  // comes after a digit, not before a number.
  table.cases = {
      // expand: the files form one stream.
      {"expand", "default", {"tabs", "tab_nonl", "tabs"}, "", {"tabs", "tab_nonl"}},
      {"expand", "size", {"-t", "4", "tabs"}, "", {"tabs"}},
      {"expand", "list", {"-t", "2,5,9", "tabs"}, "", {"tabs"}},
      {"expand", "lists add up", {"-t", "2", "-t", "5", "tabs"}, "", {"tabs"}},
      {"expand", "blank-separated list", {"-t", "3 6", "tabs"}, "", {"tabs"}},
      {"expand", "initial only", {"-i", "tabs"}, "", {"tabs"}},
      {"expand", "long lines and high bytes", {"long", "high", "nonl"}, "", {"long", "high", "nonl"}},
      {"expand", "standard input", {"-t", "3"}, "a\tb\n\t\tc", {}},
      {"expand", "zero size", {"-t", "0", "tabs"}, "", {"tabs"}},
      {"expand", "not ascending", {"-t", "3,2", "tabs"}, "", {"tabs"}},
      {"expand", "invalid size", {"-t", "a", "tabs"}, "", {"tabs"}},
      {"expand", "missing file", {"nosuch", "tabs"}, "", {"tabs"}},
      {"expand", "multiples after the last stop", {"-t", "3,/5", "tabs6", "tabs"}, "", {"tabs6", "tabs"}},
      {"expand", "multiples only", {"-t", "/5", "tabs6"}, "", {"tabs6"}},
      {"expand", "multiples smaller than the last stop", {"-t", "6,/4", "tabs6"}, "", {"tabs6"}},
      {"expand", "increments after the last stop", {"-t", "3,+5", "tabs6", "tabs"}, "", {"tabs6", "tabs"}},
      {"expand", "increments only", {"-t", "+5", "tabs6"}, "", {"tabs6"}},
      {"expand", "no repeat size", {"-t", "2,/0", "tabs6", "tabs"}, "", {"tabs6", "tabs"}},
      {"expand", "repeat after a list of stops", {"-t", "2,5,+3", "tabs6"}, "", {"tabs6"}},
      {"expand", "repeat in a later list", {"-t", "3", "-t", "/5", "tabs6"}, "", {"tabs6"}},
      {"expand", "repeat not last", {"-t", "/5,7", "tabs6"}, "", {"tabs6"}},
      {"expand", "repeat sign inside a number", {"-t", "3,4/5", "tabs6"}, "", {"tabs6"}},
      {"expand", "traditional size", {"-3", "tabs6", "tabs"}, "", {"tabs6", "tabs"}},
      {"expand", "traditional list", {"-2,5", "tabs6"}, "", {"tabs6"}},
      {"expand", "traditional stops add up", {"-1", "-3", "tabs6"}, "", {"tabs6"}},
      {"expand", "options after operands", {"tabs6", "-3", "tabs", "-i"}, "", {"tabs6", "tabs"}},
      {"expand", "long options", {"--tabs=4", "--initial", "tabs"}, "", {"tabs"}},
      {"expand", "long option prefix", {"--tab", "2,+4", "tabs6"}, "", {"tabs6"}},
      // Specifiers doubled, mixed or apart from their size.
      {"expand", "doubled multiples", {"-t", "//5", "tabs6"}, "", {"tabs6"}},
      {"expand", "increments then multiples", {"-t", "+/5", "tabs6"}, "", {"tabs6"}},
      {"expand", "multiples across a comma", {"-t", "/,/5", "tabs6"}, "", {"tabs6"}},
      {"expand", "doubled increments", {"-t", "++5", "tabs6"}, "", {"tabs6"}},
      {"expand", "multiples then increments", {"-t", "/+5", "tabs6"}, "", {"tabs6"}},
      {"expand", "increments across a comma", {"-t", "+,+5", "tabs6"}, "", {"tabs6"}},
      {"expand", "specifier before a separated size", {"-t", "3,/ 5", "tabs6"}, "", {"tabs6"}},
      {"expand", "specifier with no size after it", {"-t", "2,/5,/", "tabs6"}, "", {"tabs6"}},
      {"expand", "specifier that waits past a zero", {"-t", "2,/0,5", "tabs6"}, "", {"tabs6"}},
      {"expand", "second multiple", {"-t", "2,/5,/3", "tabs6"}, "", {"tabs6"}},
      {"expand", "stop after the repeat", {"-t", "/5,7", "tabs6"}, "", {"tabs6"}},
      {"expand", "zero repeat, then a stop", {"-t", "/0,3", "tabs6"}, "", {"tabs6"}},
      {"expand", "multiples and increments", {"-t", "/5,+3", "tabs6"}, "", {"tabs6"}},
      {"expand", "stops of a later list before the repeat", {"-t", "/5", "-t", "3", "tabs6"}, "", {"tabs6"}},
      {"expand", "specifier of a list without a size", {"-t", "2,/", "-t", "5", "tabs6"}, "", {"tabs6"}},
      {"expand", "second multiple in a later list", {"-t", "2,/5", "-t", "/3", "tabs6"}, "", {"tabs6"}},
      {"expand", "zero increment after multiples", {"-t", "/3", "-t", "+0", "tabs6"}, "", {"tabs6"}},
  };
  return table;
}

}  // namespace kit_testing

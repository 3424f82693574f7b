// The rows of cmp, each run against the system's cmp.
#include "program_cases.h"

namespace kit_testing {

// Builds pairs of files whose first difference or end lies at a known byte, then compares them
// under the options for limits, skips, listing and silence. The small pairs can be checked by
// hand, and the big pair puts its differences far apart. Many rows swap the operands or move an
// option behind them, because the report depends on which file is which. Both file names of a pair
// go in the row's last list, and a file that must be absent is left out.
ProgramTable cmpTable() {
  ProgramTable table;
  table.files = {
      {"m1", "abc\ndef\n"},
      {"m2", "abc\ndxf\n"},
      {"m3", "abc\n"},
      {"m_high", "a\x80\xff"},
      {"m_low", "a\x7f\x01"},
      {"big1", kLongLine + "\n" + kLongLine},
      {"big2", kLongLine.substr(0, 5) + "b" + kLongLine.substr(6) + "\n" + kLongLine.substr(0, 69990) + "c" +
                   kLongLine.substr(69991)},
      {"cmp_three_lines", "ab\nc\nx"},
      {"cmp_two_lines", "ab\nc\n"},
      {"cmp_partial", "ab\nc"},
      {"cmp_abc", "abc"},
      {"cmp_ab", "ab"},
      {"cmp_newline_x", "\nx"},
      {"cmp_newline", "\n"},
  };
  // A limit of 5 stops just before the difference of m1 and m2 at byte 6, so those rows find the
  // files equal. A skip of 2 moves that difference to byte 4 of what is compared. "1:2" skips one
  // byte of the first file and two of the second, which puts the contents out of step, and two
  // numbers after the file names do the same as operands. With -s and a missing file, the exit
  // status still has to tell trouble from a difference.
  table.cases = {
      // cmp: differences go to standard output, end of file to standard error.
      {"cmp", "different", {"m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "equal", {"m1", "m1"}, "", {"m1"}},
      {"cmp", "prefix", {"m1", "m3"}, "", {"m1", "m3"}},
      {"cmp", "empty", {"empty", "m1"}, "", {"empty", "m1"}},
      {"cmp", "silent", {"-s", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "list", {"-l", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "list to the end of one", {"-l", "m1", "m3"}, "", {"m1", "m3"}},
      {"cmp", "print bytes", {"-b", "m_high", "m_low"}, "", {"m_high", "m_low"}},
      {"cmp", "list with bytes", {"-lb", "m_high", "m_low"}, "", {"m_high", "m_low"}},
      {"cmp", "list of large files", {"-l", "big1", "big2"}, "", {"big1", "big2"}},
      {"cmp", "list, width from the smaller file", {"-l", "m1", "big2"}, "", {"m1", "big2"}},
      {"cmp", "list, width from standard input's partner", {"-l", "-", "m2"}, "abc\ndef\n", {"m2"}},
      {"cmp", "large files", {"big1", "big2"}, "", {"big1", "big2"}},
      {"cmp", "limit", {"-n", "5", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "skip", {"-i", "2", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "limit after a plus", {"-n", "+5", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "limit after blanks", {"-n", " 5", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "limit minus zero", {"-n", "-0", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "limit minus one", {"-n", "-1", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "skip after a plus", {"-i", "+2", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "skip minus zero", {"-i", "-0", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "skip operand after a blank", {"-l", "big1", "big2", " 0", "+69000"}, "", {"big1", "big2"}},
      {"cmp", "skip each", {"-l", "-i", "1:2", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "skip operands", {"-l", "big1", "big2", "0", "69000"}, "", {"big1", "big2"}},
      {"cmp", "standard input", {"m2"}, "abc\ndef\n", {"m2"}},
      {"cmp", "standard input with itself", {"-", "-"}, "abc\n", {}},
      {"cmp", "missing file", {"m1", "nosuch"}, "", {"m1"}},
      {"cmp", "missing file, silent", {"-s", "nosuch", "m1"}, "", {"m1"}},
      {"cmp", "list and silent", {"-l", "-s", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "invalid skip", {"m1", "m2", "x"}, "", {"m1", "m2"}},
      {"cmp", "extra operand", {"m1", "m2", "1", "2", "3"}, "", {"m1", "m2"}},
      {"cmp", "missing operand", {}, "", {}},
      // The end-of-file report counts whole lines, or names the line the
      // shorter file ends in.
      {"cmp",
       "end of file after whole lines",
       {"cmp_three_lines", "cmp_two_lines"},
       "",
       {"cmp_three_lines", "cmp_two_lines"}},
      {"cmp", "end of file in a line", {"cmp_three_lines", "cmp_partial"}, "", {"cmp_three_lines", "cmp_partial"}},
      {"cmp", "end of file in the first line", {"cmp_abc", "cmp_ab"}, "", {"cmp_abc", "cmp_ab"}},
      {"cmp",
       "end of file of the first file",
       {"cmp_partial", "cmp_three_lines"},
       "",
       {"cmp_three_lines", "cmp_partial"}},
      {"cmp", "end of file after a skip", {"-i", "1", "cmp_abc", "cmp_ab"}, "", {"cmp_abc", "cmp_ab"}},
      {"cmp",
       "end of file with bytes shown",
       {"-b", "cmp_three_lines", "cmp_two_lines"},
       "",
       {"cmp_three_lines", "cmp_two_lines"}},
      {"cmp",
       "end of file in a list",
       {"-l", "cmp_three_lines", "cmp_partial"},
       "",
       {"cmp_three_lines", "cmp_partial"}},
      {"cmp",
       "end of file after an empty line",
       {"cmp_newline_x", "cmp_newline"},
       "",
       {"cmp_newline_x", "cmp_newline"}},

      {"cmp", "options after operands", {"m1", "m2", "-b"}, "", {"m1", "m2"}},
      {"cmp", "silent after operands", {"m1", "m3", "-s"}, "", {"m1", "m3"}},
      {"cmp", "long options", {"--print-bytes", "--bytes=5", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "long list", {"--verbose", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "long skips", {"--ignore-initial=1:2", "-l", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "long silent", {"m1", "m2", "--quiet"}, "", {"m1", "m2"}},
      {"cmp", "long silent prefix", {"--si", "m1", "m3"}, "", {"m1", "m3"}},
      {"cmp", "missing option value", {"m1", "m2", "--bytes"}, "", {"m1", "m2"}},
      {"cmp", "-- ends the options", {"m1", "--", "-x"}, "", {"m1"}},
  };
  return table;
}

}  // namespace kit_testing

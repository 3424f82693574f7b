// The rows of tail, each run against the system's tail.
#include "program_cases.h"

namespace kit_testing {

// Builds the rows that compare tail on its two ways of counting, back from the end and forward
// from a start given with a plus, in lines, bytes and records ended by NUL. Input comes either
// from files named in the arguments or from the fourth field as standard input, and the rows that
// fill that field list no files. Later groups turn to multiplier suffixes, traditional forms such
// as -3 and +11, counts far into a big file, and the options for following. The function sets only
// table.cases and adds no files of its own.
ProgramTable tailTable() {
  ProgramTable table;
  table.cases = {
      {"tail", "default", {"lines12"}, "", {"lines12"}},
      {"tail", "headers", {"lines12", "nosuch", "nonl", "empty", "long"}, "", with({"lines12"})},
      {"tail", "lines", {"-n", "2", "nonl", "lines12", "text"}, "", with({"lines12", "text"})},
      {"tail", "from a line", {"-n", "+3", "lines12", "nonl"}, "", with({"lines12"})},
      {"tail", "from line 0", {"-n", "+0", "nonl"}, "", {"nonl"}},
      {"tail", "bytes", {"-c", "3", "lines12", "nonl"}, "", with({"lines12"})},
      {"tail", "from a byte", {"-c", "+5", "nonl", "high"}, "", with({})},
      {"tail", "no lines reads nothing", {"-n", "0", "nosuch", "nonl"}, "", {"nonl"}},
      {"tail", "long lines", {"-n", "2", "long"}, "", {"long"}},
      {"tail", "quiet", {"-q", "-n", "1", "nonl", "lines12"}, "", with({"lines12"})},
      {"tail", "verbose standard input", {"-v", "-n", "1"}, kText, {}},
      {"tail", "count too large", {"-n", "99999999999999999999999", "nonl"}, "", {"nonl"}},
      {"tail", "invalid count", {"-c", "1x", "nonl"}, "", {"nonl"}},
      {"tail", "options after operands", {"lines12", "-n", "2", "nonl"}, "", with({"lines12"})},
      {"tail", "traditional count", {"-3", "lines12"}, "", {"lines12"}},
      {"tail", "traditional count of standard input", {"-2", "-"}, kText, {}},
      {"tail", "traditional start", {"+11", "lines12"}, "", {"lines12"}},
      {"tail", "traditional start without a number", {"+"}, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", {}},
      {"tail", "traditional count in bytes", {"-4c", "lines12"}, "", {"lines12"}},
      {"tail", "traditional count with two files", {"-3", "lines12", "nonl"}, "", {"lines12", "nonl"}},
      {"tail", "traditional count, then --", {"-3", "--", "lines12"}, "", {"lines12"}},
      {"tail", "traditional count with another option", {"-3", "-v", "lines12"}, "", {"lines12"}},
      {"tail", "long options", {"--lines=+11", "--verbose", "lines12"}, "", {"lines12"}},
      {"tail", "long bytes", {"lines12", "--bytes", "4", "--silent", "nonl"}, "", with({"lines12"})},
      {"tail", "NUL lines", {"-z", "-n", "2", "nul_records"}, "", {"nul_records"}},
      {"tail", "NUL lines from a line", {"--zero-terminated", "-n", "+2", "nul_records"}, "", {"nul_records"}},
      {"tail", "last lines of many", {"-n", "3", "many_lines"}, "", {"many_lines"}},
      {"tail", "more last lines than one read holds", {"-n", "20000", "many_lines"}, "", {"many_lines"}},
      {"tail", "last bytes of many", {"-c", "70000", "many_lines"}, "", {"many_lines"}},
      {"tail", "last lines of a long standard input", {"-n", "2"}, kLongInput + kText, {}},

      // Counts with the multiplier suffixes, and the traditional letters.
      {"tail", "bytes in blocks", {"-c", "2b", "many_lines"}, "", {"many_lines"}},
      {"tail", "lines in units of 1024", {"-n", "1k", "many_lines"}, "", {"many_lines"}},
      {"tail", "from a kilobyte on", {"-c", "+1kB", "many_lines"}, "", {"many_lines"}},
      {"tail", "bytes in mebibytes of standard input", {"-c", "1MiB"}, kText, {}},
      {"tail", "a blank before the plus counts from the end", {"-c", " +3", "nonl"}, "", {"nonl"}},
      {"tail", "a blank after the plus", {"-c", "+ 3", "nonl"}, "", {"nonl"}},
      {"tail", "a blank after the minus", {"-c", "- 3", "nonl"}, "", {"nonl"}},
      {"tail", "an unknown suffix", {"-n", "1g", "nonl"}, "", {"nonl"}},
      {"tail", "a suffix beyond the largest count", {"-c", "+16EiB", "nonl"}, "", {"nonl"}},
      {"tail", "traditional lines without a number", {"-l", "many_lines"}, "", {"many_lines"}},
      {"tail", "traditional blocks without a number", {"-b", "many_lines"}, "", {"many_lines"}},
      {"tail", "traditional blocks", {"-2b", "many_lines"}, "", {"many_lines"}},
      {"tail", "traditional start in blocks", {"+2b", "many_lines"}, "", {"many_lines"}},
      {"tail", "traditional start in lines without a number", {"+l", "many_lines"}, "", {"many_lines"}},
      {"tail", "traditional start in bytes without a number", {"+c", "nonl"}, "", {"nonl"}},
      {"tail", "traditional letter that is no unit", {"-2k", "many_lines"}, "", {"many_lines"}},
      {"tail", "traditional unit twice", {"-2bl", "many_lines"}, "", {"many_lines"}},

      // Regular files are read from their end; these show the seek lands
      // where reading from the start would.
      {"tail", "last line of a file without final newline", {"-n", "1", "nonl"}, "", {"nonl"}},
      {"tail", "more lines than the file has", {"-n", "50000", "many_lines"}, "", {"many_lines"}},
      {"tail", "more bytes than the file has", {"-c", "1000000", "many_lines"}, "", {"many_lines"}},
      {"tail", "from a line far in", {"-n", "+39990", "many_lines"}, "", {"many_lines"}},
      {"tail", "from a byte past the end", {"-c", "+1000000", "many_lines"}, "", {"many_lines"}},
      {"tail", "lines ending in a block boundary", {"-n", "30000", "many_lines"}, "", {"many_lines"}},

      // What following takes, where it ends at once or is refused.
      {"tail", "following a pipe ends with it", {"-f", "-n", "2"}, kText, {}},
      {"tail", "following a pipe by descriptor, with an interval", {"--follow=descriptor", "-s", "0.5"}, kText, {}},
      {"tail", "standard input cannot be followed by name", {"-F"}, kText, {}},
      {"tail", "an unknown follow mode", {"--follow=inode", "nonl"}, "", {"nonl"}},
      {"tail", "an invalid interval", {"-f", "-s", "soon", "nonl"}, "", {"nonl"}},
      {"tail", "a negative interval", {"-f", "-s", "-1", "nonl"}, "", {"nonl"}},
      {"tail", "an invalid PID", {"-f", "--pid=me", "nonl"}, "", {"nonl"}},
      {"tail", "an invalid number of unchanged stats", {"-f", "--max-unchanged-stats=x", "nonl"}, "", {"nonl"}},
      {"tail", "a PID without following", {"--pid=1", "nonl"}, "", {"nonl"}},
      {"tail", "retrying without following", {"--retry", "nonl"}, "", {"nonl"}},
      {"tail", "an interval without following", {"-s", "0.5", "nonl"}, "", {"nonl"}},
      {"tail", "unchanged stats without following", {"--max-unchanged-stats=5", "nonl"}, "", {"nonl"}},
  };
  // A new row must let tail end by itself. With -f on a regular file tail goes on waiting for more
  // data, so each row above that asks to follow nonl also carries an argument tail refuses, such
  // as the mode inode or the interval soon; the others that follow use standard input, which comes
  // to an end. The rows asking for 50000 lines or 1000000 bytes of many_lines ask for too much
  // only while that file is shorter, so making it longer can mean raising them.
  return table;
}

}  // namespace kit_testing

// The rows of head, each run against the system's head.
#include "program_cases.h"

namespace kit_testing {

// Lists rows that take the start of an input by lines, bytes or NUL-ended records, and rows that
// take all but the end of it. Several operands in a row bring in the headers, which -q and -v then
// force off or on. The later rows are about reading the count itself: its sign, blanks, multiplier
// suffix and range, and the traditional form with letters after the digits. Where a row gives two
// counts, the order of the arguments matters and must be kept.
ProgramTable headTable() {
  // table.files stays empty here: the rows name inputs such as lines12, nul_records and many_lines
  // that this function does not add.
  ProgramTable table;
  // Suffixes differ in base: "3b" is 1536 bytes, "2KiB" is 2048 and "2kB" is 2000. "15E" is 15
  // times 2^60 and fits in 64 bits, but "16E" is 2^64, one more than the largest count,
  // 18446744073709551615. "- 3" and " -3" differ in whether the blank comes after the minus or
  // before it. With "- -" both operands are the same standard input, so what the second prints
  // depends on how much the first has consumed. An all-but-the-last count cannot be settled before
  // the end of the input is found.
  table.cases = {
      {"head", "default", {"lines12"}, "", {"lines12"}},
      {"head", "headers", {"lines12", "nosuch", "nonl", "empty", "long"}, "", with({"lines12"})},
      {"head", "lines", {"-n", "2", "nonl", "lines12"}, "", with({"lines12"})},
      {"head", "no lines", {"-n", "0", "nonl", "lines12"}, "", with({"lines12"})},
      {"head", "bytes", {"-c", "3", "lines12", "high"}, "", with({"lines12"})},
      {"head", "all but the last lines", {"-n", "-2", "lines12", "nonl", "text"}, "", with({"lines12", "text"})},
      {"head", "all but the last bytes", {"-c", "-3", "lines12", "nonl"}, "", with({"lines12"})},
      {"head", "long line", {"-c", "70001", "long"}, "", {"long"}},
      {"head", "quiet and verbose", {"-q", "nonl", "lines12"}, "", with({"lines12"})},
      {"head", "verbose", {"-v", "-n", "1", "-"}, kText, {}},
      {"head", "huge count", {"-n", "18446744073709551615", "nonl"}, "", {"nonl"}},
      {"head", "count too large", {"-n", "99999999999999999999999", "nonl"}, "", {"nonl"}},
      {"head", "invalid count", {"-n", "x", "nonl"}, "", {"nonl"}},
      {"head", "standard input", {"-n", "3"}, kText, {}},
      {"head", "options after operands", {"lines12", "-n", "3", "nonl"}, "", with({"lines12"})},
      {"head", "traditional count", {"-3", "lines12"}, "", {"lines12"}},
      {"head", "traditional count in bytes", {"-5c", "lines12"}, "", {"lines12"}},
      {"head", "traditional count with letters", {"-2vz", "nul_records"}, "", {"nul_records"}},
      {"head", "traditional count overridden", {"-2", "-n", "1", "lines12"}, "", {"lines12"}},
      {"head", "traditional count with a bad letter", {"-2x", "lines12"}, "", {"lines12"}},
      {"head", "traditional count after an operand", {"lines12", "-3"}, "", {"lines12"}},
      {"head", "long options", {"--lines=2", "--verbose", "lines12"}, "", {"lines12"}},
      {"head", "long option missing its value", {"lines12", "--lines"}, "", {"lines12"}},
      {"head", "short option missing its value", {"lines12", "-n"}, "", {"lines12"}},
      {"head", "long option prefixes", {"--li", "-2", "--by=5", "--q", "lines12", "nonl"}, "", with({"lines12"})},
      {"head", "long bytes from the end", {"lines12", "--bytes", "-4", "--silent", "nonl"}, "", with({"lines12"})},
      {"head", "NUL lines", {"-z", "-n", "2", "nul_records"}, "", {"nul_records"}},
      {"head", "NUL lines from the end", {"--zero-terminated", "-n", "-2", "nul_records"}, "", {"nul_records"}},
      {"head", "all but the last lines of many", {"-n", "-5", "many_lines"}, "", {"many_lines"}},
      {"head", "all but the last bytes of many", {"-c", "-70000", "many_lines"}, "", {"many_lines"}},
      {"head", "all but more lines than there are", {"-n", "-50000", "many_lines"}, "", {"many_lines"}},
      {"head", "all but the last lines of standard input", {"-n", "-2"}, kLongInput + kText, {}},
      {"head", "standard input twice", {"-n", "1", "-", "-"}, "1\n2\n3\n", {}},

      // Counts with the multiplier suffixes, and the traditional forms
      // whose letters are multipliers.
      {"head", "bytes in blocks", {"-c", "3b", "many_lines"}, "", {"many_lines"}},
      {"head", "bytes in kibibytes", {"-c", "2KiB", "many_lines"}, "", {"many_lines"}},
      {"head", "bytes in kilobytes", {"-c", "2kB", "many_lines"}, "", {"many_lines"}},
      {"head", "bytes in megabytes", {"--bytes=1MB", "many_lines"}, "", {"many_lines"}},
      {"head", "lines in units of 1024", {"-n", "1k", "many_lines"}, "", {"many_lines"}},
      {"head", "lines with a lower-case m", {"-n", "2048m", "many_lines"}, "", {"many_lines"}},
      {"head", "all but the last kibibyte", {"-c", "-1K", "many_lines"}, "", {"many_lines"}},
      {"head", "a blank and a plus before the count", {"-c", " +5", "nonl"}, "", {"nonl"}},
      {"head", "a blank after the minus", {"-c", "- 3", "nonl"}, "", {"nonl"}},
      {"head", "a minus after a blank", {"-c", " -3", "nonl"}, "", {"nonl"}},
      {"head", "a suffix beyond the largest count", {"-c", "16E", "nonl"}, "", {"nonl"}},
      {"head", "the largest suffix", {"-c", "15E", "nonl"}, "", {"nonl"}},
      {"head", "an unknown suffix", {"-c", "1g", "nonl"}, "", {"nonl"}},
      {"head", "a suffix with a capital I", {"-c", "1MIB", "nonl"}, "", {"nonl"}},
      {"head", "blocks with a B", {"-n", "1bB", "nonl"}, "", {"nonl"}},
      {"head", "traditional count in blocks", {"-2b", "many_lines"}, "", {"many_lines"}},
      {"head", "traditional count in kibibytes", {"-1k", "many_lines"}, "", {"many_lines"}},
      {"head", "traditional count in mebibytes", {"-1mv", "nonl"}, "", {"nonl"}},
      {"head", "traditional blocks, then lines", {"-1bl", "many_lines"}, "", {"many_lines"}},
      {"head", "traditional blocks, then bytes", {"-3bc", "many_lines"}, "", {"many_lines"}},
      {"head", "traditional upper-case multiplier", {"-1K", "many_lines"}, "", {"many_lines"}},
  };
  // Rows with the traditional form keep it as the first argument, apart from the one that puts
  // "-3" behind its operand to see how that position is treated.
  return table;
}

}  // namespace kit_testing

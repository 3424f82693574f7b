// The rows of uniq, each run against the system's uniq.
#include "program_cases.h"

namespace kit_testing {

using namespace std::string_literals;

// Builds the rows that compare uniq on which neighbouring lines it takes as equal and on what it
// prints for each group. The files made first are small, so that skipping a field or a byte
// changes which lines match, and the rows then read them under different options. uniq takes an
// input and then an output operand, so out is in the arguments but not in the last field, which
// lists only files that exist beforehand.
ProgramTable uniqTable() {
  ProgramTable table;
  // The s suffix keeps the whole literal; without it the string would stop at its first NUL and
  // nul_dups would be just a. With -z that file is two records a and two records of b, newline, b,
  // the last without a final NUL. Take care when editing the escapes: a digit from 0 to 7 right
  // after \0 would join the octal escape, and a letter from a to f right after \x80 would join the
  // hexadecimal one.
  table.files = {
      {"dup_fields", "x 1 a\ny 1 a\nz  2 a\n"},
      {"dup_high", "a\n\n\nb\x80\nB\x80\nb\x80\nb\x80\n"},
      {"nul_dups", "a\0a\0b\nb\0b\nb"s},
      {"groups", "a\na\nb\nc\nc\nc\nd\n"},
      {"skip_chars", "ax\nbx\ncy\n"},
      {"skip_fields", "q a x\nw b x\ne c y\nr c y\n"},
      {"uniq_nul_fields", "a\nx y\0b\nx y\0c\n\nx\ty\0d z\ny\0"s},
  };
  // In skip_fields the count shows how many fields were skipped: one leaves only the last two
  // lines equal, two pair the lines ending in x and those ending in y, and three or more leave
  // four equal empty rests. In dup_fields one skipped field makes the first two lines equal, and
  // two make all three equal, as the double blank still parts just two fields. The first bytes x,
  // y and z differ, so -w 1 joins nothing. In skip_chars, +1 drops a and b and makes the first two
  // lines equal.
  table.cases = {
      {"uniq", "default", {"dup"}, "", {"dup"}},
      {"uniq", "counts", {"-c", "dup"}, "", {"dup"}},
      {"uniq", "repeated", {"-d", "dup"}, "", {"dup"}},
      {"uniq", "unique", {"-u", "dup"}, "", {"dup"}},
      {"uniq", "every repeated line", {"-D", "dup_high"}, "", {"dup_high"}},
      {"uniq", "every repeated line but the last", {"-D", "-u", "dup"}, "", {"dup"}},
      {"uniq", "ignore case", {"-ci", "dup_high"}, "", {"dup_high"}},
      {"uniq", "skip fields", {"-f", "1", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "skip two fields", {"-f", "2", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "skip bytes", {"-s", "2", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "compare bytes", {"-w", "1", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "long lines", {"-c", "long"}, "", {"long"}},
      {"uniq", "standard input", {}, "a\na\nb", {}},
      {"uniq", "output file", {"dup", "out"}, "", {"dup"}},
      {"uniq", "empty input", {"empty"}, "", {"empty"}},
      {"uniq", "counts with every line", {"-Dc", "dup"}, "", {"dup"}},
      {"uniq", "extra operand", {"dup", "out", "more"}, "", {"dup"}},
      {"uniq", "missing file", {"nosuch"}, "", {}},
      {"uniq", "options after operands", {"dup", "-c"}, "", {"dup"}},
      {"uniq", "options after both operands", {"dup", "out", "-d"}, "", {"dup"}},
      {"uniq", "long options", {"--count", "--ignore-case", "--skip-chars=1", "dup_high"}, "", {"dup_high"}},
      {"uniq", "long field options", {"--skip-fields", "1", "--check-chars=1", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "long selections", {"--repeated", "groups"}, "", {"groups"}},
      {"uniq", "long unique", {"--unique", "groups"}, "", {"groups"}},
      {"uniq", "all repeated", {"--all-repeated", "groups"}, "", {"groups"}},
      {"uniq", "all repeated, prepended", {"--all-repeated=prepend", "groups"}, "", {"groups"}},
      {"uniq", "all repeated, separated", {"--all-repeated=separate", "groups"}, "", {"groups"}},
      {"uniq", "all repeated, method prefix", {"--all-repeated=s", "groups"}, "", {"groups"}},
      {"uniq", "all repeated but the last, prepended", {"--all-repeated=prepend", "-u", "groups"}, "", {"groups"}},
      {"uniq", "all repeated, bad method", {"--all-repeated=x", "groups"}, "", {"groups"}},
      {"uniq", "all repeated, empty method", {"--all-repeated=", "groups"}, "", {"groups"}},
      {"uniq", "groups", {"--group", "groups"}, "", {"groups"}},
      {"uniq", "groups, prepended", {"--group=prepend", "groups"}, "", {"groups"}},
      {"uniq", "groups, appended", {"--group=append", "groups"}, "", {"groups"}},
      {"uniq", "groups, both", {"--group=both", "groups"}, "", {"groups"}},
      {"uniq", "groups of nothing", {"--group=both", "empty"}, "", {"empty"}},
      {"uniq", "groups, ambiguous method prefix", {"--group=p", "groups"}, "", {"groups"}},
      {"uniq", "groups with counts", {"--group", "-c", "groups"}, "", {"groups"}},
      {"uniq", "groups with every repeated line", {"-D", "--group", "groups"}, "", {"groups"}},
      {"uniq", "traditional field count", {"-1", "skip_fields"}, "", {"skip_fields"}},
      {"uniq", "traditional field digits add up", {"-1", "-c", "-1", "skip_fields"}, "", {"skip_fields"}},
      {"uniq", "field count after traditional digits", {"-1", "-f", "2", "-c", "skip_fields"}, "", {"skip_fields"}},
      {"uniq", "traditional byte count", {"+1", "skip_chars"}, "", {"skip_chars"}},
      {"uniq", "traditional byte count after the input", {"skip_chars", "+1", "-c"}, "", {"skip_chars"}},
      {"uniq", "traditional byte count after --", {"--", "+1"}, "", {}},
      {"uniq", "NUL lines", {"-z", "nul_dups"}, "", {"nul_dups"}},
      {"uniq", "NUL lines counted", {"--zero-terminated", "-c", "nul_dups"}, "", {"nul_dups"}},
      {"uniq", "NUL lines in groups", {"-z", "--group", "nul_dups"}, "", {"nul_dups"}},
      {"uniq", "NUL lines, newline separates fields", {"-z", "-f", "1", "uniq_nul_fields"}, "", {"uniq_nul_fields"}},
      {"uniq",
       "NUL lines, newline among the blanks",
       {"-z", "-c", "-f", "2", "uniq_nul_fields"},
       "",
       {"uniq_nul_fields"}},

      // Counts after white space or '+', but never with a minus.
      {"uniq", "field count after a plus", {"-f", "+1", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "byte count after blanks", {"-s", " \t2", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "compared bytes after a blank and a plus", {"-w", " +1", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "field count minus zero", {"-f", "-0", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "byte count of a lone plus", {"-s", "+", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "compared bytes with a blank after them", {"--check-chars=1 ", "dup_fields"}, "", {"dup_fields"}},
  };
  return table;
}

}  // namespace kit_testing

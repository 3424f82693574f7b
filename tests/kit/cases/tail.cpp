// The rows of tail, each run against the system's tail.
#include "program_cases.h"

namespace kit_testing {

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
  };
  return table;
}

}  // namespace kit_testing

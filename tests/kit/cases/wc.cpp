// The rows of wc, each run against the system's wc.
#include "program_cases.h"

namespace kit_testing {

ProgramTable wcTable() {
  ProgramTable table;
  table.cases = {
      // wc: the column width comes from the sizes of the regular files.
      {"wc", "default", {"text", "nonl", "empty", "long", "high"}, "", with({"text"})},
      {"wc", "one file", {"nonl"}, "", {"nonl"}},
      {"wc", "one count of one file", {"-l", "long"}, "", {"long"}},
      {"wc", "standard input", {}, kText, {}},
      {"wc", "one count of standard input", {"-w"}, kText, {}},
      {"wc", "dash and a file", {"-", "nonl"}, kText, {"nonl"}},
      {"wc", "each count", {"-c", "-m", "-L", "ctrl", "high", "text"}, "", {"ctrl", "high", "text"}},
      {"wc", "words and lines", {"-lw", "ctrl", "high"}, "", {"ctrl", "high"}},
      {"wc", "all counts", {"-clwmL", "ctrl", "tabs"}, "", {"ctrl", "tabs"}},
      {"wc", "missing first file", {"nosuch", "long"}, "", {"long"}},
      {"wc", "only missing files", {"nosuch", "gone"}, "", {}},
      {"wc", "options after operands", {"text", "-l", "nonl", "-w"}, "", with({"text"})},
      {"wc", "long options", {"--lines", "--words", "--bytes", "--chars", "--max-line-length", "text"}, "", {"text"}},
      {"wc", "long option prefix", {"--max", "tabs"}, "", {"tabs"}},
      {"wc", "bad option", {"-x"}, "", {}},
      {"wc", "lines longer than a read", {"wide"}, "", {"wide"}},
      {"wc", "widest line longer than a read", {"-L", "wide"}, "", {"wide"}},
  };
  return table;
}

}  // namespace kit_testing

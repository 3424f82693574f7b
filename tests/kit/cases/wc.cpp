// The rows of wc, each run against the system's wc.
#include "program_cases.h"

namespace kit_testing {

ProgramTable wcTable() {
  ProgramTable table;
  // Lines are counted 32 bytes at a time in byte-wide counters emptied
  // every 255 steps: a file of nothing but newlines fills each counter to
  // the top, and a newline can end a read of 128 KiB.
  table.files = {
      {"wc_newlines", std::string(3 * 255 * 32 + 45, '\n')},
      {"wc_read_end", std::string(128 * 1024 - 1, 'x') + "\n\x80\xff\n\n"},
  };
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
      {"wc",
       "lines only",
       {"-l", "wc_newlines", "wc_read_end", "high", "ctrl", "long"},
       "",
       {"wc_newlines", "wc_read_end", "high", "ctrl", "long"}},
      // A pipe hands over pieces of any length.
      {"wc", "lines of a long standard input", {"-l"}, repeat("ab\n\xff\x80\n\n", 40000), {}},
  };
  return table;
}

}  // namespace kit_testing

// The rows of fold, each run against the system's fold.
#include "program_cases.h"

namespace kit_testing {

// Sets up one file full of characters that move the column unevenly and one of evenly spaced
// blanks, then folds them by columns, by bytes and at blanks. Further rows give the width in its
// long, short and traditional forms, or use lines too long for one read.
ProgramTable foldTable() {
  ProgramTable table;
  // The literal is split after "\x01" because a hex escape takes in every hex digit that follows,
  // and "cdef" are such digits. Joined up, the escape would swallow them.
  table.files = {
      {"fold_cases",
       "\tab\tc\nabc de\tfgh\na b\tc d\nabcdefgh\b\bij\nab\x80\x01"
       "cdef\nab\tcdefghijklmnop\n"},
      {"spaced", "a b c d e f g h i j k l m n o p"},
  };
  // Ten columns of spaced are "a b c d e ", so with -s each full piece ends right at a blank. A
  // tab at column 0 reaches column 8, wider than a width of 3, and a carriage return sets the
  // column back to 0. The width 131150 is just above the 131072 bytes of a 128 KiB read.
  table.cases = {
      {"fold", "default width", {"long", "nonl", "empty", "high"}, "", {"long", "nonl", "empty", "high"}},
      {"fold", "width", {"-w", "10", "words"}, "", {"words"}},
      {"fold", "at spaces", {"-s", "-w", "10", "words", "spaced"}, "", {"words", "spaced"}},
      {"fold", "columns", {"-w", "3", "fold_cases"}, "", {"fold_cases"}},
      {"fold", "columns at spaces", {"-s", "-w", "6", "fold_cases"}, "", {"fold_cases"}},
      {"fold", "bytes", {"-b", "-w", "4", "fold_cases", "high"}, "", {"fold_cases", "high"}},
      {"fold", "wide byte, then a carriage return", {"-w", "3"}, "\tab\r\tx\n\t\t\n", {}},
      {"fold", "standard input", {"-w", "5"}, "abcdefghijkl\nabc", {}},
      {"fold", "zero width", {"-w", "0", "words"}, "", {"words"}},
      {"fold", "invalid width", {"-w", "x", "words"}, "", {"words"}},
      {"fold", "missing file", {"nosuch", "words"}, "", {"words"}},
      {"fold", "options after operands", {"words", "-w", "10", "-s"}, "", {"words"}},
      {"fold", "long options", {"--width=10", "--spaces", "words"}, "", {"words"}},
      {"fold", "long bytes", {"--bytes", "--width", "4", "fold_cases"}, "", {"fold_cases"}},
      {"fold", "traditional width", {"-7", "words", "fold_cases"}, "", {"words", "fold_cases"}},
      {"fold", "traditional width in a cluster", {"-s12", "words"}, "", {"words"}},
      {"fold", "traditional width overridden", {"words", "-3", "-w", "9"}, "", {"words"}},
      {"fold", "traditional width that is not a number", {"-3x", "words"}, "", {"words"}},
      {"fold", "lines longer than a read", {"-w", "1000", "wide"}, "", {"wide"}},
      {"fold", "lines longer than a read, at spaces", {"-s", "-w", "131150", "wide"}, "", {"wide"}},
  };
  return table;
}

}  // namespace kit_testing

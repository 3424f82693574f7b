// The rows of yes, each run against the system's yes.
#include "program_cases.h"

namespace kit_testing {

ProgramTable yesTable() {
  ProgramTable table;
  table.cases = {
      // yes never ends: the runner compares its first bytes.
      {"yes", "default", {}, "", {}},
      {"yes", "words", {"a", "b"}, "", {}},
      {"yes", "empty word", {""}, "", {}},
      {"yes", "after --", {"--", "-x"}, "", {}},
      {"yes", "long line", {kLongLine}, "", {}},
      {"yes", "bad option", {"-x"}, "", {}},

      {"yes", "-- among the words", {"a", "--", "-b"}, "", {}},
      {"yes", "option after a word", {"a", "-x"}, "", {}},
      {"yes", "unknown long option", {"--frobnicate"}, "", {}},
  };
  return table;
}

}  // namespace kit_testing

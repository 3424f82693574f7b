// The rows of factor, each run against the system's factor.
#include "program_cases.h"

namespace kit_testing {

ProgramTable factorTable() {
  ProgramTable table;
  table.cases = {
      {"factor", "operands", {"1", "2", "12", "0", "97", "4294967297"}, "", {}},
      {"factor", "64-bit numbers", {"18446744073709551615", "18446744073709551557", "1000000016000000063"}, "", {}},
      {"factor", "leading blanks, plus and zeros", {" 15", "+21", "007"}, "", {}},
      {"factor", "standard input", {}, "6 8\n  9\t10 x 12\n 18446744073709551615", {}},
      {"factor", "not a number", {"x", "4", "1.5", ""}, "", {}},
      {"factor", "negative", {"-3"}, "", {}},
      {"factor", "-- ends the options", {"6", "--", "8"}, "", {}},
      {"factor", "negative number after --", {"--", "-3"}, "", {}},
      {"factor", "option after operands", {"12", "-x"}, "", {}},
  };
  return table;
}

}  // namespace kit_testing

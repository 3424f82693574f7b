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
      // Past 64 bits, up to 2^128 - 1: large primes and semiprimes whose
      // factors rho must find. The system writes the answers for numbers
      // of 2^127 and above before the others, so they have rows of their
      // own.
      {"factor",
       "128-bit numbers",
       {"18446744073709551617", "18446744073709551616", "3317044064679887385961981", "79228160909397609687688407659",
        "23058430135947956685060185069", "1000000000000000035000000000000000189",
        "170141183460469231731687303715884105727"},
       "",
       {}},
      // The smallest composites that pass Miller-Rabin with the first 7, 9,
      // 12 and 13 primes as bases, each just where fewer bases stop.
      {"factor",
       "strong pseudoprimes to the first bases",
       {"341550071728321", "3825123056546413051", "318665857834031151167461", "3317044064679887385961981"},
       "",
       {}},
      {"factor",
       "numbers from 2^127 up",
       {"340282366920938463463374607431768211455", "340282366920938463463374607431768211297",
        "340282366920938463426481119284349108225"},
       "",
       {}},
      {"factor",
       "128-bit numbers on standard input",
       {},
       "18446744073709551617\n  +85070591730234615847396907784232501249\n",
       {}},
      {"factor", "a power of two past 64 bits", {"1267650600228229401496703205376"}, "", {}},
  };
  return table;
}

}  // namespace kit_testing

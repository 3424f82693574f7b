// The rows of seq, each run against the system's seq.
#include "program_cases.h"

namespace kit_testing {

// Builds the rows that compare seq on its handling of numbers: integer and decimal steps, padding,
// formats, hexadecimal operands and the place of options. Everything a row tests is in its
// arguments, so the standard input and the file list are empty in each one and table.files is not
// filled. The number of operands sets their meaning: one is the last value, two are first and
// last, and three are first, increment and last. No row states the output it expects, so a new one
// needs only its arguments.
ProgramTable seqTable() {
  ProgramTable table;
  // Some operands sit where the arithmetic gets hard. 18446744073709551614 is 2 to the 64th less
  // 2, so that run crosses the 64-bit limit; 100000000000000000001 is odd and above that limit, so
  // a 64-bit mantissa cannot hold it. With %.0f, steps of 1.2 give 0, 1.2 and 2.4, and 2.4 is past
  // LAST but prints as 2; steps of 0.6 give 0, 0.6 and 1.2, where 0.6 has already printed as 1.
  // With LAST at 0.86 the value after 0.8 is 0.9, which does not read back as LAST.
  table.cases = {
      // seq has no input; its operands are the table.
      {"seq", "last", {"3"}, "", {}},
      {"seq", "first and last", {"2", "4"}, "", {}},
      {"seq", "increment", {"1", "2", "8"}, "", {}},
      {"seq", "empty sequence", {"5", "1"}, "", {}},
      {"seq", "downwards", {"10", "-3", "1"}, "", {}},
      {"seq", "negative operands", {"-1", "1"}, "", {}},
      {"seq", "decimals", {"0.5", "0.25", "1.5"}, "", {}},
      {"seq", "rounding at the end", {"0", "0.1", "1"}, "", {}},
      {"seq", "exponents", {"1.25e1", "15e-1", "17"}, "", {}},
      {"seq", "precision of the first only", {"1", "3.0"}, "", {}},
      {"seq", "equal width", {"-w", "8", "11"}, "", {}},
      {"seq", "equal width, negative", {"-w", "-10", "3", "1"}, "", {}},
      {"seq", "equal width, leading zeros", {"-w", "007", "9"}, "", {}},
      {"seq", "equal width, decimals", {"-w", "0.5", "10"}, "", {}},
      {"seq", "equal width, exponents", {"-w", "27e-1", "6"}, "", {}},
      {"seq", "separator", {"-s", ", ", "1", "4"}, "", {}},
      {"seq", "format", {"-f", "%05.1f", "1", "0.5", "2"}, "", {}},
      {"seq", "format with text", {"-f", "x%gy%%", "1", "3"}, "", {}},
      {"seq", "hexadecimal", {"0x10", "0x12"}, "", {}},
      {"seq", "negative zero", {"-0", "2"}, "", {}},
      {"seq", "beyond 64 bits", {"18446744073709551614", "18446744073709551617"}, "", {}},
      {"seq", "large exact steps", {"99999999999999999999", "2", "100000000000000000003"}, "", {}},
      {"seq", "zero increment", {"1", "0", "3"}, "", {}},
      {"seq", "not a number", {"x"}, "", {}},
      {"seq", "missing operand", {}, "", {}},
      {"seq", "extra operand", {"1", "2", "3", "4"}, "", {}},
      {"seq", "format without conversion", {"-f", "a", "1", "2"}, "", {}},
      {"seq", "format with two conversions", {"-f", "%g %g", "1", "2"}, "", {}},
      {"seq", "integer format", {"-f", "%d", "1", "2"}, "", {}},
      // FIRST + i * INCREMENT lands just past LAST by rounding: the value
      // that reads back as LAST is still printed, and only that one.
      {"seq", "tenths up to the last", {"0", "0.1", "0.9"}, "", {}},
      {"seq", "tenths from a fraction", {"1.1", "0.1", "1.3"}, "", {}},
      {"seq", "steps of three tenths", {"0", "0.3", "0.9"}, "", {}},
      {"seq", "from below zero", {"-0.1", "0.1", "2"}, "", {}},
      {"seq", "millionths", {"0", "0.000001", "0.000003"}, "", {}},
      {"seq", "downwards in tenths", {"1", "-0.1", "0.1"}, "", {}},
      {"seq", "a last value that is not reached", {"0", "0.1", "0.86"}, "", {}},
      {"seq", "a format that rounds the last value away", {"-f", "%.0f", "0", "0.1", "0.9"}, "", {}},
      {"seq", "a format that shows the last value", {"-f", "%.3f", "0", "0.1", "0.9"}, "", {}},
      {"seq", "a format that rounds onto the last value", {"-f", "%.0f", "0", "1.2", "2"}, "", {}},
      {"seq", "the last value already printed", {"-f", "%.0f", "0", "0.6", "1"}, "", {}},
      {"seq", "text around the conversion", {"-f", "<%.1f>", "0", "0.1", "0.9"}, "", {}},

      // Hexadecimal fractions have decimals their text does not show.
      {"seq", "hexadecimal fraction first", {"0x1p-1", "1"}, "", {}},
      {"seq", "hexadecimal fraction increment", {"1", "0x1p-1", "2"}, "", {}},
      {"seq", "hexadecimal point", {"0x.8", "0x1.8", "3"}, "", {}},
      {"seq", "hexadecimal fraction last, no padding", {"-w", "1", "0.5", "0x1.4p3"}, "", {}},
      {"seq", "large values in the shortest form", {"1000000", "0x1p-1", "1000001"}, "", {}},
      {"seq", "hexadecimal integers count as integers", {"0x100000", "0.5", "0x100001"}, "", {}},

      // Options before the operands only; negative numbers are operands.
      {"seq", "long options", {"--separator=:", "--equal-width", "8", "10"}, "", {}},
      {"seq", "long option with a separate value", {"--format", "%.2f", "1", "2"}, "", {}},
      {"seq", "long option prefix", {"--eq", "1", "2"}, "", {}},
      {"seq", "option after an operand is an operand", {"1", "3", "-s,"}, "", {}},
      {"seq", "negative operand ends the options", {"-1", "-w", "2"}, "", {}},
      {"seq", "separator before negative operands", {"-s,", "1", "-1", "-3"}, "", {}},
      {"seq", "-- before a negative operand", {"--", "-1", "1"}, "", {}},
      {"seq", "unknown long option", {"--frobnicate", "1"}, "", {}},

      // Under -w a hexadecimal operand adds nothing to the width.
      {"seq", "equal width, hexadecimal last", {"-w", "0xA"}, "", {}},
      {"seq", "equal width, hexadecimal first", {"-w", "0x1", "10"}, "", {}},
      {"seq", "equal width, hexadecimal and negative", {"-w", "-5", "0xA"}, "", {}},
      {"seq", "equal width, hexadecimal beside a wide first", {"-w", "0x10", "-1", "8"}, "", {}},
  };
  // In the closing -w rows 0xA is 10 and 0x10 is 16: the first counts from 1 to 10 and the last
  // counts down from 16 to 8, so both runs hold values of one digit and of two, where padding
  // would show.
  return table;
}

}  // namespace kit_testing

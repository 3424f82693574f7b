// The rows of cat, each run against the system's cat.
#include "program_cases.h"

namespace kit_testing {

// Adds two files that matter as a pair, then lists rows that mostly pass several operands, since
// state carried from one file to the next is what they look at. Options are mixed in short
// clusters, long names, prefixes and positions after the operands. The last list of a row names
// the files it reads, and nosuch is left out of it on purpose.
ProgramTable catTable() {
  ProgramTable table;
  // pending_cr ends in a carriage return and after_cr starts with a newline. Read in that order
  // under -E they form one line end split between two files, so the pair must stay adjacent and in
  // this order.
  table.files = {
      {"pending_cr", "a\r"},
      {"after_cr", "\nb\n"},
  };
  // "--show" begins several long names and so is ambiguous, while "--show-t" and "--number-n" each
  // fit one. "--number" is an exact name, although it also begins "--number-nonblank". The bad
  // value in "text --number --squeeze-blank=x" comes after an operand, so a program that copied
  // text before it had parsed everything would print too much.
  table.cases = {
      // cat: numbering and squeezing run across files, like one stream.
      {"cat", "files in order", {"text", "nonl", "empty", "long"}, "", with({"text"})},
      {"cat", "standard input", {}, kText, {}},
      {"cat", "dash among files", {"text", "-", "nonl"}, kText, with({"text"})},
      {"cat", "number all", {"-n", "nonl", "text"}, "", with({"text"})},
      {"cat", "number non-blank", {"-b", "text", "nonl"}, "", with({"text"})},
      {"cat", "squeeze", {"-s", "text", "text"}, "", with({"text"})},
      {"cat", "ends", {"-E", "crlf", "pending_cr", "after_cr"}, "", {"crlf", "pending_cr", "after_cr"}},
      {"cat", "tabs", {"-T", "tabs"}, "", {"tabs"}},
      {"cat", "nonprinting", {"-v", "high", "ctrl"}, "", with({"ctrl"})},
      {"cat", "show all", {"-A", "high", "ctrl", "crlf"}, "", with({"ctrl", "crlf"})},
      {"cat", "-e and -t", {"-et", "high", "crlf"}, "", with({"crlf"})},
      {"cat", "number, squeeze and ends", {"-nsE", "text", "nonl"}, "", with({"text"})},
      {"cat", "options after operands", {"text", "-n", "nonl", "-E"}, "", with({"text"})},
      {"cat", "long options", {"--number", "--show-ends", "--squeeze-blank", "text"}, "", {"text"}},
      {"cat", "long option prefixes", {"--number-n", "--show-t", "tabs", "text"}, "", {"tabs", "text"}},
      {"cat", "ambiguous long option", {"--show", "text"}, "", {"text"}},
      {"cat", "long option that takes no value", {"--number=2", "text"}, "", {"text"}},
      {"cat", "unknown long option", {"--frobnicate", "text"}, "", {"text"}},
      {"cat", "long option without a name", {"--=x", "text"}, "", {"text"}},
      {"cat", "value for a long option after operands", {"text", "--number", "--squeeze-blank=x"}, "", {"text"}},
      {"cat", "-- ends the options", {"text", "--", "-n"}, "", {"text", "-n"}},
      {"cat", "missing file", {"nosuch", "text"}, "", {"text"}},
      {"cat", "bad option", {"-x"}, "", {}},
      {"cat", "numbered lines longer than a read", {"-n", "wide", "nonl", "wide"}, "", with({"wide"})},
  };
  return table;
}

}  // namespace kit_testing

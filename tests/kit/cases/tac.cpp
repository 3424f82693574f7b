// The rows of tac, each run against the system's tac.
#include "program_cases.h"

namespace kit_testing {

ProgramTable tacTable() {
  ProgramTable table;
  table.files = {
      {"separators", "a::b::c::"},
      {"overlap", "a:::b"},
      {"regex_sep", "a1b22c333d\n"},
      {"anchored", "a1\nb2\nc3\n"},
  };
  table.cases = {
      // tac: records are found from the end; each file on its own.
      {"tac", "lines", {"text", "nonl", "empty", "long"}, "", with({"text"})},
      {"tac", "standard input without final newline", {}, "a\nb\nc", {}},
      {"tac", "separator before", {"-b", "text", "nonl"}, "", with({"text"})},
      {"tac", "string separator", {"-s", "::", "separators", "overlap"}, "", {"separators", "overlap"}},
      {"tac", "string separator before", {"-b", "-s", "::", "separators"}, "", {"separators"}},
      {"tac", "empty separator", {"-s", "", "text"}, "", {"text"}},
      {"tac", "empty separator is NUL", {"-s", "", "nul_records"}, "", {"nul_records"}},
      {"tac", "empty separator before", {"-b", "-s", "", "nul_records"}, "", {"nul_records"}},
      {"tac", "regular expression", {"-r", "-s", "[0-9][0-9]*", "regex_sep"}, "", {"regex_sep"}},
      {"tac", "regular expression before", {"-b", "-r", "-s", "[0-9][0-9]*", "regex_sep"}, "", {"regex_sep"}},
      {"tac", "regular expression at line starts", {"-r", "-s", "^b", "anchored"}, "", {"anchored"}},
      {"tac",
       "regular expression alternatives",
       {"-r", "-s", "[0-9]\\|:", "regex_sep", "colon_fields"},
       "",
       {"regex_sep", "colon_fields"}},
      {"tac", "regular expression that never matches", {"-r", "-s", "x", "text", "empty"}, "", {"text", "empty"}},
      {"tac", "empty regular expression", {"-r", "-s", "", "text"}, "", {"text"}},
      {"tac", "invalid regular expression", {"-r", "-s", "[", "text"}, "", {"text"}},
      {"tac", "options after operands, long forms", {"separators", "--separator=::", "--before"}, "", {"separators"}},
      {"tac", "long regex option", {"colon_fields", "--regex", "--sep", "[:3]"}, "", {"colon_fields"}},
      {"tac", "high bytes", {"high"}, "", {"high"}},
      {"tac", "missing file", {"nosuch", "text"}, "", {"text"}},
      {"tac", "bad option", {"-x"}, "", {}},
  };
  return table;
}

}  // namespace kit_testing

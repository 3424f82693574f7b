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
      // "::" split by the first block read from the end (131072 bytes).
      {"split_separator", std::string(1000, 'x') + "::" + std::string(131071, 'y')},
      {"huge_record", std::string(300000, 'z') + "\nend\n" + std::string(140000, 'w')},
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

      // A non-matching list matches a newline in a basic regular expression.
      {"tac", "non-matching list and a newline", {"-r", "-s", "[^a]"}, "b\nc", {}},
      {"tac", "non-matching list after a back-reference", {"-r", "-s", "\\(b\\)[^x]\\1"}, "x\nb\nbyb\nb", {}},
      {"tac", "non-matching list repeated", {"-r", "-s", "b[^a]*"}, "b\nc", {}},

      // Regular files are read from the end a block at a time, anything else
      // through a temporary file.
      {"tac", "separator across two blocks", {"-s", "::", "split_separator"}, "", {"split_separator"}},
      {"tac", "records longer than a block", {"huge_record", "-b"}, "", {"huge_record"}},
      {"tac", "records longer than a block, before", {"-b", "huge_record"}, "", {"huge_record"}},
      {"tac", "standard input of many blocks", {"-s", "5"}, repeat("0123456789\n", 30000), {}},
      {"tac", "standard input, before", {"-b"}, kText, {}},
      {"tac", "a file and standard input", {"-b", "-s", "a", "text", "-"}, kText, {"text"}},
  };
  return table;
}

}  // namespace kit_testing

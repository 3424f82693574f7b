// The rows of base64, each run against the system's base64.
#include "program_cases.h"

namespace kit_testing {

// Builds the table by value in two steps: it adds small encoded inputs as named files, then lists
// the command lines that read them. A row gives the program, a label, the arguments, the standard
// input and the files the arguments name. No row holds expected output, so a new one needs only
// its command and its inputs. The rows go from encoding to decoding, then to the spellings of the
// options and of the wrap width.
ProgramTable base64Table() {
  ProgramTable table;
  // Each input has one property that a decoder must handle. b64_garbage has a '*', which is
  // outside the alphabet; without it four characters remain, one full group. b64_unpadded stops
  // after three of the four characters of a group. b64_padding goes on with a second group after
  // the first has ended in "==". b64_long is 80000 characters with one newline at the end.
  table.files = {
      {"b64", "YWJj\nZGVm\n"},
      {"b64_garbage", "YW*Jj"},
      {"b64_unpadded", "YWJ"},
      {"b64_padding", "YQ==YQ==\n"},
      {"b64_long", repeat("QUJD", 20000) + "\n"},
  };
  // Decoding b64_garbage with and without -i shows what that option changes. Inputs given inline
  // reach -d through standard input: a blank inside a group, a carriage return before the newline,
  // and a character after the '='. The width "010" tells decimal from octal, ten against eight.
  // "--wrap=" passes an empty value, which is not the same as leaving the value out.
  table.cases = {
      {"base64", "encode", {"nonl"}, "", {"nonl"}},
      {"base64", "encode long", {"long"}, "", {"long"}},
      {"base64", "encode high bytes", {"high"}, "", {"high"}},
      {"base64", "wrap", {"-w", "4", "text"}, "", {"text"}},
      {"base64", "no wrap", {"-w", "0", "high"}, "", {"high"}},
      {"base64", "empty", {"empty"}, "", {"empty"}},
      {"base64", "standard input", {}, kText, {}},
      {"base64", "decode", {"-d", "b64"}, "", {"b64"}},
      {"base64", "decode long line", {"-d", "b64_long"}, "", {"b64_long"}},
      {"base64", "decode padded groups", {"-d", "b64_padding"}, "", {"b64_padding"}},
      {"base64", "decode garbage", {"-d", "b64_garbage"}, "", {"b64_garbage"}},
      {"base64", "decode ignoring garbage", {"-d", "-i", "b64_garbage"}, "", {"b64_garbage"}},
      {"base64", "decode incomplete", {"-d", "b64_unpadded"}, "", {"b64_unpadded"}},
      {"base64", "decode blanks", {"-d"}, "YW Jj\n", {}},
      {"base64", "decode carriage returns", {"-d"}, "YWJj\r\n", {}},
      {"base64", "decode misplaced padding", {"-d"}, "YQ=Q", {}},
      {"base64", "invalid wrap", {"-w", "x", "text"}, "", {"text"}},
      {"base64", "wrap after a plus", {"-w", "+4", "text"}, "", {"text"}},
      {"base64", "wrap after blanks", {"-w", " \t4", "text"}, "", {"text"}},
      {"base64", "wrap minus zero", {"-w", "-0", "text"}, "", {"text"}},
      {"base64", "wrap minus one", {"-w", "-1", "text"}, "", {"text"}},
      {"base64", "wrap of a plus and a minus", {"-w", "+-0", "text"}, "", {"text"}},
      {"base64", "extra operand", {"text", "nonl"}, "", {"text", "nonl"}},
      {"base64", "missing file", {"nosuch"}, "", {}},

      {"base64", "wrap after the operand", {"nonl", "-w", "4"}, "", {"nonl"}},
      {"base64", "decode after the operand", {"b64", "-d"}, "", {"b64"}},
      {"base64", "long options", {"--decode", "--ignore-garbage", "b64_garbage"}, "", {"b64_garbage"}},
      {"base64", "long option prefix", {"--dec", "b64"}, "", {"b64"}},
      {"base64", "long wrap", {"--wrap=0", "long"}, "", {"long"}},
      {"base64", "long wrap with a separate value", {"high", "--wrap", "10"}, "", {"high"}},
      {"base64", "long wrap without a number", {"--wrap=", "nonl"}, "", {"nonl"}},
      {"base64", "value for an option that takes none", {"--decode=1", "b64"}, "", {"b64"}},

      // The wrap width is decimal after white space and a '+'; "-0" is 0.
      {"base64", "wrap with a plus", {"-w", "+5", "text"}, "", {"text"}},
      {"base64", "wrap after blanks", {"-w", " \t5", "text"}, "", {"text"}},
      {"base64", "wrap of minus zero", {"-w", "-0", "text"}, "", {"text"}},
      {"base64", "wrap with a leading zero is decimal", {"-w", "010", "text"}, "", {"text"}},
      {"base64", "wrap in hexadecimal", {"-w", "0x10", "text"}, "", {"text"}},
      {"base64", "negative wrap", {"-w", "-1", "text"}, "", {"text"}},
  };
  return table;
}

}  // namespace kit_testing

// The rows of tr, each run against the system's tr.
#include "program_cases.h"

namespace kit_testing {

// Builds the rows that compare tr on how it reads its two sets, with ranges, classes, repeats,
// escapes and the odd forms between them, and on deleting, squeezing, complementing and
// truncating. The operands are sets and not file names, so the last field is empty in each row and
// the bytes to change come in the fourth field. Rows with arguments tr refuses, such as the range
// z-a, still give an input.
ProgramTable trTable() {
  ProgramTable table;
  table.cases = {
      // tr reads standard input only.
      {"tr", "ranges", {"a-z", "A-Z"}, kText, {}},
      {"tr", "short second set", {"el", "x"}, kText, {}},
      {"tr", "truncate", {"-t", "elo", "xy"}, kText, {}},
      {"tr", "delete", {"-d", "l"}, kText, {}},
      {"tr", "squeeze", {"-s", "a-z"}, "heelloo  wworld\n", {}},
      {"tr", "complement", {"-c", "a-z", "*"}, "Hi there!\n", {}},
      {"tr", "delete complement", {"-cd", "0-9\\n"}, "a1b2\nc3\n", {}},
      {"tr", "delete then squeeze", {"-ds", "l", "o"}, "hello, foo\n", {}},
      {"tr", "translate then squeeze", {"-s", "a-z", "A-Z"}, "aabbcc\n", {}},
      {"tr", "classes", {"[:lower:]", "[:upper:]"}, "Hello World 123\n", {}},
      {"tr", "swapped classes", {"[:upper:][:lower:]", "[:lower:][:upper:]"}, "Hello World\n", {}},
      {"tr", "other classes", {"-d", "[:space:][:punct:]"}, "a, b; c.\td\n", {}},
      {"tr", "repeats", {"a-f", "x[y*2]z"}, "abcdefg\n", {}},
      {"tr", "fill", {"a-z", "A[x*]B"}, "hello\n", {}},
      {"tr", "octal repeat", {"a-f", "[y*010]z"}, "abcdef\n", {}},
      {"tr", "escapes", {"\\t\\\\", "\\101/"}, "a\tb\\c\n", {}},
      {"tr", "high bytes", {"\\200-\\377", "x"}, "caf\xc3\xa9\x80\xff\n", {}},
      {"tr", "to newlines", {"-cs", "[:alnum:]", "\\n"}, "one, two  three!\n", {}},
      {"tr", "duplicates take the last", {"aa", "xy"}, "aab\n", {}},
      {"tr", "same classes map nothing", {"z[:lower:]", "\\\\[:lower:]"}, "azAZ\n", {}},
      {"tr", "complemented class to one byte", {"-c", "[:space:]", "[a*]"}, "ab c\n", {}},
      {"tr", "complemented class to several", {"-c", "[:space:]", "ab"}, "ab c\n", {}},
      {"tr", "fill before truncating", {"-c", "-t", "x-z", "[y*]["}, "axbz[\n", {}},
      {"tr", "equivalence class", {"[=l=]", "x"}, "hello\n", {}},
      {"tr", "literal brackets and dashes", {"[c]-", "xyz_"}, "[a-c]\n", {}},
      {"tr", "long line", {"s", "y"}, kLongInput, {}},
      {"tr", "empty input", {"a", "b"}, "", {}},
      {"tr", "reversed range", {"z-a", "x"}, kText, {}},
      {"tr", "misaligned class", {"a-z", "[:upper:]"}, kText, {}},
      {"tr", "empty second set", {"elo", ""}, kText, {}},
      {"tr", "unknown class", {"[:foo:]", "x"}, kText, {}},
      {"tr", "two repeat fills", {"a-d", "[x*][y*]"}, kText, {}},
      {"tr", "repeated colon next to a class", {"[:*3][:digit:]", "x"}, "ab:c9\n", {}},
      {"tr", "repeated colon in the second set", {":1", "[:*3]"}, "ab:c1\n", {}},
      {"tr", "repeated colon, then a class", {"a[:*3]", "xyzw"}, "ab:c\n", {}},
      {"tr", "escaped count makes no repeat", {"abcd", "[b*\\9]"}, "abcd\n", {}},
      {"tr", "escaped count, more after it", {"abcdef", "[b*\\9]xy"}, "abcdef\n", {}},
      {"tr", "count that is not octal", {"abcdef", "[b*09]"}, "abcdef\n", {}},
      {"tr", "count that is not a number", {"[:*x]", "y"}, "a:b\n", {}},
      {"tr", "repeated equals sign", {"abcd", "[=*2]x"}, "abcd\n", {}},
      {"tr", "repeated equals sign, then a class", {"[=*2][=a=]", "xyz"}, "a=b\n", {}},
      {"tr", "equivalence class of a star", {"[=*=]", "x"}, "a*b\n", {}},
      {"tr", "unknown class that is no repeat", {"[:foo:]*2]", "x"}, "a\n", {}},
      {"tr", "long options", {"--delete", "--complement", "a-c"}, "abcdef\n", {}},
      {"tr", "long squeeze", {"--squeeze-repeats", "a-z"}, "heelloo  wworld\n", {}},
      {"tr", "long truncate", {"--truncate-set1", "elo", "xy"}, kText, {}},
      {"tr", "options come before the sets", {"a-z", "A-Z", "-t"}, kText, {}},
      {"tr", "a set that looks like an option", {"--comp", "a", "-d"}, "abc\n", {}},
      {"tr", "missing operand", {}, kText, {}},
      {"tr", "extra operand", {"-d", "a", "b"}, kText, {}},
  };
  return table;
}

}  // namespace kit_testing

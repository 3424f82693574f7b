#include "program_cases.h"

namespace kit_testing {
namespace {

using namespace std::string_literals;

// A line longer than 64 KiB, so that no fixed-size line buffer passes.
const std::string kLongLine(70000, 'x');
// Standard input is a pipe that the test writes while the program writes
// its output into another: a long line just above 64 KiB still fits both.
const std::string kLongInput = std::string(65600, 's') + "\n";

std::string repeat(const std::string& text, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) result += text;
  return result;
}

// Lines 1 to 40000: more than several reads of a program, so that what a
// program keeps of its input moves on while it reads.
std::string manyLines() {
  std::string text;
  for (int i = 1; i <= 40000; ++i) text += std::to_string(i) + "\n";
  return text;
}

std::map<std::string, std::string> makeInputFiles() {
  return {
      {"empty", ""},
      {"nonl", "first line\nno final newline"},
      {"crlf", "dos\r\nline\r\nend"},
      {"text", "alpha beta\n\n\n\n  gamma\tdelta\nalpha beta\nAlpha Beta\nzeta\n"},
      {"long", kLongLine + " tail\nshort\n" + std::string(70000, 'y') + "\n" + kLongLine},
      {"high", "caf\xc3\xa9 \xe9t\xe9\n\x80\xff\x01\x7f\tend\n\xa0word \x9b\n"},
      {"ctrl",
       "a\x80"
       "b c\x01"
       "d e\x7f\0 \xa0x\nab\tc\x80\x01\bxy\r\fz\n\x01 \x80 \x7f \0\nabcdef\rxy\n"s},
      {"pending_cr", "a\r"},
      {"after_cr", "\nb\n"},
      {"numbers", "10\n9\n-1\n 3\nabc\n\n2.5\n-0\n0\n1e3\n+4\n 3\n03\n.5\n-.5\n1,000\n"},
      {"lines12", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"},
      {"fields", "a:b:c:d\nno delim\n:x:\n\xe9:\xff\nlast:line"},
      {"tabbed", "a\tb\tc\n\tx\n\t\n"},
      {"tabs", "a\tb\tc\n\tx\n  \tx\ty\n\t \t z\t\nab\b\tc\na\x80\tb\na\rb\tc\n\b\b\tx\n"},
      {"tab_nonl", "ab\tc"},
      {"dup", "a\na\nb\nB\nb\nc\nc\nc"},
      {"dup_fields", "x 1 a\ny 1 a\nz  2 a\n"},
      {"dup_high", "a\n\n\nb\x80\nB\x80\nb\x80\nb\x80\n"},
      {"sorted1", "a\nb\nd\ne\n"},
      {"sorted2", "b\nc\nd\nf"},
      {"unsorted", "b\na\n"},
      {"late_disorder", "a\nc\nb\n"},
      {"single_c", "c\n"},
      {"single_d", "d\n"},
      {"last_disorder", "d\na\n"},
      {"mid_disorder", "d\na\ne\n"},
      {"cases", "b\nB\na\nA\nb\n"},
      {"columns", "x 3 b\ny 1 a\nz 2 a\nw  1 c\n"},
      {"blanks", "b a\nB  c\na\tb\n\tz q\nA\n\n  x y\nb a\n"},
      {"colon_fields", "x:3:b\ny:1:a\nz::a\nw:10\n:5:q\n"},
      {"sections", "a\n\\:\\:\\:\nh1\n\\:\\:\nb1\nb2\n\\:\nf1\n\\:\\:\\:\nh2\n\\:\\:\nb3\n\\:\\:\nb4\n\\:x\n"},
      {"at_sections", "@@@@\nx\n@@\ny\n@@@@@@\n\n"},
      {"words", "the quick brown fox jumps over the lazy dog\n"},
      {"fold_cases",
       "\tab\tc\nabc de\tfgh\na b\tc d\nabcdefgh\b\bij\nab\x80\x01"
       "cdef\nab\tcdefghijklmnop\n"},
      {"spaced", "a b c d e f g h i j k l m n o p"},
      {"col1", "1\n2\n3\n"},
      {"col2", "a\nb"},
      {"col3", "x\ny\nz\nw\n"},
      {"b64", "YWJj\nZGVm\n"},
      {"b64_garbage", "YW*Jj"},
      {"b64_unpadded", "YWJ"},
      {"b64_padding", "YQ==YQ==\n"},
      {"b64_long", repeat("QUJD", 20000) + "\n"},
      {"m1", "abc\ndef\n"},
      {"m2", "abc\ndxf\n"},
      {"m3", "abc\n"},
      {"m_high", "a\x80\xff"},
      {"m_low", "a\x7f\x01"},
      {"big1", kLongLine + "\n" + kLongLine},
      {"big2", kLongLine.substr(0, 5) + "b" + kLongLine.substr(6) + "\n" + kLongLine.substr(0, 69990) + "c" +
                   kLongLine.substr(69991)},
      {"separators", "a::b::c::"},
      {"overlap", "a:::b"},
      {"factor_input", "6 8\n  9\t10 x 12\n 18446744073709551615"},
      {"many_lines", manyLines()},
      {"nul_records", "a\0b\nc\0\0d"s},
      {"nul_fields", "x:1\0x:1\0y:2\ny\0z:3"s},
      {"nul_dups", "a\0a\0b\nb\0b\nb"s},
      {"regex_sep", "a1b22c333d\n"},
      {"anchored", "a1\nb2\nc3\n"},
      {"groups", "a\na\nb\nc\nc\nc\nd\n"},
      {"skip_chars", "ax\nbx\ncy\n"},
      {"skip_fields", "q a x\nw b x\ne c y\nr c y\n"},
      {"cut_lines", "a:1\nb:2\nc:3\n"},
      {"one_word", "word"},
      {"one_line", "word\n"},
      {"tabs6", "a\tb\tc\td\te\tf\n"},
      {"-n", "a file named -n\n"},
  };
}

const std::vector<std::string> kCommonFiles = {"empty", "nonl", "long", "high"};
const std::string kText = "alpha\nbeta\n\ngamma\n";

// The files a case names, then the common ones.
std::vector<std::string> with(std::vector<std::string> extra) {
  extra.insert(extra.end(), kCommonFiles.begin(), kCommonFiles.end());
  return extra;
}

std::vector<ProgramCase> streamCases() {
  return {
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

      // rev: characters of the locale; in the C locale a byte above 127 is
      // not one, and the file is given up at that line.
      {"rev", "files", {"text", "nonl", "empty", "long", "crlf"}, "", with({"text", "crlf"})},
      {"rev", "standard input", {}, "abc\nde\n\nf", {}},
      {"rev", "high bytes stop the file", {"text", "high", "nonl"}, "", with({"text"})},
      {"rev", "dash is a file name", {"-"}, "abc\n", {}},
      {"rev", "-- ends the options", {"--", "-n", "text"}, "", {"-n", "text"}},
      {"rev", "unknown long option", {"--frobnicate", "text"}, "", {"text"}},
      {"rev", "missing file", {"nosuch", "text"}, "", {"text"}},
      {"rev", "bad option", {"-x"}, "", {}},

  };
}

std::vector<ProgramCase> headTailWcCases() {
  return {
      // head
      {"head", "default", {"lines12"}, "", {"lines12"}},
      {"head", "headers", {"lines12", "nosuch", "nonl", "empty", "long"}, "", with({"lines12"})},
      {"head", "lines", {"-n", "2", "nonl", "lines12"}, "", with({"lines12"})},
      {"head", "no lines", {"-n", "0", "nonl", "lines12"}, "", with({"lines12"})},
      {"head", "bytes", {"-c", "3", "lines12", "high"}, "", with({"lines12"})},
      {"head", "all but the last lines", {"-n", "-2", "lines12", "nonl", "text"}, "", with({"lines12", "text"})},
      {"head", "all but the last bytes", {"-c", "-3", "lines12", "nonl"}, "", with({"lines12"})},
      {"head", "long line", {"-c", "70001", "long"}, "", {"long"}},
      {"head", "quiet and verbose", {"-q", "nonl", "lines12"}, "", with({"lines12"})},
      {"head", "verbose", {"-v", "-n", "1", "-"}, kText, {}},
      {"head", "huge count", {"-n", "18446744073709551615", "nonl"}, "", {"nonl"}},
      {"head", "count too large", {"-n", "99999999999999999999999", "nonl"}, "", {"nonl"}},
      {"head", "invalid count", {"-n", "x", "nonl"}, "", {"nonl"}},
      {"head", "standard input", {"-n", "3"}, kText, {}},
      {"head", "options after operands", {"lines12", "-n", "3", "nonl"}, "", with({"lines12"})},
      {"head", "traditional count", {"-3", "lines12"}, "", {"lines12"}},
      {"head", "traditional count in bytes", {"-5c", "lines12"}, "", {"lines12"}},
      {"head", "traditional count with letters", {"-2vz", "nul_records"}, "", {"nul_records"}},
      {"head", "traditional count overridden", {"-2", "-n", "1", "lines12"}, "", {"lines12"}},
      {"head", "traditional count with a bad letter", {"-2x", "lines12"}, "", {"lines12"}},
      {"head", "traditional count after an operand", {"lines12", "-3"}, "", {"lines12"}},
      {"head", "long options", {"--lines=2", "--verbose", "lines12"}, "", {"lines12"}},
      {"head", "long option missing its value", {"lines12", "--lines"}, "", {"lines12"}},
      {"head", "short option missing its value", {"lines12", "-n"}, "", {"lines12"}},
      {"head", "long option prefixes", {"--li", "-2", "--by=5", "--q", "lines12", "nonl"}, "", with({"lines12"})},
      {"head", "long bytes from the end", {"lines12", "--bytes", "-4", "--silent", "nonl"}, "", with({"lines12"})},
      {"head", "NUL lines", {"-z", "-n", "2", "nul_records"}, "", {"nul_records"}},
      {"head", "NUL lines from the end", {"--zero-terminated", "-n", "-2", "nul_records"}, "", {"nul_records"}},
      {"head", "all but the last lines of many", {"-n", "-5", "many_lines"}, "", {"many_lines"}},
      {"head", "all but the last bytes of many", {"-c", "-70000", "many_lines"}, "", {"many_lines"}},
      {"head", "all but more lines than there are", {"-n", "-50000", "many_lines"}, "", {"many_lines"}},
      {"head", "all but the last lines of standard input", {"-n", "-2"}, kLongInput + kText, {}},

      // tail
      {"tail", "default", {"lines12"}, "", {"lines12"}},
      {"tail", "headers", {"lines12", "nosuch", "nonl", "empty", "long"}, "", with({"lines12"})},
      {"tail", "lines", {"-n", "2", "nonl", "lines12", "text"}, "", with({"lines12", "text"})},
      {"tail", "from a line", {"-n", "+3", "lines12", "nonl"}, "", with({"lines12"})},
      {"tail", "from line 0", {"-n", "+0", "nonl"}, "", {"nonl"}},
      {"tail", "bytes", {"-c", "3", "lines12", "nonl"}, "", with({"lines12"})},
      {"tail", "from a byte", {"-c", "+5", "nonl", "high"}, "", with({})},
      {"tail", "no lines reads nothing", {"-n", "0", "nosuch", "nonl"}, "", {"nonl"}},
      {"tail", "long lines", {"-n", "2", "long"}, "", {"long"}},
      {"tail", "quiet", {"-q", "-n", "1", "nonl", "lines12"}, "", with({"lines12"})},
      {"tail", "verbose standard input", {"-v", "-n", "1"}, kText, {}},
      {"tail", "count too large", {"-n", "99999999999999999999999", "nonl"}, "", {"nonl"}},
      {"tail", "invalid count", {"-c", "1x", "nonl"}, "", {"nonl"}},
      {"tail", "options after operands", {"lines12", "-n", "2", "nonl"}, "", with({"lines12"})},
      {"tail", "traditional count", {"-3", "lines12"}, "", {"lines12"}},
      {"tail", "traditional count of standard input", {"-2", "-"}, kText, {}},
      {"tail", "traditional start", {"+11", "lines12"}, "", {"lines12"}},
      {"tail", "traditional start without a number", {"+"}, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", {}},
      {"tail", "traditional count in bytes", {"-4c", "lines12"}, "", {"lines12"}},
      {"tail", "traditional count with two files", {"-3", "lines12", "nonl"}, "", {"lines12", "nonl"}},
      {"tail", "traditional count, then --", {"-3", "--", "lines12"}, "", {"lines12"}},
      {"tail", "traditional count with another option", {"-3", "-v", "lines12"}, "", {"lines12"}},
      {"tail", "long options", {"--lines=+11", "--verbose", "lines12"}, "", {"lines12"}},
      {"tail", "long bytes", {"lines12", "--bytes", "4", "--silent", "nonl"}, "", with({"lines12"})},
      {"tail", "NUL lines", {"-z", "-n", "2", "nul_records"}, "", {"nul_records"}},
      {"tail", "NUL lines from a line", {"--zero-terminated", "-n", "+2", "nul_records"}, "", {"nul_records"}},
      {"tail", "last lines of many", {"-n", "3", "many_lines"}, "", {"many_lines"}},
      {"tail", "more last lines than one read holds", {"-n", "20000", "many_lines"}, "", {"many_lines"}},
      {"tail", "last bytes of many", {"-c", "70000", "many_lines"}, "", {"many_lines"}},
      {"tail", "last lines of a long standard input", {"-n", "2"}, kLongInput + kText, {}},

      // wc: the column width comes from the sizes of the regular files.
      {"wc", "default", {"text", "nonl", "empty", "long", "high"}, "", with({"text"})},
      {"wc", "one file", {"nonl"}, "", {"nonl"}},
      {"wc", "one count of one file", {"-l", "long"}, "", {"long"}},
      {"wc", "standard input", {}, kText, {}},
      {"wc", "one count of standard input", {"-w"}, kText, {}},
      {"wc", "dash and a file", {"-", "nonl"}, kText, {"nonl"}},
      {"wc", "each count", {"-c", "-m", "-L", "ctrl", "high", "text"}, "", {"ctrl", "high", "text"}},
      {"wc", "words and lines", {"-lw", "ctrl", "high"}, "", {"ctrl", "high"}},
      {"wc", "all counts", {"-clwmL", "ctrl", "tabs"}, "", {"ctrl", "tabs"}},
      {"wc", "missing first file", {"nosuch", "long"}, "", {"long"}},
      {"wc", "only missing files", {"nosuch", "gone"}, "", {}},
      {"wc", "options after operands", {"text", "-l", "nonl", "-w"}, "", with({"text"})},
      {"wc", "long options", {"--lines", "--words", "--bytes", "--chars", "--max-line-length", "text"}, "", {"text"}},
      {"wc", "long option prefix", {"--max", "tabs"}, "", {"tabs"}},
      {"wc", "bad option", {"-x"}, "", {}},

  };
}

std::vector<ProgramCase> nlTeeUniqCases() {
  return {
      // nl
      {"nl", "default", {"text", "nonl", "empty", "long"}, "", with({"text"})},
      {"nl", "all lines", {"-ba", "text"}, "", {"text"}},
      {"nl", "no lines", {"-bn", "text"}, "", {"text"}},
      {"nl", "width and separator", {"-w", "3", "-s", "|", "text"}, "", {"text"}},
      {"nl", "long separator", {"-s", "abc", "text"}, "", {"text"}},
      {"nl", "formats", {"-n", "ln", "text"}, "", {"text"}},
      {"nl", "zeros, start and increment", {"-n", "rz", "-v", "5", "-i", "3", "-ba", "text"}, "", {"text"}},
      {"nl", "negative numbers", {"-v", "-3", "-n", "rz", "-ba", "text"}, "", {"text"}},
      {"nl", "sections", {"sections"}, "", {"sections"}},
      {"nl", "sections without restart", {"-p", "-ha", "-fa", "sections"}, "", {"sections"}},
      {"nl", "own delimiter", {"-d", "@@", "-ha", "at_sections"}, "", {"at_sections"}},
      {"nl", "standard input", {}, "one\n\ntwo", {}},
      {"nl", "zero width", {"-w", "0", "text"}, "", {"text"}},
      {"nl", "bad style", {"-bx", "text"}, "", {"text"}},
      {"nl", "regular expression style", {"-b", "pa", "text"}, "", {"text"}},
      {"nl", "anchored regular expression", {"-bp^a", "text"}, "", {"text"}},
      {"nl", "alternatives", {"-b", "pz\\|^$", "text"}, "", {"text"}},
      {"nl", "regular expressions in every section", {"-hpb", "-fpf", "-bp2", "sections"}, "", {"sections"}},
      {"nl", "invalid regular expression", {"-b", "p[", "text"}, "", {"text"}},
      {"nl", "join blank lines", {"-ba", "-l", "2", "text"}, "", {"text"}},
      {"nl", "join three blank lines", {"-ba", "-l3", "text", "text"}, "", {"text"}},
      {"nl", "join blank lines without style a", {"-l", "2", "text"}, "", {"text"}},
      {"nl", "join no blank lines", {"-l", "0", "text"}, "", {"text"}},
      {"nl", "options after operands", {"text", "-ba", "-w", "3"}, "", {"text"}},
      {"nl",
       "long options",
       {"--body-numbering=a", "--number-width=3", "--number-format=rz",
        "--number-separator=:", "--starting-line-number=5", "--line-increment=2", "--join-blank-lines=2", "text"},
       "",
       {"text"}},
      {"nl",
       "long section options",
       {"--no-renumber", "--header-numbering=a", "--footer=a", "sections"},
       "",
       {"sections"}},
      {"nl",
       "long delimiter option",
       {"--section-delimiter", "@@", "--header-numbering", "a", "at_sections"},
       "",
       {"at_sections"}},
      {"nl", "missing file", {"nosuch", "text"}, "", {"text"}},

      // tee: the run directory is compared afterwards, so the written files count.
      {"tee", "to files and standard output", {"out1", "-", "out2"}, kText + "no newline", {}},
      {"tee", "append", {"-a", "text", "out"}, kText, {"text"}},
      {"tee", "long input", {"copy"}, kLongInput, {}},
      {"tee", "unwritable file", {"out", "nodir/x"}, kText, {}},
      {"tee", "no files", {}, kText, {}},
      {"tee", "empty input", {"out"}, "", {}},
      {"tee", "bad option", {"-x"}, kText, {}},
      {"tee", "options after operands", {"text", "-a", "out"}, kText, {"text"}},
      {"tee", "long options", {"--append", "--ignore-interrupts", "text"}, kText, {"text"}},
      {"tee", "-- ends the options", {"--", "-a"}, kText, {}},

      // uniq
      {"uniq", "default", {"dup"}, "", {"dup"}},
      {"uniq", "counts", {"-c", "dup"}, "", {"dup"}},
      {"uniq", "repeated", {"-d", "dup"}, "", {"dup"}},
      {"uniq", "unique", {"-u", "dup"}, "", {"dup"}},
      {"uniq", "every repeated line", {"-D", "dup_high"}, "", {"dup_high"}},
      {"uniq", "every repeated line but the last", {"-D", "-u", "dup"}, "", {"dup"}},
      {"uniq", "ignore case", {"-ci", "dup_high"}, "", {"dup_high"}},
      {"uniq", "skip fields", {"-f", "1", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "skip two fields", {"-f", "2", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "skip bytes", {"-s", "2", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "compare bytes", {"-w", "1", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "long lines", {"-c", "long"}, "", {"long"}},
      {"uniq", "standard input", {}, "a\na\nb", {}},
      {"uniq", "output file", {"dup", "out"}, "", {"dup"}},
      {"uniq", "empty input", {"empty"}, "", {"empty"}},
      {"uniq", "counts with every line", {"-Dc", "dup"}, "", {"dup"}},
      {"uniq", "extra operand", {"dup", "out", "more"}, "", {"dup"}},
      {"uniq", "missing file", {"nosuch"}, "", {}},
      {"uniq", "options after operands", {"dup", "-c"}, "", {"dup"}},
      {"uniq", "options after both operands", {"dup", "out", "-d"}, "", {"dup"}},
      {"uniq", "long options", {"--count", "--ignore-case", "--skip-chars=1", "dup_high"}, "", {"dup_high"}},
      {"uniq", "long field options", {"--skip-fields", "1", "--check-chars=1", "dup_fields"}, "", {"dup_fields"}},
      {"uniq", "long selections", {"--repeated", "groups"}, "", {"groups"}},
      {"uniq", "long unique", {"--unique", "groups"}, "", {"groups"}},
      {"uniq", "all repeated", {"--all-repeated", "groups"}, "", {"groups"}},
      {"uniq", "all repeated, prepended", {"--all-repeated=prepend", "groups"}, "", {"groups"}},
      {"uniq", "all repeated, separated", {"--all-repeated=separate", "groups"}, "", {"groups"}},
      {"uniq", "all repeated, method prefix", {"--all-repeated=s", "groups"}, "", {"groups"}},
      {"uniq", "all repeated but the last, prepended", {"--all-repeated=prepend", "-u", "groups"}, "", {"groups"}},
      {"uniq", "all repeated, bad method", {"--all-repeated=x", "groups"}, "", {"groups"}},
      {"uniq", "all repeated, empty method", {"--all-repeated=", "groups"}, "", {"groups"}},
      {"uniq", "groups", {"--group", "groups"}, "", {"groups"}},
      {"uniq", "groups, prepended", {"--group=prepend", "groups"}, "", {"groups"}},
      {"uniq", "groups, appended", {"--group=append", "groups"}, "", {"groups"}},
      {"uniq", "groups, both", {"--group=both", "groups"}, "", {"groups"}},
      {"uniq", "groups of nothing", {"--group=both", "empty"}, "", {"empty"}},
      {"uniq", "groups, ambiguous method prefix", {"--group=p", "groups"}, "", {"groups"}},
      {"uniq", "groups with counts", {"--group", "-c", "groups"}, "", {"groups"}},
      {"uniq", "groups with every repeated line", {"-D", "--group", "groups"}, "", {"groups"}},
      {"uniq", "traditional field count", {"-1", "skip_fields"}, "", {"skip_fields"}},
      {"uniq", "traditional field digits add up", {"-1", "-c", "-1", "skip_fields"}, "", {"skip_fields"}},
      {"uniq", "field count after traditional digits", {"-1", "-f", "2", "-c", "skip_fields"}, "", {"skip_fields"}},
      {"uniq", "traditional byte count", {"+1", "skip_chars"}, "", {"skip_chars"}},
      {"uniq", "traditional byte count after the input", {"skip_chars", "+1", "-c"}, "", {"skip_chars"}},
      {"uniq", "traditional byte count after --", {"--", "+1"}, "", {}},
      {"uniq", "NUL lines", {"-z", "nul_dups"}, "", {"nul_dups"}},
      {"uniq", "NUL lines counted", {"--zero-terminated", "-c", "nul_dups"}, "", {"nul_dups"}},
      {"uniq", "NUL lines in groups", {"-z", "--group", "nul_dups"}, "", {"nul_dups"}},

  };
}

std::vector<ProgramCase> cutTrCases() {
  return {
      // cut
      {"cut", "one field", {"-d", ":", "-f", "2", "fields"}, "", {"fields"}},
      {"cut", "open range", {"-d", ":", "-f", "2-", "fields"}, "", {"fields"}},
      {"cut", "list", {"-d:", "-f", "-2,4", "fields"}, "", {"fields"}},
      {"cut", "only delimited", {"-d:", "-s", "-f1", "fields"}, "", {"fields"}},
      {"cut", "fields in input order", {"-f", "3,1,1", "-d:", "fields"}, "", {"fields"}},
      {"cut", "tab fields", {"-f2", "tabbed", "nonl"}, "", {"tabbed", "nonl"}},
      {"cut", "bytes", {"-b", "2-3", "fields", "high"}, "", {"fields", "high"}},
      {"cut", "characters", {"-c", "1,3", "fields", "long"}, "", {"fields", "long"}},
      {"cut", "blank-separated list", {"-b", "1 3", "fields"}, "", {"fields"}},
      {"cut", "NUL delimiter", {"-d", "", "-f", "1", "fields"}, "", {"fields"}},
      {"cut", "standard input", {"-f", "2"}, "a\tb\tc\nnone\n", {}},
      {"cut", "decreasing range", {"-b", "3-2", "fields"}, "", {"fields"}},
      {"cut", "field zero", {"-f0", "fields"}, "", {"fields"}},
      {"cut", "no list", {"fields"}, "", {"fields"}},
      {"cut", "two lists", {"-f1", "-b1", "fields"}, "", {"fields"}},
      {"cut", "long delimiter", {"-d", "ab", "-f1", "fields"}, "", {"fields"}},
      {"cut", "delimiter without fields", {"-b1", "-d:", "fields"}, "", {"fields"}},
      {"cut", "number too large", {"-f", "99999999999999999999999", "fields"}, "", {"fields"}},
      {"cut", "missing file", {"-f1", "nosuch", "fields"}, "", {"fields"}},
      {"cut", "newline delimiter", {"-d", "\n", "-f", "2", "cut_lines", "col2"}, "", {"cut_lines", "col2"}},
      {"cut",
       "newline delimiter, fields joined",
       {"-d", "\n", "-f", "1,3", "--output-delimiter=:", "cut_lines"},
       "",
       {"cut_lines"}},
      {"cut", "newline delimiter, field beyond the last", {"-d", "\n", "-f", "4", "cut_lines"}, "", {"cut_lines"}},
      {"cut",
       "newline delimiter, only delimited",
       {"-s", "-d", "\n", "-f", "1", "one_word", "col2", "empty"},
       "",
       {"one_word", "col2", "empty"}},
      {"cut", "newline delimiter, a line without its newline", {"-d", "\n", "-f", "1", "one_word"}, "", {"one_word"}},
      {"cut", "newline delimiter, a single line", {"-d", "\n", "-f", "2", "one_line"}, "", {"one_line"}},
      {"cut", "newline delimiter, a single line kept", {"-s", "-d", "\n", "-f", "1", "one_line"}, "", {"one_line"}},
      {"cut", "newline delimiter, a single line dropped", {"-s", "-d", "\n", "-f", "2", "one_line"}, "", {"one_line"}},
      {"cut", "NUL delimiter with NUL lines", {"-z", "-d", "", "-f", "2", "nul_records"}, "", {"nul_records"}},
      {"cut", "complement of fields", {"--complement", "-d", ":", "-f", "2", "fields"}, "", {"fields"}},
      {"cut", "complement of an open range", {"-d", ":", "--complement", "-f", "2-", "fields"}, "", {"fields"}},
      {"cut", "complement of everything", {"-d", ":", "--complement", "-f", "1-", "fields"}, "", {"fields"}},
      {"cut", "complement of bytes", {"-b", "2,4", "--complement", "fields"}, "", {"fields"}},
      {"cut",
       "output delimiter between byte ranges",
       {"-b", "1-2,4-5", "--output-delimiter=:", "fields"},
       "",
       {"fields"}},
      {"cut",
       "output delimiter, touching ranges",
       {"-b", "1-2,3-4", "--output-delimiter", ":", "fields"},
       "",
       {"fields"}},
      {"cut",
       "output delimiter, overlapping ranges",
       {"-b", "5-,1-3,2-4", "--output-delimiter=,", "fields"},
       "",
       {"fields"}},
      {"cut",
       "output delimiter, complement",
       {"-b", "2,4", "--complement", "--output-delimiter=:", "fields"},
       "",
       {"fields"}},
      {"cut", "output delimiter between fields", {"-d:", "-f1,3", "--output-delimiter=XY", "fields"}, "", {"fields"}},
      {"cut", "empty output delimiter", {"-d:", "-f1,3", "--output-delimiter=", "fields"}, "", {"fields"}},
      {"cut", "NUL lines", {"-z", "-d", ":", "-f", "2", "nul_fields"}, "", {"nul_fields"}},
      {"cut", "NUL lines, bytes", {"--zero-terminated", "-b", "1,3", "nul_fields"}, "", {"nul_fields"}},
      {"cut", "options after operands", {"fields", "-f", "2", "-d", ":"}, "", {"fields"}},
      {"cut", "long options", {"--fields=2", "--delimiter=:", "--only-delimited", "fields"}, "", {"fields"}},
      {"cut", "long list options", {"--bytes", "1-2", "fields", "--characters=1"}, "", {"fields"}},
      {"cut", "long option prefixes", {"--char", "2", "--out=_", "fields"}, "", {"fields"}},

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
}

std::vector<ProgramCase> foldExpandPasteCases() {
  return {
      // fold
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

      // expand: the files form one stream.
      {"expand", "default", {"tabs", "tab_nonl", "tabs"}, "", {"tabs", "tab_nonl"}},
      {"expand", "size", {"-t", "4", "tabs"}, "", {"tabs"}},
      {"expand", "list", {"-t", "2,5,9", "tabs"}, "", {"tabs"}},
      {"expand", "lists add up", {"-t", "2", "-t", "5", "tabs"}, "", {"tabs"}},
      {"expand", "blank-separated list", {"-t", "3 6", "tabs"}, "", {"tabs"}},
      {"expand", "initial only", {"-i", "tabs"}, "", {"tabs"}},
      {"expand", "long lines and high bytes", {"long", "high", "nonl"}, "", {"long", "high", "nonl"}},
      {"expand", "standard input", {"-t", "3"}, "a\tb\n\t\tc", {}},
      {"expand", "zero size", {"-t", "0", "tabs"}, "", {"tabs"}},
      {"expand", "not ascending", {"-t", "3,2", "tabs"}, "", {"tabs"}},
      {"expand", "invalid size", {"-t", "a", "tabs"}, "", {"tabs"}},
      {"expand", "missing file", {"nosuch", "tabs"}, "", {"tabs"}},
      {"expand", "multiples after the last stop", {"-t", "3,/5", "tabs6", "tabs"}, "", {"tabs6", "tabs"}},
      {"expand", "multiples only", {"-t", "/5", "tabs6"}, "", {"tabs6"}},
      {"expand", "multiples smaller than the last stop", {"-t", "6,/4", "tabs6"}, "", {"tabs6"}},
      {"expand", "increments after the last stop", {"-t", "3,+5", "tabs6", "tabs"}, "", {"tabs6", "tabs"}},
      {"expand", "increments only", {"-t", "+5", "tabs6"}, "", {"tabs6"}},
      {"expand", "no repeat size", {"-t", "2,/0", "tabs6", "tabs"}, "", {"tabs6", "tabs"}},
      {"expand", "repeat after a list of stops", {"-t", "2,5,+3", "tabs6"}, "", {"tabs6"}},
      {"expand", "repeat in a later list", {"-t", "3", "-t", "/5", "tabs6"}, "", {"tabs6"}},
      {"expand", "repeat not last", {"-t", "/5,7", "tabs6"}, "", {"tabs6"}},
      {"expand", "repeat sign inside a number", {"-t", "3,4/5", "tabs6"}, "", {"tabs6"}},
      {"expand", "traditional size", {"-3", "tabs6", "tabs"}, "", {"tabs6", "tabs"}},
      {"expand", "traditional list", {"-2,5", "tabs6"}, "", {"tabs6"}},
      {"expand", "traditional stops add up", {"-1", "-3", "tabs6"}, "", {"tabs6"}},
      {"expand", "options after operands", {"tabs6", "-3", "tabs", "-i"}, "", {"tabs6", "tabs"}},
      {"expand", "long options", {"--tabs=4", "--initial", "tabs"}, "", {"tabs"}},
      {"expand", "long option prefix", {"--tab", "2,+4", "tabs6"}, "", {"tabs6"}},

      // paste
      {"paste", "columns", {"col1", "col2", "col3"}, "", {"col1", "col2", "col3"}},
      {"paste", "delimiter list", {"-d", ",;", "col1", "col2", "col3"}, "", {"col1", "col2", "col3"}},
      {"paste", "serial", {"-s", "col1", "col2", "empty", "col3"}, "", {"col1", "col2", "empty", "col3"}},
      {"paste", "serial with list", {"-s", "-d", ",;", "col1", "col3"}, "", {"col1", "col3"}},
      {"paste",
       "escapes",
       {"-d", "\\n\\t\\\\\\0", "col1", "col3", "col2", "col1", "col3"},
       "",
       {"col1", "col2", "col3"}},
      {"paste", "empty delimiter", {"-d", "", "col1", "col3"}, "", {"col1", "col3"}},
      {"paste", "standard input twice", {"-", "col1", "-"}, "x\ny\nz\nw\n", {"col1"}},
      {"paste", "long and high", {"long", "high", "nonl"}, "", {"long", "high", "nonl"}},
      {"paste", "trailing backslash", {"-d", "a\\", "col1"}, "", {"col1"}},
      {"paste", "missing file", {"col1", "nosuch", "col2"}, "", {"col1", "col2"}},
      {"paste", "missing file, serial", {"-s", "col1", "nosuch", "col2"}, "", {"col1", "col2"}},
      {"paste", "options after operands", {"-", "-", "-d", ""}, "x\ny\nz\nw\n", {}},
      {"paste", "NUL lines", {"-z", "nul_records", "col1"}, "", {"nul_records", "col1"}},
      {"paste", "NUL lines, serial", {"-z", "-s", "-d", ",", "nul_records", "col2"}, "", {"nul_records", "col2"}},
      {"paste", "long options", {"col1", "--serial", "--delimiters=,", "col2"}, "", {"col1", "col2"}},
      {"paste", "long NUL lines", {"nul_records", "--zero-terminated", "col3"}, "", {"nul_records", "col3"}},

  };
}

std::vector<ProgramCase> seqCksumBase64Cases() {
  return {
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

      // cksum
      {"cksum", "files", {"text", "nonl", "empty", "long", "high"}, "", with({"text"})},
      {"cksum", "standard input", {}, kText, {}},
      {"cksum", "dash", {"-"}, kLongInput, {}},
      {"cksum", "empty standard input", {}, "", {}},
      {"cksum", "missing file", {"nosuch", "text"}, "", {"text"}},

      // base64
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
      {"base64", "extra operand", {"text", "nonl"}, "", {"text", "nonl"}},
      {"base64", "missing file", {"nosuch"}, "", {}},

  };
}

std::vector<ProgramCase> cmpCommCases() {
  return {
      // cmp: differences go to standard output, end of file to standard error.
      {"cmp", "different", {"m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "equal", {"m1", "m1"}, "", {"m1"}},
      {"cmp", "prefix", {"m1", "m3"}, "", {"m1", "m3"}},
      {"cmp", "empty", {"empty", "m1"}, "", {"empty", "m1"}},
      {"cmp", "silent", {"-s", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "list", {"-l", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "list to the end of one", {"-l", "m1", "m3"}, "", {"m1", "m3"}},
      {"cmp", "print bytes", {"-b", "m_high", "m_low"}, "", {"m_high", "m_low"}},
      {"cmp", "list with bytes", {"-lb", "m_high", "m_low"}, "", {"m_high", "m_low"}},
      {"cmp", "list of large files", {"-l", "big1", "big2"}, "", {"big1", "big2"}},
      {"cmp", "list, width from the smaller file", {"-l", "m1", "big2"}, "", {"m1", "big2"}},
      {"cmp", "list, width from standard input's partner", {"-l", "-", "m2"}, "abc\ndef\n", {"m2"}},
      {"cmp", "large files", {"big1", "big2"}, "", {"big1", "big2"}},
      {"cmp", "limit", {"-n", "5", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "skip", {"-i", "2", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "skip each", {"-l", "-i", "1:2", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "skip operands", {"-l", "big1", "big2", "0", "69000"}, "", {"big1", "big2"}},
      {"cmp", "standard input", {"m2"}, "abc\ndef\n", {"m2"}},
      {"cmp", "standard input with itself", {"-", "-"}, "abc\n", {}},
      {"cmp", "missing file", {"m1", "nosuch"}, "", {"m1"}},
      {"cmp", "missing file, silent", {"-s", "nosuch", "m1"}, "", {"m1"}},
      {"cmp", "list and silent", {"-l", "-s", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "invalid skip", {"m1", "m2", "x"}, "", {"m1", "m2"}},
      {"cmp", "extra operand", {"m1", "m2", "1", "2", "3"}, "", {"m1", "m2"}},
      {"cmp", "missing operand", {}, "", {}},

      // comm
      {"comm", "three columns", {"sorted1", "sorted2"}, "", {"sorted1", "sorted2"}},
      {"comm", "without column 1", {"-1", "sorted1", "sorted2"}, "", {"sorted1", "sorted2"}},
      {"comm", "only common", {"-12", "sorted1", "sorted2"}, "", {"sorted1", "sorted2"}},
      {"comm", "without common", {"-3", "sorted1", "sorted2"}, "", {"sorted1", "sorted2"}},
      {"comm", "nothing", {"-123", "sorted1", "sorted2"}, "", {"sorted1", "sorted2"}},
      {"comm", "unsorted input", {"unsorted", "sorted1"}, "", {"unsorted", "sorted1"}},
      {"comm", "unsorted but paired", {"late_disorder", "late_disorder"}, "", {"late_disorder"}},
      {"comm", "disorder after an unpaired line", {"late_disorder", "single_c"}, "", {"late_disorder", "single_c"}},
      {"comm", "disorder in the last line", {"last_disorder", "single_d"}, "", {"last_disorder", "single_d"}},
      {"comm", "disorder before more lines", {"mid_disorder", "single_d"}, "", {"mid_disorder", "single_d"}},
      {"comm", "high bytes", {"high", "high"}, "", {"high"}},
      {"comm", "long lines", {"long", "nonl"}, "", {"long", "nonl"}},
      {"comm", "empty file", {"empty", "sorted1"}, "", {"empty", "sorted1"}},
      {"comm", "standard input", {"-", "sorted1"}, "b\nc\nd\nf", {"sorted1"}},
      {"comm", "missing file", {"sorted1", "nosuch"}, "", {"sorted1"}},
      {"comm", "missing operand", {"sorted1"}, "", {"sorted1"}},

  };
}

std::vector<ProgramCase> sortFactorCases() {
  return {
      // sort
      {"sort", "default", {"text", "nonl", "empty", "high"}, "", with({"text"})},
      {"sort", "numeric", {"-n", "numbers"}, "", {"numbers"}},
      {"sort", "numeric reverse", {"-nr", "numbers"}, "", {"numbers"}},
      {"sort", "numeric unique", {"-nu", "numbers"}, "", {"numbers"}},
      {"sort", "numeric stable", {"-n", "-s", "numbers"}, "", {"numbers"}},
      {"sort", "fold case", {"-f", "cases"}, "", {"cases"}},
      {"sort", "fold case unique", {"-fu", "cases"}, "", {"cases"}},
      {"sort", "reverse and unique", {"-ru", "cases"}, "", {"cases"}},
      {"sort", "key to the end", {"-k2", "columns"}, "", {"columns"}},
      {"sort", "one key field", {"-k2,2", "columns"}, "", {"columns"}},
      {"sort", "numeric key", {"-k2,2n", "columns"}, "", {"columns"}},
      {"sort", "two keys", {"-k3,3", "-k1,1r", "columns"}, "", {"columns"}},
      {"sort", "separator", {"-t", " ", "-k2,2", "columns"}, "", {"columns"}},
      {"sort", "blanks", {"-b", "-k2,2", "columns"}, "", {"columns"}},
      {"sort", "key characters", {"-k1.2,1.3", "blanks"}, "", {"blanks"}},
      {"sort", "key options", {"-k2.2b", "blanks"}, "", {"blanks"}},
      {"sort", "separator and numeric key", {"-t:", "-k2,2n", "-r", "colon_fields"}, "", {"colon_fields"}},
      {"sort", "unique by key", {"-u", "-k2,2", "columns"}, "", {"columns"}},
      {"sort", "long lines", {"long", "nonl"}, "", {"long", "nonl"}},
      {"sort", "standard input", {}, "b\nc\na", {}},
      {"sort", "output file", {"-o", "cases", "cases"}, "", {"cases"}},
      {"sort", "check sorted", {"-c", "sorted1"}, "", {"sorted1"}},
      {"sort", "check unsorted", {"-c", "unsorted"}, "", {"unsorted"}},
      {"sort", "check unique", {"-cu", "dup"}, "", {"dup"}},
      {"sort", "field zero", {"-k0", "columns"}, "", {"columns"}},
      {"sort", "bad key option", {"-k1x", "columns"}, "", {"columns"}},
      {"sort", "long separator", {"-t", "::", "columns"}, "", {"columns"}},
      {"sort", "missing file", {"nosuch", "text"}, "", {"text"}},
      {"sort", "bad option", {"-x"}, "", {}},

      // factor
      {"factor", "operands", {"1", "2", "12", "0", "97", "4294967297"}, "", {}},
      {"factor", "64-bit numbers", {"18446744073709551615", "18446744073709551557", "1000000016000000063"}, "", {}},
      {"factor", "leading blanks, plus and zeros", {" 15", "+21", "007"}, "", {}},
      {"factor", "standard input", {}, "6 8\n  9\t10 x 12\n 18446744073709551615", {}},
      {"factor", "not a number", {"x", "4", "1.5", ""}, "", {}},
      {"factor", "negative", {"-3"}, "", {}},

  };
}

std::vector<ProgramCase> nameAndYesCases() {
  return {
      // basename and dirname work on their operands.
      {"basename", "plain", {"/usr/lib"}, "", {}},
      {"basename", "trailing slashes", {"a//b//"}, "", {}},
      {"basename", "root", {"/"}, "", {}},
      {"basename", "slashes only", {"///"}, "", {}},
      {"basename", "empty", {""}, "", {}},
      {"basename", "suffix", {"/usr/lib.c", ".c"}, "", {}},
      {"basename", "suffix that is the name", {"lib.c", "lib.c"}, "", {}},
      {"basename", "multiple", {"-a", "a/b", "c/d/"}, "", {}},
      {"basename", "multiple with suffix", {"-s", ".c", "a/b.c", "c/d.c", "e.h"}, "", {}},
      {"basename", "NUL ends", {"-z", "a/b"}, "", {}},
      {"basename", "high bytes", {"\xe9/\xff.\xe9", ".\xe9"}, "", {}},
      {"basename", "after --", {"--", "-x"}, "", {}},
      {"basename", "extra operand", {"a", "b", "c"}, "", {}},
      {"basename", "missing operand", {}, "", {}},
      {"basename", "bad option", {"-x"}, "", {}},

      {"dirname", "plain", {"/usr/lib"}, "", {}},
      {"dirname", "no slash", {"lib"}, "", {}},
      {"dirname", "root and slashes", {"/", "//", "///a", "//a//b"}, "", {}},
      {"dirname", "trailing slashes", {"a//b//", "a/"}, "", {}},
      {"dirname", "dots", {"./.", ".."}, "", {}},
      {"dirname", "empty", {""}, "", {}},
      {"dirname", "NUL ends", {"-z", "a/b", "c"}, "", {}},
      {"dirname", "high bytes", {"\xe9/\xff"}, "", {}},
      {"dirname", "missing operand", {}, "", {}},
      {"dirname", "bad option", {"-x"}, "", {}},

      // yes never ends: the runner compares its first bytes.
      {"yes", "default", {}, "", {}},
      {"yes", "words", {"a", "b"}, "", {}},
      {"yes", "empty word", {""}, "", {}},
      {"yes", "after --", {"--", "-x"}, "", {}},
      {"yes", "long line", {kLongLine}, "", {}},
      {"yes", "bad option", {"-x"}, "", {}},
  };
}

std::vector<ProgramCase> makeProgramCases() {
  std::vector<ProgramCase> cases;
  for (auto group : {streamCases, headTailWcCases, nlTeeUniqCases, cutTrCases, foldExpandPasteCases,
                     seqCksumBase64Cases, cmpCommCases, sortFactorCases, nameAndYesCases}) {
    std::vector<ProgramCase> part = group();
    cases.insert(cases.end(), part.begin(), part.end());
  }
  std::vector<ProgramCase> extended = extendedProgramCases();
  cases.insert(cases.end(), extended.begin(), extended.end());
  return cases;
}

}  // namespace

const std::map<std::string, std::string>& inputFiles() {
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> all = makeInputFiles();
    all.merge(extendedInputFiles());
    return all;
  }();
  return files;
}

const std::vector<ProgramCase>& programCases() {
  static const std::vector<ProgramCase> cases = makeProgramCases();
  return cases;
}

}  // namespace kit_testing

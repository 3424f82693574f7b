// More rows for seq, cksum, base64, cmp, comm, sort, factor, basename,
// dirname and yes: long options, options among the operands, seq's rounding
// onto its last value, cmp's end-of-file report, comm and sort on NUL lines,
// and sort's keys, orderings, merging and checking. The runner compares each
// row with the system's utility like every other case.
#include "program_cases.h"

namespace kit_testing {
namespace {

using namespace std::string_literals;

// Two rules interact in the fractional rows: where stepping stops, and how a value reads once
// formatted. 0 0.1 0.86 stops at 0.8, as the next step, 0.9, is plainly beyond LAST and not a
// rounding error. With "%.0f" and 0 1.2 2, the third value is 2.4, past LAST, but its text "2"
// reads back as LAST. With 0 0.6 1, 0.6 has already printed as "1", so the "1" from 1.2 would only
// repeat it. With 0 0.1 0.9 the text for 0.9 is "1", which does not read back as LAST.
std::vector<ProgramCase> seqCases() {
  // The hexadecimal operands are easier to check in decimal: 0x1p-1 and 0x.8 are 0.5, 0x1.8 is
  // 1.5, and 0x1.4p3 is 1.25 * 8 = 10. So 0x.8 0x1.8 3 yields 0.5 and 2, since 3.5 exceeds 3. In
  // the row 1 3 -s, the last word is read as LAST, and in -1 -w 2 the -w is the increment, because
  // scanning for options stops at the first operand.
  return {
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
  };
}

// These rows put options behind the operand to show that both utilities keep looking for them
// there, unlike seq. A parser that stopped at the first operand would read nonl -w 4 as three file
// names. Only "--" ends the search, so in text -- -n the -n is a file to open.
std::vector<ProgramCase> cksumBase64Cases() {
  // The long wrap rows cover the ways a value can arrive: joined with "=", as the next word, and
  // joined but blank, which is no number. --wrap=0 turns line breaking off, so the output for long
  // stays on one line. --decode=1 is the reverse mistake, a value given to an option that accepts
  // none.
  return {
      {"cksum", "options after operands", {"text", "-x"}, "", {"text"}},
      {"cksum", "-- ends the options", {"text", "--", "-n"}, "", {"text"}},

      {"base64", "wrap after the operand", {"nonl", "-w", "4"}, "", {"nonl"}},
      {"base64", "decode after the operand", {"b64", "-d"}, "", {"b64"}},
      {"base64", "long options", {"--decode", "--ignore-garbage", "b64_garbage"}, "", {"b64_garbage"}},
      {"base64", "long option prefix", {"--dec", "b64"}, "", {"b64"}},
      {"base64", "long wrap", {"--wrap=0", "long"}, "", {"long"}},
      {"base64", "long wrap with a separate value", {"high", "--wrap", "10"}, "", {"high"}},
      {"base64", "long wrap without a number", {"--wrap=", "nonl"}, "", {"nonl"}},
      {"base64", "value for an option that takes none", {"--decode=1", "b64"}, "", {"b64"}},
  };
}

std::vector<ProgramCase> cmpCases() {
  // The order of the operands is set by the argument list alone; the last braces just name the
  // files a row needs. That is why the row where the first file ends early lists them the other
  // way round. With -i 1 the compared parts are "bc" and "b", so positions count from after the
  // skip. In --ignore-initial=1:2 the first number applies to m1 and the second to m2. --bytes
  // placed last has no word left to serve as its value.
  return {
      // The end-of-file report counts whole lines, or names the line the
      // shorter file ends in.
      {"cmp",
       "end of file after whole lines",
       {"cmp_three_lines", "cmp_two_lines"},
       "",
       {"cmp_three_lines", "cmp_two_lines"}},
      {"cmp", "end of file in a line", {"cmp_three_lines", "cmp_partial"}, "", {"cmp_three_lines", "cmp_partial"}},
      {"cmp", "end of file in the first line", {"cmp_abc", "cmp_ab"}, "", {"cmp_abc", "cmp_ab"}},
      {"cmp",
       "end of file of the first file",
       {"cmp_partial", "cmp_three_lines"},
       "",
       {"cmp_three_lines", "cmp_partial"}},
      {"cmp", "end of file after a skip", {"-i", "1", "cmp_abc", "cmp_ab"}, "", {"cmp_abc", "cmp_ab"}},
      {"cmp",
       "end of file with bytes shown",
       {"-b", "cmp_three_lines", "cmp_two_lines"},
       "",
       {"cmp_three_lines", "cmp_two_lines"}},
      {"cmp",
       "end of file in a list",
       {"-l", "cmp_three_lines", "cmp_partial"},
       "",
       {"cmp_three_lines", "cmp_partial"}},
      {"cmp",
       "end of file after an empty line",
       {"cmp_newline_x", "cmp_newline"},
       "",
       {"cmp_newline_x", "cmp_newline"}},

      {"cmp", "options after operands", {"m1", "m2", "-b"}, "", {"m1", "m2"}},
      {"cmp", "silent after operands", {"m1", "m3", "-s"}, "", {"m1", "m3"}},
      {"cmp", "long options", {"--print-bytes", "--bytes=5", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "long list", {"--verbose", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "long skips", {"--ignore-initial=1:2", "-l", "m1", "m2"}, "", {"m1", "m2"}},
      {"cmp", "long silent", {"m1", "m2", "--quiet"}, "", {"m1", "m2"}},
      {"cmp", "long silent prefix", {"--si", "m1", "m3"}, "", {"m1", "m3"}},
      {"cmp", "missing option value", {"m1", "m2", "--bytes"}, "", {"m1", "m2"}},
      {"cmp", "-- ends the options", {"m1", "--", "-x"}, "", {"m1"}},
  };
}

// comm merges two sorted inputs, so a row depends on how equal lines pair off. For comm_dups1 (a,
// b, b, c) and comm_dups2 (b, b, b), two b lines pair, the third b is found only in the second
// file, and a and c only in the first. Repeated lines are in order, so --check-order must accept
// these files.
std::vector<ProgramCase> commCases() {
  // With -z a newline is ordinary data: comm_nul1 holds the lines "a", "b\nx" and "d", and
  // comm_nul2 holds "b\nx", "c" and "d". The last "d" of comm_nul2 has no NUL after it, yet it
  // must still pair with the terminated one. The late_disorder row passes one file as both
  // operands, so its lines all pair; without --check-order, comm would not complain about disorder
  // there. Repeating the same output delimiter is accepted, while two different ones conflict.
  return {
      {"comm", "output delimiter", {"--output-delimiter=::", "sorted1", "sorted2"}, "", {"sorted1", "sorted2"}},
      {"comm", "empty output delimiter", {"--output-delimiter=", "sorted1", "sorted2"}, "", {"sorted1", "sorted2"}},
      {"comm",
       "output delimiter twice",
       {"--output-delimiter=a", "--output-delimiter=a", "sorted1", "sorted2"},
       "",
       {"sorted1", "sorted2"}},
      {"comm",
       "two output delimiters",
       {"--output-delimiter=a", "--output-delimiter=b", "sorted1", "sorted2"},
       "",
       {"sorted1", "sorted2"}},
      {"comm", "total", {"--total", "sorted1", "sorted2"}, "", {"sorted1", "sorted2"}},
      {"comm", "total of hidden columns", {"-12", "--total", "sorted1", "sorted2"}, "", {"sorted1", "sorted2"}},
      {"comm",
       "total with a delimiter",
       {"--total", "--output-delimiter=,", "-3", "sorted1", "sorted2"},
       "",
       {"sorted1", "sorted2"}},
      {"comm",
       "total with an empty delimiter",
       {"--output-delimiter=", "--total", "sorted1", "sorted2"},
       "",
       {"sorted1", "sorted2"}},
      {"comm", "total of unsorted input", {"--total", "unsorted", "sorted1"}, "", {"unsorted", "sorted1"}},
      {"comm", "NUL lines", {"-z", "comm_nul1", "comm_nul2"}, "", {"comm_nul1", "comm_nul2"}},
      {"comm",
       "NUL lines, total",
       {"--zero-terminated", "--total", "comm_nul1", "comm_nul2"},
       "",
       {"comm_nul1", "comm_nul2"}},
      {"comm",
       "NUL lines out of order",
       {"-z", "comm_nul_disorder", "comm_nul2"},
       "",
       {"comm_nul_disorder", "comm_nul2"}},
      {"comm", "check order", {"--check-order", "unsorted", "sorted1"}, "", {"unsorted", "sorted1"}},
      {"comm", "check order of the second file", {"--check-order", "sorted1", "unsorted"}, "", {"unsorted", "sorted1"}},
      {"comm",
       "check order of paired lines",
       {"--check-order", "late_disorder", "late_disorder"},
       "",
       {"late_disorder"}},
      {"comm",
       "check order with repeated lines",
       {"--check-order", "comm_dups1", "comm_dups2"},
       "",
       {"comm_dups1", "comm_dups2"}},
      {"comm", "no order check", {"--nocheck-order", "unsorted", "sorted1"}, "", {"unsorted", "sorted1"}},
      {"comm",
       "the last order option wins",
       {"--check-order", "--nocheck-order", "unsorted", "sorted1"},
       "",
       {"unsorted", "sorted1"}},
      {"comm", "options after operands", {"sorted1", "sorted2", "-3", "--total"}, "", {"sorted1", "sorted2"}},
      {"comm", "long option prefix", {"--to", "sorted1", "sorted2"}, "", {"sorted1", "sorted2"}},
      {"comm", "missing option value", {"sorted1", "sorted2", "--output-delimiter"}, "", {"sorted1", "sorted2"}},
  };
}

// Many orderings appear plain, with -s and with -u because the three treat ties differently. In
// sort_versions, file9 comes before file09 and the two compare equal as versions. Plain -V then
// compares whole lines byte by byte and puts file09 first, -Vs keeps the input order with file9
// first, and -Vu keeps one line of the pair. An ordering that broke such ties by itself could pass
// the plain row and fail the other two.
std::vector<ProgramCase> sortOptionCases() {
  // Traditional keys count from 0 and the end names the first position left out, so +1 -2 means
  // -k2,2 and +0.1 -0.2 means -k1.2,1.2. With +1 -1 the key stops before it begins and is empty;
  // under -u all lines are then equal and one remains. The rows with -o sort_merge1 and
  // --output=cases write to a file that is also an input, so the input must be read before the
  // output is truncated. --s is ambiguous because both --sort and --stable begin with it.
  return {
      // Conflicting options are refused with status 2.
      {"sort", "two output files", {"-o", "x", "-o", "y", "columns"}, "", {"columns"}},
      {"sort", "the same output file twice", {"-o", "x", "-o", "x", "columns"}, "", {"columns"}},
      {"sort", "check with an output file", {"-c", "-o", "x", "columns"}, "", {"columns"}},
      {"sort", "quiet check with an output file", {"-C", "-o", "x", "columns"}, "", {"columns"}},
      {"sort", "both checks", {"-c", "-C", "sorted1"}, "", {"sorted1"}},
      {"sort", "two orderings", {"-n", "-g", "columns"}, "", {"columns"}},
      {"sort", "dictionary and numeric in a key", {"-k1,1dn", "columns"}, "", {"columns"}},
      {"sort", "printable and month", {"-iM", "columns"}, "", {"columns"}},
      {"sort", "two separators", {"-t:", "-t,", "colon_fields"}, "", {"colon_fields"}},
      {"sort", "a separator twice", {"-t:", "-t:", "-k2,2", "colon_fields"}, "", {"colon_fields"}},

      // The traditional keys, counted from 0, anywhere before "--".
      {"sort", "traditional key", {"+1", "-2", "columns"}, "", {"columns"}},
      {"sort", "traditional key after the file", {"columns", "+1", "-2"}, "", {"columns"}},
      {"sort", "traditional key to the end", {"+1", "columns"}, "", {"columns"}},
      {"sort", "traditional key characters", {"+0.1", "-0.2", "blanks"}, "", {"blanks"}},
      {"sort", "traditional key with options", {"+1n", "-2", "+0r", "columns"}, "", {"columns"}},
      {"sort", "traditional key ending inside a field", {"+1", "-2.1", "-s", "columns"}, "", {"columns"}},
      {"sort", "traditional and -k keys in order", {"+2", "-3", "-k1,1r", "columns"}, "", {"columns"}},
      {"sort", "traditional empty key", {"-u", "+1", "-1", "columns"}, "", {"columns"}},
      {"sort", "traditional end 0 is the line end", {"-u", "+0", "-0", "columns"}, "", {"columns"}},
      {"sort", "not a traditional key", {"+1x", "columns"}, "", {"columns"}},
      {"sort", "a traditional key after -- is a file", {"--", "+1", "columns"}, "", {"columns"}},
      {"sort", "an end without a start", {"-2", "columns"}, "", {"columns"}},

      // The orderings, for whole lines and for keys.
      {"sort", "human numbers", {"-h", "sort_human"}, "", {"sort_human"}},
      {"sort", "human numbers, stable", {"-hs", "sort_human"}, "", {"sort_human"}},
      {"sort", "human numbers, reverse unique", {"-hru", "sort_human"}, "", {"sort_human"}},
      {"sort", "human numbers, folded first", {"-fsh", "sort_exponents"}, "", {"sort_exponents"}},
      {"sort", "general numbers", {"-g", "sort_general"}, "", {"sort_general"}},
      {"sort", "general numbers, stable", {"-gs", "sort_general"}, "", {"sort_general"}},
      {"sort", "general numbers, unique", {"-gu", "sort_general"}, "", {"sort_general"}},
      {"sort", "months", {"-M", "sort_months"}, "", {"sort_months"}},
      {"sort", "months, stable", {"-Ms", "sort_months"}, "", {"sort_months"}},
      {"sort", "months, reverse", {"-Mr", "sort_months"}, "", {"sort_months"}},
      {"sort", "versions", {"-V", "sort_versions"}, "", {"sort_versions"}},
      {"sort", "versions, stable", {"-Vs", "sort_versions"}, "", {"sort_versions"}},
      {"sort", "versions, unique", {"-Vu", "sort_versions"}, "", {"sort_versions"}},
      {"sort", "versions, folded", {"-fV", "sort_versions"}, "", {"sort_versions"}},
      {"sort", "dictionary order", {"-d", "sort_punct"}, "", {"sort_punct"}},
      {"sort", "dictionary order, folded and unique", {"-dfu", "sort_punct"}, "", {"sort_punct"}},
      {"sort", "printable only", {"-i", "sort_punct"}, "", {"sort_punct"}},
      {"sort", "dictionary wins over printable", {"-id", "blanks"}, "", {"blanks"}},
      {"sort", "version key", {"-t", ".", "-k2V", "sort_versions"}, "", {"sort_versions"}},
      {"sort", "human key", {"-k2,2h", "-k1,1", "sort_sizes"}, "", {"sort_sizes"}},
      {"sort", "month key with blanks", {"-k2,2M", "-k1,1r", "sort_dates"}, "", {"sort_dates"}},
      {"sort", "general key", {"-t:", "-k2g", "sort_floats"}, "", {"sort_floats"}},
      {"sort", "by word", {"--sort=month", "sort_months"}, "", {"sort_months"}},
      {"sort", "by an unknown word", {"--sort=frobnicate", "sort_months"}, "", {"sort_months"}},

      // Keys with -s and -u: only the keys decide.
      {"sort", "stable by key", {"-s", "-k3,3", "columns"}, "", {"columns"}},
      {"sort", "unique by key", {"-u", "-k3,3", "columns"}, "", {"columns"}},
      {"sort", "stable unique by key", {"-su", "-k2,2n", "columns"}, "", {"columns"}},
      {"sort", "unique by numeric key, reverse", {"-k2,2nr", "-u", "columns"}, "", {"columns"}},

      // Merging, checking, NUL lines and the accepted buffer sizes.
      {"sort", "merge", {"-m", "sort_merge1", "sort_merge2"}, "", {"sort_merge1", "sort_merge2"}},
      {"sort", "merge of unsorted input", {"-m", "unsorted", "sorted1"}, "", {"unsorted", "sorted1"}},
      {"sort",
       "merge, unique",
       {"-mu", "sort_merge1", "sort_merge2", "sorted1"},
       "",
       {"sort_merge1", "sort_merge2", "sorted1"}},
      {"sort",
       "merge by key, reverse",
       {"--merge", "-k1,1r", "sort_merge_desc", "sort_merge_desc"},
       "",
       {"sort_merge_desc"}},
      {"sort",
       "merge into an input",
       {"-m", "sort_merge1", "sort_merge2", "-o", "sort_merge1"},
       "",
       {"sort_merge1", "sort_merge2"}},
      {"sort", "quiet check of sorted input", {"-C", "sorted1"}, "", {"sorted1"}},
      {"sort", "quiet check of unsorted input", {"-C", "unsorted"}, "", {"unsorted"}},
      {"sort", "quiet check for repeats", {"-Cu", "dup"}, "", {"dup"}},
      {"sort", "check, quiet by name", {"--check=quiet", "unsorted"}, "", {"unsorted"}},
      {"sort", "check, silent by name", {"--check=silent", "unsorted"}, "", {"unsorted"}},
      {"sort", "check, diagnosing", {"--check=diagnose-first", "unsorted"}, "", {"unsorted"}},
      {"sort", "check with an unknown word", {"--check=frobnicate", "unsorted"}, "", {"unsorted"}},
      {"sort", "check of NUL lines", {"-cz", "sort_nul"}, "", {"sort_nul"}},
      {"sort", "NUL lines", {"-z", "sort_nul"}, "", {"sort_nul"}},
      {"sort", "NUL lines by key", {"--zero-terminated", "-t", ":", "-k2,2", "sort_nul"}, "", {"sort_nul"}},
      {"sort", "NUL separator", {"-t", "\\0", "-k2,2", "sort_nul_fields"}, "", {"sort_nul_fields"}},
      {"sort", "buffer size", {"-S", "10M", "columns"}, "", {"columns"}},
      {"sort", "buffer size in percent", {"--buffer-size=50%", "columns"}, "", {"columns"}},
      {"sort", "buffer size with a bad suffix", {"-S", "10x", "columns"}, "", {"columns"}},
      {"sort", "buffer size without digits", {"-S", "x", "columns"}, "", {"columns"}},
      {"sort", "temporary directory", {"-T", "/tmp", "columns"}, "", {"columns"}},

      // Options after operands and long forms.
      {"sort", "output after the operand", {"columns", "-o", "out", "-r"}, "", {"columns"}},
      {"sort", "key after the operand", {"columns", "-k2", "-n"}, "", {"columns"}},
      {"sort", "long options", {"--numeric-sort", "--reverse", "--unique", "numbers"}, "", {"numbers"}},
      {"sort",
       "long key options",
       {"--field-separator=:", "--key=2,2n", "--stable", "colon_fields"},
       "",
       {"colon_fields"}},
      {"sort", "long option prefixes", {"--ignore-c", "--rev", "cases"}, "", {"cases"}},
      {"sort",
       "long ordering options",
       {"--ignore-leading-blanks", "--dictionary-order", "--ignore-nonprinting", "blanks"},
       "",
       {"blanks"}},
      {"sort",
       "long option of another ordering",
       {"--general-numeric-sort", "--human-numeric-sort", "numbers"},
       "",
       {"numbers"}},
      {"sort", "long output", {"--output=cases", "cases"}, "", {"cases"}},
      {"sort", "ambiguous long option", {"--s", "cases"}, "", {"cases"}},
      {"sort", "-- ends the options", {"cases", "--", "-r"}, "", {"cases"}},
  };
}

// The utilities here differ in where they accept options, and the rows pin that down. For
// basename, a/b.c -a makes -a the suffix, and -a a/b.c -s .c has three names, giving b.c, -s and
// .c. With a/b.c .c -z there is one operand too many, as -z comes too late to be an option.
// dirname, by contrast, takes a trailing -z as its option for NUL-ended output.
std::vector<ProgramCase> factorAndNameCases() {
  // --suffix=.c implies --multiple, so a/b.c x.c gives b and x instead of treating x.c as a
  // suffix. After "--", dirname handles -z/x as a path and prints -z. For factor, 6 -- 8 factors
  // both numbers, while -3 after "--" is an operand and fails as a number, not as an option.
  return {
      {"factor", "-- ends the options", {"6", "--", "8"}, "", {}},
      {"factor", "negative number after --", {"--", "-3"}, "", {}},
      {"factor", "option after operands", {"12", "-x"}, "", {}},

      // basename takes its options before the first NAME only.
      {"basename", "option-like suffix", {"a/b.c", "-a"}, "", {}},
      {"basename", "option-like names after -a", {"-a", "a/b.c", "-s", ".c"}, "", {}},
      {"basename", "option after the name and suffix", {"a/b.c", ".c", "-z"}, "", {}},
      {"basename", "long suffix", {"--suffix=.c", "a/b.c", "x.c"}, "", {}},
      {"basename", "long suffix with a separate value", {"--suffix", ".c", "a/b.c"}, "", {}},
      {"basename", "long options", {"--multiple", "--zero", "a/b", "c/d/"}, "", {}},
      {"basename", "long option prefix", {"--mu", "a/b", "c/d"}, "", {}},
      {"basename", "missing option value", {"--suffix"}, "", {}},

      // dirname takes options anywhere.
      {"dirname", "option after the names", {"a/b", "c/d", "-z"}, "", {}},
      {"dirname", "long option", {"--zero", "a/b", "c"}, "", {}},
      {"dirname", "long option prefix", {"--z", "a/b"}, "", {}},
      {"dirname", "-- ends the options", {"a/b", "--", "-z/x"}, "", {}},

      {"yes", "-- among the words", {"a", "--", "-b"}, "", {}},
      {"yes", "option after a word", {"a", "-x"}, "", {}},
      {"yes", "unknown long option", {"--frobnicate"}, "", {}},
  };
}

}  // namespace

// Maps each input file's name to its exact bytes; the rows above refer to these files by name in
// their arguments and last braces. Many rows hinge on a single byte, such as a final newline that
// is absent or a stray blank, so a change here can alter what several rows test. Names must be
// unique, since a map keeps only one entry for a repeated key.
std::map<std::string, std::string> extendedInputFiles() {
  // Contents with NUL bytes need the s suffix: without it the string would be built from a char
  // pointer and end at the first NUL. Where a literal is split, the next character would otherwise
  // join the escape: "\x01" followed by c would be read as one longer hexadecimal number, and "\0"
  // followed by 3 as the octal escape "\03". The suffix on the last piece applies to the whole
  // joined literal. In sort_general, 1e-5000 and -1e5000 lie outside the range even of an 80-bit
  // long double.
  return {
      {"cmp_three_lines", "ab\nc\nx"},
      {"cmp_two_lines", "ab\nc\n"},
      {"cmp_partial", "ab\nc"},
      {"cmp_abc", "abc"},
      {"cmp_ab", "ab"},
      {"cmp_newline_x", "\nx"},
      {"cmp_newline", "\n"},
      {"comm_nul1", "a\0b\nx\0d\0"s},
      {"comm_nul2", "b\nx\0c\0d"s},
      {"comm_nul_disorder", "a\0c\0b\0"s},
      {"comm_dups1", "a\nb\nb\nc\n"},
      {"comm_dups2", "b\nb\nb\n"},
      {"sort_human", "1K\n2\n1M\n-1K\n0\n-2\n1k\n1G\n1.5K\n 3M\nx\n0K\n-0\n1KB\n1 K\n-1M\n999\n"},
      // One NaN only: the order among NaNs is the machine's.
      {"sort_general", "x\n1\n-inf\ninf\n-5\n\n0x10\n1e2\n 3\nabc\n+4\n.5\n-0\n0\nnan\n1e-5000\n-1e5000\n2.5e\n"},
      {"sort_exponents", "1e2\n2\n1E2\n3k\n-1e1\n"},
      {"sort_months", "feb\n JAN\nxyz\nDec\njanuary\n\n  mar x\nMAY\nfebruary\nja\n\tapr\nsep\nSEPT\noct\n"},
      {"sort_versions",
       "a.b\n.\n..\n.a\n\na\nfoo-1.10\nfoo-1.9\nfoo-1.9.tar.gz\nfoo-1.10.tar.gz\nfoo~\nfoo\n1.0~rc1\n1.0\n1.0a\n"
       "1.0.1\nfile10\nfile9\nfile09\n.hidden\nx.tar\nx.1.tar\n007\n7\nabc-1.2.3~\nabc-1.2.3.\n2.a\n2.~\n2.\n"
       "..~\n.0\n...\n.~\n.b1\nFoo-1.9\n"},
      {"sort_punct",
       "b-c\na.b\n a\n\tz\na\x01"
       "c\nab\nA-b\n_x\n\x7f"
       "b\na c\nac\n"},
      {"sort_sizes", "x 10K\ny 2M\nz 512\nw 1G\nv 1.5K\nu -3K\n"},
      {"sort_dates", "1 jan\n2  Feb\n3 dec\n4 xyz\n5 Jan\n6\n"},
      {"sort_floats", "a:1e3\nb:-2.5\nc:0x1p4\nd:x\ne:+7\nf:inf\n"},
      {"sort_merge1", "a\nc\ne\ne\n"},
      {"sort_merge2", "b\nc\nd\nf\n"},
      {"sort_merge_desc", "z 1\ny 2\nx 3\n"},
      {"sort_nul", "b:2\0a:3\nx\0c:1\0a:3\nx\0"s},
      {"sort_nul_fields",
       "x\0"
       "3\ny\0"
       "1\nz\0"
       "2\n"s},
  };
}

// Gathers the groups into one list by calling each builder in turn. The builders are local to this
// source file, so this function is how their rows get out, and a new builder has to be added to
// the loop below to take effect.
std::vector<ProgramCase> extendedProgramCases() {
  std::vector<ProgramCase> cases;
  // The braced list works with auto because the six functions have the same signature and decay to
  // one pointer type; a builder that took a parameter or returned another type would not compile
  // here. Rows keep the order of this list, and within a group the order in which they are
  // written.
  for (auto group : {seqCases, cksumBase64Cases, cmpCases, commCases, sortOptionCases, factorAndNameCases}) {
    // The result needs a name because each call builds a new vector. Writing group().begin() and
    // group().end() in the insert would pair iterators of two different temporaries, which is
    // undefined behaviour.
    std::vector<ProgramCase> part = group();
    cases.insert(cases.end(), part.begin(), part.end());
  }
  return cases;
}

}  // namespace kit_testing

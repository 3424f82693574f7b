// The rows of nl, each run against the system's nl.
#include "program_cases.h"

namespace kit_testing {

// Prepares three files with section delimiter lines and numbers them, along with plain text, under
// the options for style, format, width, start and step. The section rows need a file and a -d
// value that fit together, since a line is a delimiter only if it matches the delimiter in force.
// Other rows cover blank lines joined into one count and regular expressions as styles.
ProgramTable nlTable() {
  ProgramTable table;
  // In the literals "\\:" is the two characters of the default delimiter; three of them open a
  // header, two a body and one a footer. sections has two headers, so numbering restarts unless -p
  // is given, and its last line has an extra "x" and is plain text. nl_delimiters mixes several
  // delimiters so that one file serves several -d values: under "@@@" the line of six is a body,
  // but the line of four is text.
  table.files = {
      {"nl_delimiters", "a\n\\:\\:\\:\nh\n\\:\\:\nb\n\\:\nf\n@@@\n@@@@@@\nx\n@@@@\n@\n@:\n"},
      {"sections", "a\n\\:\\:\\:\nh1\n\\:\\:\nb1\nb2\n\\:\nf1\n\\:\\:\\:\nh2\n\\:\\:\nb3\n\\:\\:\nb4\n\\:x\n"},
      {"at_sections", "@@@@\nx\n@@\ny\n@@@@@@\n\n"},
  };
  // A single character given to -d replaces only the first of the two. After "-d ab -d c" the
  // delimiter is "cb", so the lines "ab" and "c:" are ordinary text. A style of 'p' takes the rest
  // of the word as a basic regular expression, and "pz\\|^$" reaches nl as "z\|^$", which also
  // matches empty lines. "-v 5 -i 3" with rz counts 000005, 000008 and on. "-12" in a width of 2
  // is a number wider than its field.
  table.cases = {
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

      // The delimiter may be empty (no sections) or longer than two
      // characters (sections are lines of it three times, twice or once).
      {"nl", "no section delimiter", {"-d", "", "-ha", "-fa", "nl_delimiters"}, "", {"nl_delimiters"}},
      {"nl", "three-character delimiter", {"-d", "@@@", "-ha", "-fa", "nl_delimiters"}, "", {"nl_delimiters"}},
      {"nl", "one character keeps the second", {"-d", "@", "-ha", "nl_delimiters"}, "", {"nl_delimiters"}},
      {"nl", "a later one character keeps the earlier second", {"-d", "ab", "-d", "c", "-ha"}, "x\nab\ncb\nc:\n", {}},
      {"nl", "negative numbers in each format", {"-v", "-12", "-n", "ln", "-w", "2", "text"}, "", {"text"}},
      {"nl", "lines longer than a read", {"-ba", "wide"}, "", {"wide"}},
  };
  return table;
}

}  // namespace kit_testing

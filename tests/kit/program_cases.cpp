// The files several programs' rows share, and the tables put together.
#include "program_cases.h"

#include <stdexcept>

namespace kit_testing {
namespace {

using namespace std::string_literals;

// Lines 1 to 40000: more than several reads of a program, so that what a
// program keeps of its input moves on while it reads.
std::string manyLines() {
  std::string text;
  // Comes to 228894 bytes: 188894 digits and 40000 newlines.
  for (int i = 1; i <= 40000; ++i) text += std::to_string(i) + "\n";
  return text;
}

InputFiles sharedInputFiles() {
  // The s suffix keeps the contents after an embedded NUL, where a plain literal would be cut at
  // the first one. In ctrl the literal is split after \x80 and \x01 because a hex escape takes in
  // the hex digits that follow it: \x80b would be read as one escape.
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
      {"lines12", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"},
      {"tabs", "a\tb\tc\n\tx\n  \tx\ty\n\t \t z\t\nab\b\tc\na\x80\tb\na\rb\tc\n\b\b\tx\n"},
      {"dup", "a\na\nb\nB\nb\nc\nc\nc"},
      {"sorted1", "a\nb\nd\ne\n"},
      {"unsorted", "b\na\n"},
      {"columns", "x 3 b\ny 1 a\nz 2 a\nw  1 c\n"},
      {"colon_fields", "x:3:b\ny:1:a\nz::a\nw:10\n:5:q\n"},
      {"words", "the quick brown fox jumps over the lazy dog\n"},
      {"col2", "a\nb"},
      {"factor_input", "6 8\n  9\t10 x 12\n 18446744073709551615"},
      {"many_lines", manyLines()},
      // Lines longer than one 128 KiB read of a program, one crossing the
      // end of the first read, with a field delimiter and blanks on both
      // sides of it.
      {"wide", std::string(131000, 'w') + "\t" + std::string(200, 'v') + " x\t" + std::string(300000, 'u') +
                   "\nshort\tline\n" + std::string(140000, 't') + "\n"},
      {"nul_records", "a\0b\nc\0\0d"s},
      {"-n", "a file named -n\n"},
  };
}

const std::vector<std::string> kCommonFiles = {"empty", "nonl", "long", "high"};

// Calls the table functions in the order listed, which becomes the order of programCases(). A new
// table has to be added to this list as well as declared in the header, or neither its rows nor
// its files are picked up.
std::vector<ProgramTable> makeTables() {
  std::vector<ProgramTable> tables;
  for (auto table : {catTable,    tacTable, revTable,  headTable, tailTable,   wcTable,       nlTable,      teeTable,
                     uniqTable,   cutTable, trTable,   foldTable, expandTable, pasteTable,    seqTable,     cksumTable,
                     base64Table, cmpTable, commTable, sortTable, factorTable, basenameTable, dirnameTable, yesTable}) {
    tables.push_back(table());
  }
  return tables;
}

const std::vector<ProgramTable>& tables() {
  // Built on the first call and kept until the process exits, so inputFiles() and programCases()
  // draw on the same tables.
  static const std::vector<ProgramTable> all = makeTables();
  return all;
}

}  // namespace

std::string repeat(const std::string& text, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) result += text;
  return result;
}

// Appends to its own copy of the list. Duplicates stay: with({"empty"}) gives empty, empty, nonl,
// long, high.
std::vector<std::string> with(std::vector<std::string> extra) {
  extra.insert(extra.end(), kCommonFiles.begin(), kCommonFiles.end());
  return extra;
}

const InputFiles& inputFiles() {
  static const InputFiles files = [] {
    InputFiles all = sharedInputFiles();
    for (const ProgramTable& table : tables()) {
      for (const auto& [name, content] : table.files) {
        // emplace leaves an existing entry alone and returns false, so a name used by two tables,
        // or by a table and the shared files, throws instead of silently giving some rows the
        // wrong content.
        if (!all.emplace(name, content).second) throw std::logic_error("input file named twice: " + name);
      }
    }
    return all;
  }();
  return files;
}

const std::vector<ProgramCase>& programCases() {
  static const std::vector<ProgramCase> cases = [] {
    std::vector<ProgramCase> all;
    // Copies the rows, keeping each table's own order.
    for (const ProgramTable& table : tables()) all.insert(all.end(), table.cases.begin(), table.cases.end());
    return all;
  }();
  return cases;
}

}  // namespace kit_testing

#pragma once

#include <map>
#include <string>
#include <vector>

namespace kit_testing {

// One run of a kit program and of the system's utility of the same name.
struct ProgramCase {
  std::string program;
  std::string label;
  std::vector<std::string> args;
  std::string input;               // standard input
  std::vector<std::string> files;  // names from inputFiles() placed in the run directory
};

using InputFiles = std::map<std::string, std::string>;

// Every row of one program, in cases/<program>.cpp, with the files that
// only its rows name.
struct ProgramTable {
  InputFiles files;
  std::vector<ProgramCase> cases;
};

// Named file contents that the cases refer to: the shared ones and every
// table's own.
const InputFiles& inputFiles();

// Every case, program by program in the order of the catalogue.
const std::vector<ProgramCase>& programCases();

// A line longer than 64 KiB, so that no fixed-size line buffer passes.
inline const std::string kLongLine(70000, 'x');
// Standard input is a pipe that the test writes while the program writes
// its output into another: a long line just above 64 KiB still fits both.
inline const std::string kLongInput = std::string(65600, 's') + "\n";
// A short standard input.
inline const std::string kText = "alpha\nbeta\n\ngamma\n";

// `text` repeated `times` times.
std::string repeat(const std::string& text, std::size_t times);

// The files a case names, then the common ones (empty, nonl, long, high).
std::vector<std::string> with(std::vector<std::string> extra);

// The tables, one per program.
ProgramTable catTable();
ProgramTable tacTable();
ProgramTable revTable();
ProgramTable headTable();
ProgramTable tailTable();
ProgramTable wcTable();
ProgramTable nlTable();
ProgramTable teeTable();
ProgramTable uniqTable();
ProgramTable cutTable();
ProgramTable trTable();
ProgramTable foldTable();
ProgramTable expandTable();
ProgramTable pasteTable();
ProgramTable seqTable();
ProgramTable cksumTable();
ProgramTable base64Table();
ProgramTable cmpTable();
ProgramTable commTable();
ProgramTable sortTable();
ProgramTable factorTable();
ProgramTable basenameTable();
ProgramTable dirnameTable();
ProgramTable yesTable();

}  // namespace kit_testing

#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Name of the make program; without its first letter it is the fallback name.
// It is also the long name of the option that chooses another make program.
inline constexpr char kMakeProgramName[] = "gmake";

// The process-wide settings. Filled by option parsing and settings resolution,
// then only read. An empty text always means "not given".
struct Settings {
  std::string targetName;
  std::string inputPath;
  // The input file is the kit installed with kiln, found only by its place
  // beside the program: read-only to users, so products go to the start
  // directory by default.
  bool installedKit = false;
  std::string outputName;
  bool buildAll = false;
  // --config-c: one more line at the end of kiln.mk, written verbatim.
  std::string configLineC;
  // --config-a: the first item of KILN_EXTRAS in kiln.mk, verbatim.
  std::string configItemA;
  // --config-b: the second item of KILN_EXTRAS, written as -DTEXT.
  std::string configItemB;
  std::string outputDir;
  std::string configPath;
  std::FILE* logFile = nullptr;
  std::string logPath;
  std::string workRoot;
  bool workRootGiven = false;
  std::string makeName = kMakeProgramName;
  std::int32_t jobs = 0;
  // --parallel: with --all, how many targets are built at once; 0 means not
  // given, and settings resolution fills in the count to use (at least 1).
  std::int32_t parallel = 0;
  bool quiet = false;
  bool dryRun = false;
  bool verbose = false;
  bool keepWorkDir = false;
};

// The one settings record of the process.
Settings& settings();

// Reads a decimal number as strtol does in base 10 (leading blanks, a sign,
// digits up to the first other character); no digits give 0, and values
// outside the signed 32-bit range give the nearest limit. Never fails.
std::int32_t parseDecimal(const char* text);

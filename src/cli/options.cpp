/*
 * Turns the command line into the settings record and answers the requests that need no build.
 * parseOptions runs getopt_long over a table generated from kLongOptions, so an option's name,
 * arity and effect stay in one place. A recognised long option leads through its table index to
 * its name and then to its handler, which stores into settings() or ends the process. Ranges,
 * combinations and defaults are left to resolveSettings, which runs afterwards. The usage text is
 * separate data, to be kept in step by hand.
 */
#include "cli/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "build/pipeline.h"
#include "catalogue/catalogue.h"
#include "cli/settings.h"

#ifndef KILN_VERSION
// Used when the build defines no version. A definition has to be a string literal, since it
// initialises a char array.
#define KILN_VERSION "0"
#endif

namespace {

constexpr char kVersionText[] = KILN_VERSION;
constexpr char kVersionFormat[] = "kiln %s\n";
constexpr char kUnhandledOptionMessage[] = "kiln: internal error: an option without a handler\n";
// The values of the usage text's three placeholders: the program name in the
// two synopsis lines, the number of catalogue targets in the first, and the
// environment variable that supplies the default job count.
constexpr const char* kUsageValue1 = "kiln";
constexpr int kUsageValue2 = static_cast<int>(kTargetCount);
constexpr const char* kUsageValue3 = kJobsEnvVar;

// No letter is followed by a colon, so none of the short options takes a value.
constexpr char kShortOptions[] = "hqv";

enum class Value { none, required };

// The long options in the order in which a recognised name is dispatched.
struct LongOption {
  const char* name;
  Value value;
  // Receives optarg, which is null for an option with Value::none.
  void (*apply)(const char* value);
};

[[noreturn]] void listTargets() {
  printTargetList();
  std::exit(0);
}

[[noreturn]] void printVersion() {
  std::printf(kVersionFormat, kVersionText);
  std::exit(0);
}

// Prints nothing: the answer is the exit status alone.
[[noreturn]] void checkTarget(const char* name) { std::exit(findTarget(name) != nullptr ? 0 : 1); }

// Handlers run during the scan, in command-line order: a repeated option overwrites the earlier
// value, and --version ends the process before later words are looked at. A handler that stores
// its argument as text needs Value::required, because a std::string cannot be made from a null
// pointer.
constexpr LongOption kLongOptions[] = {
    {"target", Value::required, [](const char* v) { settings().targetName = v; }},
    {"input", Value::required, [](const char* v) { settings().inputPath = v; }},
    {"output-name", Value::required, [](const char* v) { settings().outputName = v; }},
    {"all", Value::none, [](const char*) { settings().buildAll = true; }},
    {"config-c", Value::required, [](const char* v) { settings().configLineC = v; }},
    {"config-a", Value::required, [](const char* v) { settings().configItemA = v; }},
    {"config-b", Value::required, [](const char* v) { settings().configItemB = v; }},
    {"output-dir", Value::required, [](const char* v) { settings().outputDir = v; }},
    {"config-path", Value::required, [](const char* v) { settings().configPath = v; }},
    {"list-targets", Value::none, [](const char*) { listTargets(); }},
    {"log", Value::required, [](const char* v) { settings().logPath = v; }},
    {"work-root", Value::required,
     [](const char* v) {
       // The flag keeps the user's choice apart from the default: resolveSettings fills in an
       // empty work root later, after which the text alone no longer tells.
       settings().workRoot = v;
       settings().workRootGiven = true;
     }},
    {"keep-work-dir", Value::none, [](const char*) { settings().keepWorkDir = true; }},
    {kMakeProgramName, Value::required, [](const char* v) { settings().makeName = v; }},
    {"jobs", Value::required, [](const char* v) { settings().jobs = parseDecimal(v); }},
    {"version", Value::none, [](const char*) { printVersion(); }},
    {"check-target", Value::required, [](const char* v) { checkTarget(v); }},
    {"dry-run", Value::none, [](const char*) { settings().dryRun = true; }},
    {"parallel", Value::required, [](const char* v) { settings().parallel = parseDecimal(v); }},
};
constexpr std::size_t kLongOptionCount = sizeof kLongOptions / sizeof kLongOptions[0];

// The scanner's table. Every entry stores no flag and reports its own code,
// kLongOptionBase + index: with one shared code the scanner would take an
// ambiguous prefix for the first name it matches instead of refusing it.
constexpr int kLongOptionBase = 256;
// The one entry beyond the options stays all zero, which is how getopt_long finds the end of the
// table. Codes start above every character value, so they cannot collide with a short option or
// '?': --jobs, at index 14, reports 270.
struct ScannerTable {
  option entries[kLongOptionCount + 1];
  ScannerTable() : entries{} {
    for (std::size_t i = 0; i < kLongOptionCount; ++i) {
      const int hasArg = kLongOptions[i].value == Value::required ? required_argument : no_argument;
      entries[i] = option{kLongOptions[i].name, hasArg, nullptr, kLongOptionBase + static_cast<int>(i)};
    }
  }
};

void applyLongOption(const char* name, const char* value) {
  for (const LongOption& candidate : kLongOptions) {
    if (std::strcmp(candidate.name, name) == 0) {
      candidate.apply(value);
      return;
    }
  }
  // Reached only if a scanner entry has no namesake in kLongOptions, which cannot happen while the
  // scanner's table is built from it.
  std::fputs(kUnhandledOptionMessage, stdout);
  std::exit(1);
}

// The usage text: the 27 blocks of kiln 1.1 and the line of --parallel,
// three of them with placeholders.
constexpr char kUsageTitle[] = "Usage:\n";
constexpr char kUsageSingle[] = "  %s [options] --target NAME   build one of the %d catalogue targets\n";
constexpr char kUsageAll[] = "  %s [options] --all           build every target, in catalogue order\n";
constexpr const char* kUsageOptionBlocks[] = {
    "\nOptions:\n",
    "  --target NAME         the catalogue target to build\n",
    "  --all                 build every catalogue target, each under its own name\n",
    "  --input FILE          the kit's Kilnfile (default: searched, see README)\n",
    "  --output-name NAME    deliver the product as NAME, which needs an extension\n",
    "  --output-dir DIR      deliver into DIR (default: the kit's directory)\n",
    "  --config-a TEXT       first extra item of kiln.mk (the kit: compiler flags)\n",
    "  --config-b TEXT       second extra item, written as -DTEXT (a definition)\n",
    "  --config-c LINE       one more line at the end of kiln.mk\n",
    "  --config-path FILE    a makefile for the kit to include\n",
    "  --work-root DIR       work in DIR/NAME, reused between runs\n",
    "  --keep-work-dir       keep the work directory after delivery\n",
    "  --gmake PROGRAM       the make program (default: gmake, else make)\n",
    "  --jobs N              run make with N jobs\n",
    "  --parallel N          with --all, build N targets at once (else $KILN_PARALLEL, else 1)\n",
    "  -q                    quiet: make does not echo its commands\n",
    "  -v                    verbose: show every step\n",
    "  --dry-run             show every step and the command, build nothing\n",
    "  --log FILE            write every step and a fatal error to FILE\n",
    "  -h                    show this text and the targets, exit 1\n",
    "  --list-targets        print the target names and exit\n",
    "  --check-target NAME   exit 0 when NAME is a target, else 1\n",
    "  --version             print the version and exit\n",
};
constexpr char kUsageJobs[] = "\nThe job count comes from --jobs, else $%s, else 1.\n";
constexpr char kUsageTargets[] = "\nTargets:\n";
// The 23 blocks above plus the title, two synopsis lines, job line and target heading make 28.
// Adding or removing a block stops the build until this number is changed too.
static_assert(sizeof kUsageOptionBlocks / sizeof kUsageOptionBlocks[0] + 5 == 28);

}  // namespace

// Serves both -h and option errors, hence status 1 for either. The text goes to standard output,
// while getopt_long describes an error on standard error.
void printUsage() {
  std::fputs(kUsageTitle, stdout);
  std::printf(kUsageSingle, kUsageValue1, kUsageValue2);
  std::printf(kUsageAll, kUsageValue1);
  for (const char* block : kUsageOptionBlocks) std::fputs(block, stdout);
  std::printf(kUsageJobs, kUsageValue3);
  std::fputs(kUsageTargets, stdout);
  printTargetList();
  std::exit(1);
}

void parseOptions(int argc, char** argv) {
  static const ScannerTable table;
  if (argc < 1) return;  // no words at all, not even the program's name
  optind = 0;            // a fresh scan, also when called again (tests)
  for (;;) {
    int index = -1;
    const int code = getopt_long(argc, argv, kShortOptions, table.entries, &index);
    switch (code) {
      case -1:
        return;
      case 'q':
        settings().quiet = true;
        break;
      case 'v':
        settings().verbose = true;
        break;
      default:
        if (code < kLongOptionBase) printUsage();  // 'h', or an error the scanner has described
        // The scanner accepts unambiguous abbreviations, so the full name is taken from the table,
        // not from the command line: --j 4 arrives here as "jobs" with the value "4". The index is
        // set only for long options, which the test above ensures.
        applyLongOption(table.entries[index].name, optarg);
        break;
    }
  }
}

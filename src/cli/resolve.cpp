#include "cli/resolve.h"

#include <cstdlib>

#include "build/pipeline.h"
#include "catalogue/catalogue.h"
#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/paths.h"
#include "fs/workdir.h"
#include "tools/toollookup.h"

namespace {

// The installed kit's directory relative to the directory of the program,
// fixed when kiln is configured (bindir to datadir, then kiln/kit).
constexpr char kInstalledKitDir[] = KILN_INSTALLED_KIT_DIR;

constexpr char kInputFoundNotice[] = "kiln: using %s\n";
constexpr char kNoInputMessage[] = "kiln: no Kilnfile found; name one with --input or set KILN_KIT_PATH\n";
constexpr char kNoTargetMessage[] = "kiln: no target given; use --target NAME or --all\n";
constexpr char kAllConflictMessage[] = "kiln: --all cannot be combined with --config-c or --config-a\n";
constexpr char kAllOutputNameMessage[] = "kiln: --all cannot be combined with --output-name\n";
constexpr char kNoExtensionMessage[] = "kiln: the output name needs an extension, as in NAME.EXT\n";
constexpr char kInputNotFileMessage[] = "kiln: --input %s is %s, not the kit's Kilnfile\n";
constexpr char kParallelOptionName[] = "--parallel";
constexpr char kBadParallelMessage[] = "kiln: the parallel count from %s must be at least 1\n";

// A directory named Kilnfile is passed over as an unreadable file is: only
// the directory of the file found is used, so a directory would shift the
// kit one level down.
bool takeInputCandidate(const std::string& candidate) {
  if (!regularFileExists(candidate)) return false;
  notice(kInputFoundNotice, candidate.c_str());
  settings().inputPath = candidate;
  return true;
}

// The kit installed beside the program, found from the program's own file
// rather than the name it was started by, which may be a bare name from
// PATH; so an installed tree also works after it has been moved.
bool takeInstalledKit() {
  const std::string program = programPath();
  if (program.empty()) return false;
  const std::string kitDir = joinPath(directoryPart(program), kInstalledKitDir);
  if (!takeInputCandidate(joinPath(kitDir, kInputFileName))) return false;
  settings().installedKit = true;
  return true;
}

void searchInputFile(int argc, char** argv) {
  const char* list = std::getenv(kInputSearchEnvVar);
  if (list == nullptr) list = std::getenv(kInputSearchEnvVarFallback);
  if (list != nullptr) {
    for (const std::string& entry : splitList(list, kInputSearchSeparators)) {
      if (takeInputCandidate(joinPath(entry, kInputFileName))) return;
    }
  }
  // Without an invocation path there is no program directory to look in.
  // Linux hands a program started with an empty argv a single "" instead.
  const bool hasProgramPath = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0';
  if (hasProgramPath && takeInputCandidate(joinPath(absoluteDirectoryPart(argv[0]), kInputFileName))) return;
  if (takeInstalledKit()) return;
  fatalUnlogged(kNoInputMessage);
}

// A given input that is there must be a file: its directory holds the kit.
// One that is missing is taken as it is; only its directory is used.
void checkGivenInput(const std::string& inputPath) {
  if (const char* kind = nonRegularKind(inputPath)) fatalUnlogged(kInputNotFileMessage, inputPath.c_str(), kind);
}

void checkTargetChoice() {
  const Settings& s = settings();
  if (s.buildAll) return;
  if (s.targetName.empty()) fatalUnlogged(kNoTargetMessage);
  requireCatalogueTarget(s.targetName);
}

void checkAllCombinations() {
  const Settings& s = settings();
  if (!s.buildAll) return;
  if (!s.configLineC.empty() || !s.configItemA.empty()) fatalUnlogged(kAllConflictMessage);
  if (!s.outputName.empty()) fatalUnlogged(kAllOutputNameMessage);
}

void checkOutputName() {
  const Settings& s = settings();
  if (s.buildAll || s.outputName.empty()) return;
  if (fileExtension(s.outputName).empty()) fatalUnlogged(kNoExtensionMessage);
}

// A count make cannot run is refused here, before anything is made, and so
// in a dry run as well.
void checkJobCount() { resolveJobCount(); }

// --parallel when given, else $KILN_PARALLEL read as strtol does, else 1.
// A count below 1 builds nothing and is refused; one above the number of
// targets only means that all of them start at once.
void resolveParallelCount() {
  Settings& s = settings();
  const char* source = kParallelOptionName;
  if (s.parallel == 0) {
    const char* value = std::getenv(kParallelEnvVar);
    if (value == nullptr) {
      s.parallel = 1;
      return;
    }
    source = kParallelEnvVar;
    s.parallel = parseDecimal(value);
  }
  if (s.parallel < 1) fatalUnlogged(kBadParallelMessage, source);
}

void makeAbsolute(std::string& path) {
  if (!path.empty()) path = absolutePath(path);
}

}  // namespace

void resolveSettings(int argc, char** argv) {
  Settings& s = settings();
  if (s.inputPath.empty()) {
    searchInputFile(argc, argv);
  } else {
    checkGivenInput(s.inputPath);
  }
  checkTargetChoice();
  checkAllCombinations();
  checkOutputName();
  checkJobCount();
  resolveParallelCount();
  makeAbsolute(s.workRoot);
  makeAbsolute(s.outputDir);
  makeAbsolute(s.configPath);
  makeAbsolute(s.inputPath);
  if (s.workRoot.empty()) defaultWorkRoot();
}

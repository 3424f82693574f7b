#include "cli/run.h"

#include "build/pipeline.h"
#include "catalogue/catalogue.h"
#include "cli/diagnostics.h"
#include "cli/interrupts.h"
#include "cli/options.h"
#include "cli/resolve.h"
#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/paths.h"

namespace {

// Where the product goes when --output-dir is not given: the kit's directory
// (empty for a kit directly under the root, whose products then go under
// the root), unless --config-c or --config-a is given; then the directory
// kiln started in, so that an unset directory never means the root. The
// kit installed with kiln is read-only to its users: its products also go
// to the start directory.
void defaultOutputDirectory(const std::string& inputDir) {
  Settings& s = settings();
  if (!s.outputDir.empty()) return;
  if (s.configLineC.empty() && s.configItemA.empty() && !s.installedKit) {
    s.outputDir = inputDir;
  } else {
    s.outputDir = currentDirectory();
  }
}

}  // namespace

int runKiln(int argc, char** argv) {
  checkOutputsAtExit();
  handleInterrupts();
  parseOptions(argc, argv);
  resolveSettings(argc, argv);
  Settings& s = settings();
  if (!s.logPath.empty()) s.logFile = openOutputFile(s.logPath);
  const std::string inputDir = directoryPart(s.inputPath);
  defaultOutputDirectory(inputDir);
  if (!s.buildAll) {
    if (s.outputName.empty()) s.outputName = s.targetName;
    buildTarget(inputDir, s.targetName, s.outputName, s.outputDir);
    return 0;
  }
  // A dry run only shows steps: side by side it would show the same.
  if (s.parallel > 1 && !s.dryRun) {
    buildAllInParallel(inputDir, s.outputDir, s.parallel);
    return 0;
  }
  for (const TargetSpec& row : kTargetCatalogue) buildTarget(inputDir, row.name, row.name, s.outputDir);
  return 0;
}

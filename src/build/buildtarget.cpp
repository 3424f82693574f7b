#include "build/pipeline.h"
#include "catalogue/catalogue.h"
#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/paths.h"
#include "fs/workdir.h"

namespace {

constexpr char kTargetAnnounce[] = "# build %s from target %s\n";
constexpr char kWorkDirNotice[] = "kiln: work directory %s\n";
constexpr char kMakeDirEcho[] = "mkdir %s\n";
constexpr char kChangeDirEcho[] = "cd %s\n";
constexpr char kMoveWord[] = "mv ";
constexpr char kMoveSeparator[] = " ";
constexpr char kProductMissingMessage[] = "kiln: the build left no product at %s\n";

// Anything at the product's name, also what cannot be read, stops the build
// before anything is made; the probe also proves the place is writable, and
// never touches the product's name, so also a dry run beside a real run
// leaves that run's product alone.
void probeProductPlace(const std::string& productPath) {
  if (!probeNewFile(productPath)) fatalProductExists(productPath);
}

std::string prepareWorkDirectory(BuildRunner& runner, const std::string& outputName) {
  const Settings& s = settings();
  std::string workDir = s.dryRun ? joinPath(s.workRoot, kWorkDirTemplate) : absolutePath(makeWorkDirectory(outputName));
  if (!s.dryRun) runner.workDirectoryMade(workDir);
  notice(kWorkDirNotice, workDir.c_str());
  echo(kMakeDirEcho, workDir.c_str());
  return workDir;
}

std::string prepareBuildDirectory(const std::string& workDir) {
  const std::string buildDir = joinPath(workDir, kBuildSubdir);
  echo(kMakeDirEcho, buildDir.c_str());
  if (!settings().dryRun) ensureDirectory(buildDir);
  return absolutePath(buildDir);
}

// kiln alone: make runs with kiln's own streams, and the product goes into
// place at once.
class DirectRunner : public BuildRunner {
 public:
  void workDirectoryMade(const std::string&) override {}
  void runCommand(const std::string& command, const std::string& outputName) override {
    runBuildCommand(command, outputName);
  }
  void awaitDelivery() override {}
};

}  // namespace

void buildTarget(const std::string& inputDir, const std::string& targetName, const std::string& outputName,
                 const std::string& outputDir) {
  DirectRunner runner;
  buildTarget(runner, inputDir, targetName, outputName, outputDir);
}

void buildTarget(BuildRunner& runner, const std::string& inputDir, const std::string& targetName,
                 const std::string& outputName, const std::string& outputDir) {
  const Settings& s = settings();
  requireCatalogueTarget(targetName);
  const std::string productPath = joinPath(outputDir, outputName);
  echo(kTargetAnnounce, productPath.c_str(), targetName.c_str());
  probeProductPlace(productPath);

  const std::string workDir = prepareWorkDirectory(runner, outputName);
  const std::string buildDir = prepareBuildDirectory(workDir);
  const std::string startDir = currentDirectory();
  const std::string sourceDir = absolutePath(joinPath(inputDir, kSourceSubdir));
  echo(kChangeDirEcho, sourceDir.c_str());
  if (!s.dryRun) enterDirectory(sourceDir);

  const std::int32_t jobCount = resolveJobCount();
  const std::string workProductPath = absolutePath(joinPath(workDir, outputName));
  const std::string commandHead = beginBuildCommand(jobCount);
  const std::string configFilePath = absolutePath(joinPath(workDir, kConfigFileName));
  if (!s.dryRun) writeBuildConfig(configFilePath, sourceDir, buildDir, workProductPath, targetName);
  const std::string command = finishBuildCommand(commandHead, configFilePath);
  echo(kLineFormat, command.c_str());

  if (!s.dryRun) {
    runner.runCommand(command, outputName);
    if (!fileExists(workProductPath)) fatal(kProductMissingMessage, workProductPath.c_str());
  }
  const std::string finalPath = joinPath(outputDir, outputName);
  const std::string moveLine = kMoveWord + workProductPath + kMoveSeparator + finalPath;
  echo(kLineFormat, moveLine.c_str());
  if (s.dryRun) return;

  runner.awaitDelivery();
  moveFile(workProductPath, finalPath);
  if (s.keepWorkDir) return;
  enterDirectory(startDir);
  removeTree(workDir);
  releaseWorkDirectory();
}

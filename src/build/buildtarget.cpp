/*
 * Takes one catalogue target from its announcement to the delivered product in a fixed order:
 * checks, work directory, kiln.mk, make, move, clean-up. The lines shown to the user are echoed
 * here, while the actions go through a BuildEffects, so a dry run prints the same kind of sequence
 * without acting. The process moves into the source directory midway, so the paths put into
 * kiln.mk and the make command are absolute.
 */
#include "build/effects.h"
#include "build/pipeline.h"
#include "catalogue/catalogue.h"
#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/paths.h"

namespace {

constexpr char kSourceSubdir[] = "src";
constexpr char kBuildSubdir[] = "obj";
constexpr char kConfigFileName[] = "kiln.mk";
constexpr char kTargetAnnounce[] = "# build %s from target %s\n";
constexpr char kWorkDirNotice[] = "kiln: work directory %s\n";
constexpr char kMakeDirEcho[] = "mkdir %s\n";
constexpr char kChangeDirEcho[] = "cd %s\n";
constexpr char kMoveWord[] = "mv ";
constexpr char kMoveSeparator[] = " ";

// Anything at the product's name, also what cannot be read, stops the build
// before anything is made; the probe also proves the place is writable, and
// never touches the product's name, so also a dry run beside a real run
// leaves that run's product alone.
void probeProductPlace(const std::string& productPath) {
  if (!probeNewFile(productPath)) fatalProductExists(productPath);
}

// The echo follows the making because the name is known only from what makeWorkDirectory returns.
std::string prepareWorkDirectory(BuildEffects& effects, const std::string& outputName) {
  std::string workDir = effects.makeWorkDirectory(outputName);
  notice(kWorkDirNotice, workDir.c_str());
  echo(kMakeDirEcho, workDir.c_str());
  return workDir;
}

std::string prepareBuildDirectory(BuildEffects& effects, const std::string& workDir) {
  const std::string buildDir = joinPath(workDir, kBuildSubdir);
  echo(kMakeDirEcho, buildDir.c_str());
  effects.makeBuildDirectory(buildDir);
  return absolutePath(buildDir);
}

}  // namespace

void buildTarget(BuildEffects& effects, const std::string& inputDir, const std::string& targetName,
                 const std::string& outputName, const std::string& outputDir) {
  requireCatalogueTarget(targetName);
  const std::string productPath = joinPath(outputDir, outputName);
  echo(kTargetAnnounce, productPath.c_str(), targetName.c_str());
  probeProductPlace(productPath);

  const std::string workDir = prepareWorkDirectory(effects, outputName);
  const std::string buildDir = prepareBuildDirectory(effects, workDir);
  const std::string startDir = currentDirectory();
  // Resolved before the change of directory, since a relative inputDir would name another place
  // afterwards.
  const std::string sourceDir = sourceDirectory(inputDir);
  echo(kChangeDirEcho, sourceDir.c_str());
  effects.enterDirectory(sourceDir);

  // The job count and the make lookup bypass the effects, so a dry run too ends on a count of
  // 65536, and before kiln.mk would be written.
  const std::int32_t jobCount = resolveJobCount();
  const std::string workProductPath = absolutePath(joinPath(workDir, outputName));
  const std::string commandHead = beginBuildCommand(jobCount);
  // With work directory /w and output name app this is /w/kiln.mk, KILN_PRODUCT is /w/app, and the
  // command ends in KILN_MK='/w/kiln.mk'.
  const std::string configFilePath = absolutePath(joinPath(workDir, kConfigFileName));
  effects.writeBuildConfig(configFilePath, sourceDir, buildDir, workProductPath, targetName);
  const std::string command = finishBuildCommand(commandHead, configFilePath);
  echo(kLineFormat, command.c_str());

  effects.runBuildCommand(command, outputName);
  effects.requireProduct(workProductPath);
  const std::string finalPath = joinPath(outputDir, outputName);
  // Text for the echo only; no shell runs it.
  const std::string moveLine = kMoveWord + workProductPath + kMoveSeparator + finalPath;
  echo(kLineFormat, moveLine.c_str());
  effects.deliverProduct(workProductPath, finalPath);

  // Returning here also leaves the process in the source directory, so the next target starts
  // there; runMember reproduces that for its members.
  if (settings().keepWorkDir) return;
  effects.enterDirectory(startDir);
  effects.removeWorkDirectory(workDir);
}

std::string sourceDirectory(const std::string& inputDir) { return absolutePath(joinPath(inputDir, kSourceSubdir)); }

void buildTarget(const std::string& inputDir, const std::string& targetName, const std::string& outputName,
                 const std::string& outputDir) {
  // The temporary pointer lives until the end of this full expression, so the effects outlast the
  // whole build.
  buildTarget(*chooseBuildEffects(), inputDir, targetName, outputName, outputDir);
}

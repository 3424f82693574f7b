/*
 * Supplies the two standard sets of build steps and picks one by the dry-run setting. The real set
 * forwards to the free functions that create, run, move and remove things; the dry set only
 * composes a work directory name, so buildTarget can go on deriving and echoing paths from it.
 */
#include "build/effects.h"

#include "build/pipeline.h"
#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/paths.h"
#include "fs/workdir.h"

namespace {

constexpr char kProductMissingMessage[] = "kiln: the build left no product at %s\n";

class DryRunBuildEffects : public BuildEffects {
 public:
  std::string makeWorkDirectory(const std::string& /*outputName*/) override {
    return joinPath(settings().workRoot, kWorkDirTemplate);
  }
  void makeBuildDirectory(const std::string& /*path*/) override {}
  // Staying put matters to buildTarget: paths it resolves after this step are still taken from the
  // starting directory.
  void enterDirectory(const std::string& /*path*/) override {}
  void writeBuildConfig(const std::string& /*configFilePath*/, const std::string& /*sourceDir*/,
                        const std::string& /*buildDir*/, const std::string& /*workProductPath*/,
                        const std::string& /*targetName*/) override {}
  void runBuildCommand(const std::string& /*command*/, const std::string& /*outputName*/) override {}
  void requireProduct(const std::string& /*workProductPath*/) override {}
  void deliverProduct(const std::string& /*workProductPath*/, const std::string& /*finalPath*/) override {}
  void removeWorkDirectory(const std::string& /*workDir*/) override {}
};

}  // namespace

// The leading :: reaches the free function; without it the member would call itself without end.
// The result is made absolute because buildTarget still uses it after entering the source
// directory.
std::string RealBuildEffects::makeWorkDirectory(const std::string& outputName) {
  return absolutePath(::makeWorkDirectory(outputName));
}

void RealBuildEffects::makeBuildDirectory(const std::string& path) { ensureDirectory(path); }

void RealBuildEffects::enterDirectory(const std::string& path) { ::enterDirectory(path); }

void RealBuildEffects::writeBuildConfig(const std::string& configFilePath, const std::string& sourceDir,
                                        const std::string& buildDir, const std::string& workProductPath,
                                        const std::string& targetName) {
  ::writeBuildConfig(configFilePath, sourceDir, buildDir, workProductPath, targetName);
}

void RealBuildEffects::runBuildCommand(const std::string& command, const std::string& outputName) {
  ::runBuildCommand(command, outputName);
}

// Make can end with status 0 without having written KILN_PRODUCT, so the file is checked for
// separately, before the move that relies on it.
void RealBuildEffects::requireProduct(const std::string& workProductPath) {
  if (!fileExists(workProductPath)) fatal(kProductMissingMessage, workProductPath.c_str());
}

void RealBuildEffects::deliverProduct(const std::string& workProductPath, const std::string& finalPath) {
  moveFile(workProductPath, finalPath);
}

// Must come after deliverProduct: the product is built inside this tree and would be deleted with
// it.
void RealBuildEffects::removeWorkDirectory(const std::string& workDir) {
  removeTree(workDir);
  // Only now: a second kiln must not start on a half-removed tree.
  releaseWorkDirectory();
}

// Settings are read at each call. A parallel member does not come through here: it passes its own
// effects, derived from the real ones, straight to buildTarget.
std::unique_ptr<BuildEffects> chooseBuildEffects() {
  if (settings().dryRun) return std::make_unique<DryRunBuildEffects>();
  return std::make_unique<RealBuildEffects>();
}

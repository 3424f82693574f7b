#pragma once

#include <memory>
#include <string>

// Everything a target build does to the world after the probe of the
// product's place: the steps a dry run skips. buildTarget writes its steps
// once and runs them against one BuildEffects; the real one does them, the
// dry one does nothing but name the work directory as a dry run shows it.
// A test, or a build whose output is held, seats one of its own.
class BuildEffects {
 public:
  BuildEffects() = default;
  BuildEffects(const BuildEffects&) = delete;
  BuildEffects& operator=(const BuildEffects&) = delete;
  virtual ~BuildEffects() = default;

  // The work directory for the product `outputName`, as an absolute path.
  virtual std::string makeWorkDirectory(const std::string& outputName) = 0;
  // Afterwards the build directory is there: made, or found.
  virtual void makeBuildDirectory(const std::string& path) = 0;
  // Makes the path the current directory.
  virtual void enterDirectory(const std::string& path) = 0;
  // Writes kiln.mk, as writeBuildConfig does.
  virtual void writeBuildConfig(const std::string& configFilePath, const std::string& sourceDir,
                                const std::string& buildDir, const std::string& workProductPath,
                                const std::string& targetName) = 0;
  // Runs the finished command; returns only when it succeeded.
  virtual void runBuildCommand(const std::string& command, const std::string& outputName) = 0;
  // Returns only when the build left the product at the path.
  virtual void requireProduct(const std::string& workProductPath) = 0;
  // Moves the product to its final path, never replacing anything there.
  virtual void deliverProduct(const std::string& workProductPath, const std::string& finalPath) = 0;
  // Removes the work directory tree and gives up what held it.
  virtual void removeWorkDirectory(const std::string& workDir) = 0;
};

// Does each step for real; every failure ends the process with its report.
class RealBuildEffects : public BuildEffects {
 public:
  std::string makeWorkDirectory(const std::string& outputName) override;
  void makeBuildDirectory(const std::string& path) override;
  void enterDirectory(const std::string& path) override;
  void writeBuildConfig(const std::string& configFilePath, const std::string& sourceDir, const std::string& buildDir,
                        const std::string& workProductPath, const std::string& targetName) override;
  void runBuildCommand(const std::string& command, const std::string& outputName) override;
  void requireProduct(const std::string& workProductPath) override;
  void deliverProduct(const std::string& workProductPath, const std::string& finalPath) override;
  void removeWorkDirectory(const std::string& workDir) override;
};

// The effects the settings ask for: in a dry run ones that touch nothing
// (the work directory is the work root joined with the unexpanded template,
// and every other step does nothing), else the real ones. The one place
// where a dry run is told from a real one.
std::unique_ptr<BuildEffects> chooseBuildEffects();

#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>

#include "support/process.h"
#include "support/tempdir.h"

namespace kit_testing {

// The bundled kit of the source tree and its Kilnfile.
std::string kitDirectory();
std::string kitInput();

// One line per entry under `root` (path, type, mode, size, modification
// time in nanoseconds), sorted: equal snapshots mean an untouched tree.
std::string treeSnapshot(const std::string& root);

// Copies the kit (its Kilnfile and src/) to `destination`, which must not exist.
void copyKit(const std::string& destination);

// The regular files directly in `directory`, by name, with their contents.
std::map<std::string, std::string> directoryFiles(const std::string& directory);

// Modification time of a file in nanoseconds; throws when it is missing.
long long modificationTime(const std::string& path);
// Sets a file's modification time, in nanoseconds.
void setModificationTime(const std::string& path, long long nanoseconds);

// Where two byte strings first differ, with a short excerpt of each, for
// failure messages that stay readable with outputs of 100 KiB.
std::string describeDifference(const std::string& expected, const std::string& actual);

// What the kit's tests give kiln: only PATH and the work root.
testing_support::Environment kilnEnvironment(const std::string& workRoot);

// A suite of tests on the built kit: the real kiln builds every program once
// for the suite, with GNU make, into a temporary directory, and each test
// stops at once when that build failed.
class BuiltKit : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // The suite's temporary directory, where tests make their own.
  static std::string root();
  // Where the programs were delivered, and one of them.
  static std::string outputDir();
  static std::string program(const std::string& name);

 private:
  static inline std::unique_ptr<testing_support::TempDir> root_;
  static inline testing_support::RunResult build_;
};

}  // namespace kit_testing

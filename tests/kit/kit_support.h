#pragma once

#include <sys/types.h>

#include <map>
#include <string>

#include "support/process.h"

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

}  // namespace kit_testing

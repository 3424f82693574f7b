/*
 * Turns a tool name into a path by testing joined candidates, directory by directory, in an order
 * that environment variables feed. findTool tries the toolchain and tool directories first and
 * then the search path; requireTool adds a second name for make and ends the process when nothing
 * is found. The values sit in three file-wide caches, so a change to a variable already read is
 * seen only after resetToolLookup.
 */
#include "tools/toollookup.h"

#include <cstdlib>

#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/paths.h"

namespace {

constexpr char kToolRootSubdir[] = "usr/bin";
constexpr char kToolSubdir[] = "bin";
constexpr char kToolNotFoundMessage[] = "kiln: cannot find the tool %s\n";

// A variable that is set to the empty text is present and empty, not absent.
std::optional<std::string> readVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Each variable is read once, at its first use, and kept for the process.
class Cached {
 public:
  explicit Cached(const char* variable) : variable_(variable) {}

  const std::optional<std::string>& get() {
    // A flag of its own, because an empty value_ is also the answer for a variable that is unset.
    if (!read_) {
      value_ = readVariable(variable_);
      read_ = true;
    }
    return value_;
  }
  void reset() {
    read_ = false;
    value_.reset();
  }

 private:
  const char* variable_;
  bool read_ = false;
  std::optional<std::string> value_;
};

Cached toolRoot(kToolRootEnvVar);
Cached toolDirectory(kToolDirEnvVar);
Cached searchPath(kToolSearchPathEnvVar);

}  // namespace

bool findToolInDirectory(const std::optional<std::string>& directory, const std::string& name, std::string& out) {
  if (directory) {
    std::string candidate = joinPath(*directory, name);
    if (!fileExists(candidate)) return false;
    out = std::move(candidate);
    return true;
  }
  const std::optional<std::string>& list = searchPath.get();
  if (!list) return false;
  for (const std::string& entry : splitList(*list, kSearchPathDelimiters)) {
    // The entry arrives as a directory that is set, so this call tests one candidate and goes no
    // deeper.
    if (findToolInDirectory(entry, name, out)) return true;
  }
  return false;
}

bool findTool(const std::string& name, std::string& out) {
  const std::optional<std::string>& root = toolRoot.get();
  const std::optional<std::string>& directory = toolDirectory.get();
  if (isAbsolutePath(name)) {
    out = absolutePath(name);
    return true;
  }
  if (root && (findToolInDirectory(joinPath(*root, kToolRootSubdir), name, out) ||
               findToolInDirectory(joinPath(*root, kToolSubdir), name, out))) {
    return true;
  }
  if (directory && (findToolInDirectory(*directory, name, out) ||
                    findToolInDirectory(joinPath(*directory, kToolSubdir), name, out))) {
    return true;
  }
  return findToolInDirectory(std::nullopt, name, out);
}

std::string requireTool(const std::string& name) {
  std::string path;
  if (findTool(name, path)) return path;
  // Without its first letter "gmake" is "make"; `name` itself stays as it was for the report.
  if (name == kMakeProgramName && findTool(name.substr(1), path)) return path;
  fatal(kToolNotFoundMessage, name.c_str());
}

void resetToolLookup() {
  toolRoot.reset();
  toolDirectory.reset();
  searchPath.reset();
}

#include "fs/workdir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/paths.h"

namespace {
constexpr char kWorkDirFailureMessage[] = "kiln: cannot make a work directory under %s: %s\n";
}

void defaultWorkRoot() {
  const char* value = std::getenv(kWorkRootEnvVar);
  settings().workRoot = value != nullptr ? value : kDefaultWorkRoot;
}

std::string makeWorkDirectory(const std::string& name) {
  const std::string& root = settings().workRoot;
  if (settings().workRootGiven) {
    ensureDirectory(root);
    std::string path = joinPath(root, name);
    ensureDirectory(path);
    return path;
  }
  const std::string pattern = joinPath(root, kWorkDirTemplate);
  std::vector<char> writable(pattern.begin(), pattern.end());
  writable.push_back('\0');
  if (mkdtemp(writable.data()) == nullptr) fatal(kWorkDirFailureMessage, root.c_str(), std::strerror(errno));
  return writable.data();
}

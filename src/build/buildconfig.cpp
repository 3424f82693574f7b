#include <cerrno>
#include <cstdio>

#include "build/pipeline.h"
#include "catalogue/catalogue.h"
#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "fs/fileops.h"
#include "tools/toollookup.h"

namespace {

// kiln.mk is a GNU make fragment; the README lists its variables. The product
// line leaves KILN_OBJECTS open for the catalogue items that follow it.
constexpr char kToolNameA[] = "install";
constexpr char kToolNameB[] = "strip";
constexpr char kToolNameC[] = "cc";
constexpr char kToolNameD[] = "ar";
constexpr char kToolLineA[] = "KILN_INSTALL := %s\n";
constexpr char kToolLineB[] = "KILN_STRIP := %s\n";
constexpr char kToolLineC[] = "KILN_CC := %s\n";
constexpr char kToolLineD[] = "KILN_AR := %s\n";
constexpr char kExtrasStart[] = "KILN_EXTRAS := ";
constexpr char kExtraItemFormat[] = "-D%s ";
constexpr char kSourceDirLine[] = "KILN_SRCDIR := %s\n";
constexpr char kBuildDirLine[] = "KILN_BUILDDIR := %s\n";
constexpr char kProductPathLine[] = "KILN_PRODUCT := %s\nKILN_OBJECTS := ";
constexpr char kConfigLineCFormat[] = "%s\n";
constexpr char kConfigPathLine[] = "KILN_INCLUDE := %s\n";

static_assert(sizeof kToolNameC - 1 <= 2 && sizeof kToolNameD - 1 <= 2);

// A path as make must read it: literally, never as make text.
std::string pathValue(const std::string& path) {
  requireMakeReadablePath(path);
  return makeLiteralValue(path);
}

// Closes kiln.mk and ends the process when any of its lines could not be
// written: a short file would otherwise reach make, whose complaint about
// it says nothing of a full disk. The lines are written through the
// stream's buffer, so the failure shows at the last flush or the close; the
// error of an earlier failed write is gone by then, and EIO stands for it.
void closeBuildConfig(FileStream& file, const std::string& configFilePath) {
  int error = flushStream(file.get());
  errno = 0;
  if (!file.close() && error == 0) error = streamError();
  if (error != 0) fatalWriteFailure(configFilePath, error);
}

}  // namespace

void writeBuildConfig(const std::string& configFilePath, const std::string& sourceDir, const std::string& buildDir,
                      const std::string& workProductPath, const std::string& targetName) {
  const Settings& s = settings();
  // Not through a link: in a reused work directory one may stand there.
  FileStream config(openFileNoFollow(configFilePath));
  std::FILE* file = config.get();
  // Each tool is looked up just before its line, so a missing tool leaves
  // the lines of the tools before it.
  std::fprintf(file, kToolLineA, pathValue(requireTool(kToolNameA)).c_str());
  std::fprintf(file, kToolLineB, pathValue(requireTool(kToolNameB)).c_str());
  std::fprintf(file, kToolLineC, pathValue(requireTool(kToolNameC)).c_str());
  std::fprintf(file, kToolLineD, pathValue(requireTool(kToolNameD)).c_str());
  std::fputs(kExtrasStart, file);
  if (!s.configItemA.empty()) std::fprintf(file, kListItemFormat, s.configItemA.c_str());
  if (!s.configItemB.empty()) std::fprintf(file, kExtraItemFormat, s.configItemB.c_str());
  std::fputs(kListEnd, file);
  std::fprintf(file, kSourceDirLine, pathValue(sourceDir).c_str());
  std::fprintf(file, kBuildDirLine, pathValue(buildDir).c_str());
  std::fprintf(file, kProductPathLine, pathValue(workProductPath).c_str());
  std::fprintf(file, kLineFormat, targetItemsText(targetName).c_str());
  if (!s.configLineC.empty()) std::fprintf(file, kConfigLineCFormat, s.configLineC.c_str());
  if (!s.configPath.empty()) std::fprintf(file, kConfigPathLine, pathValue(s.configPath).c_str());
  closeBuildConfig(config, configFilePath);
}

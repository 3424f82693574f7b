// The text of the build command: make, the job count, the fixed options
// and the path of kiln.mk, quoted for the shell.
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "build/pipeline.h"
#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "tools/toollookup.h"

namespace {

// make -r -j<N> -Oline [--quiet ]KILN_MK='<kiln.mk>', run in the kit's source
// directory: no built-in rules, N jobs, output grouped per line, and the
// path of the generated fragment for the kit's makefile to include.
constexpr char kCommandLead[] = " -r";
constexpr char kJobsPrefix[] = " -j";
constexpr char kCommandMiddle[] = " -Oline ";
constexpr char kQuietFragment[] = "--quiet ";
constexpr char kConfigArgPrefix[] = "KILN_MK=";
constexpr char kEscapedQuote[] = "'\\''";
constexpr char kNewlineInPathMessage[] = "kiln: make cannot read a path with a newline in it: %s\n";
constexpr char kTooManyJobsMessage[] = "kiln: the job count from %s is above %s, more than make can run\n";
constexpr char kJobsOptionName[] = "--jobs";
// GNU make hangs for good from about 70,000 jobs up.
constexpr std::int32_t kMaxJobCount = 65535;

static_assert(sizeof kCommandLead - 1 == 3 && kCommandLead[2] == 'r');
static_assert(sizeof kJobsPrefix - 1 <= 4);
static_assert(sizeof kCommandMiddle - 1 == 8);
static_assert(sizeof kQuietFragment - 1 == 8);
static_assert(sizeof kConfigArgPrefix - 1 <= 10);

// Characters that the shell takes literally in a word. '=' is not among
// them: a first word that looks like an assignment is not run.
bool isShellSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_./+,:@%-").find(c) != std::string_view::npos;
}

std::string quoteIfNeeded(const std::string& word) {
  for (char c : word) {
    if (!isShellSafe(c)) return quotePath(word);
  }
  return word;
}

// Ends the process when make cannot run that many jobs. 0 and negative
// counts reach make as they are.
std::int32_t boundedJobCount(std::int32_t count, const char* source) {
  if (count > kMaxJobCount) {
    fatal(kTooManyJobsMessage, source, formatDecimal(kMaxJobCount).c_str());
  }
  return count;
}

}  // namespace

std::int32_t resolveJobCount() {
  if (settings().jobs != 0) return boundedJobCount(settings().jobs, kJobsOptionName);
  const char* value = std::getenv(kJobsEnvVar);
  if (value == nullptr) return 1;
  return boundedJobCount(parseDecimal(value), kJobsEnvVar);
}

std::string formatDecimal(std::int32_t n) {
  std::ostringstream text;
  text << n;
  return text.str();
}

std::string beginBuildCommand(std::int32_t jobCount) {
  std::string command = quoteIfNeeded(requireTool(settings().makeName));
  command += kCommandLead;
  command += kJobsPrefix;
  command += formatDecimal(jobCount);
  command += kCommandMiddle;
  if (settings().quiet) command += kQuietFragment;
  return command;
}

std::string finishBuildCommand(const std::string& command, const std::string& configFilePath) {
  requireMakeReadablePath(configFilePath);
  return command + kConfigArgPrefix + quotePath(makeLiteralArgument(configFilePath));
}

std::string quotePath(const std::string& path) {
  std::string quoted(1, kPathQuote);
  for (char c : path) {
    if (c == kPathQuote) {
      quoted += kEscapedQuote;
    } else {
      quoted += c;
    }
  }
  quoted += kPathQuote;
  return quoted;
}

void requireMakeReadablePath(const std::string& path) {
  if (path.find('\n') != std::string::npos) fatal(kNewlineInPathMessage, path.c_str());
}

#pragma once

#include <cstdint>
#include <string>

inline constexpr char kJobsEnvVar[] = "KILN_JOBS";
inline constexpr char kParallelEnvVar[] = "KILN_PARALLEL";
// The quote put around every path that enters the build command.
inline constexpr char kPathQuote = '\'';
// One whole line: the echoed command and move line, and the objects in kiln.mk.
inline constexpr char kLineFormat[] = "%s\n";

class BuildEffects;

// Builds one catalogue target and delivers it to outputDir/outputName: probe,
// work and build directories, source directory, kiln.mk, make, product check,
// move, clean-up. In a dry run it echoes the same steps and the same command
// and creates nothing but the short-lived probe. Returns only on success.
void buildTarget(const std::string& inputDir, const std::string& targetName, const std::string& outputName,
                 const std::string& outputDir);

// The same steps, with every effect after the probe done by `effects`
// (build/effects.h): the ones the settings choose, or a test's own.
void buildTarget(BuildEffects& effects, const std::string& inputDir, const std::string& targetName,
                 const std::string& outputName, const std::string& outputDir);

// Builds every catalogue target into outputDir, up to `width` at once, and
// is seen as the builds one after another in catalogue order: each target's
// output (kiln's lines, make's own on each stream, the log) comes as one
// block when the targets before it are delivered, held in unnamed files
// until then; a product is delivered only after every earlier one. The first
// failure in catalogue order ends the run as it would alone; the builds behind
// it are stopped with everything they started, their output discarded and
// their work directories removed. An interrupt reaches the build in front;
// kiln then stops the others and dies by it. Returns when all are delivered.
void buildAllInParallel(const std::string& inputDir, const std::string& outputDir, int width);

// The kit's source directory, absolute: where make runs.
std::string sourceDirectory(const std::string& inputDir);

// Writes kiln.mk for make: tool paths, extras, directories, product path and
// the target's objects. Ends the process when it cannot be opened or a tool
// is missing (the lines before that tool stay in the file).
void writeBuildConfig(const std::string& configFilePath, const std::string& sourceDir, const std::string& buildDir,
                      const std::string& workProductPath, const std::string& targetName);

// What writeBuildConfig checks, in the same order and with the same
// reports, without writing anything: the tools are found and no path holds
// a newline. For a dry run.
void checkBuildConfig(const std::string& sourceDir, const std::string& buildDir, const std::string& workProductPath);

// --jobs when given, else $KILN_JOBS read as strtol does, else 1. Ends the
// process with a report naming the source when the count is outside 1 to
// 65535, which make cannot run.
std::int32_t resolveJobCount();

// The plain decimal text of n.
std::string formatDecimal(std::int32_t n);

// The make program's path (quoted when the shell would read it otherwise),
// the job count and the fixed options; ends the process when make is missing.
std::string beginBuildCommand(std::int32_t jobCount);

// The command head followed by the argument that names the config file,
// quoted for the shell and written so that make reads the path literally.
std::string finishBuildCommand(const std::string& command, const std::string& configFilePath);

// The path between single quotes, each embedded quote written '\'', so that
// the shell hands the exact bytes on.
std::string quotePath(const std::string& path);

// The text as a value in kiln.mk that make reads literally: '$' doubled,
// '#' escaped, and an empty reference where make would otherwise drop a
// leading blank, join a trailing backslash to the next line or halve the
// backslashes before a '#'. Refuses nothing; a newline, which make cannot
// hold in a value, is refused by the caller before make runs.
std::string makeLiteralValue(const std::string& text);

// The text for the right side of a variable assignment on make's command
// line (KILN_MK=...), which make reads literally: '$' doubled. Refuses
// nothing.
std::string makeLiteralArgument(const std::string& text);

// Returns when make can read the path literally; ends the process with a
// report naming it when it holds a newline, which no make value can hold.
void requireMakeReadablePath(const std::string& path);

// True when a wait status (or -1, the shell could not be started) means the
// command exited with 0.
bool commandSucceeded(int status);

// Runs the command through /bin/sh; returns only when it ends with status 0.
// Otherwise reports the failed build of `outputName` and exits with status 1,
// or, when an interrupt or a passed-on SIGTERM or SIGHUP ended the build,
// ends kiln by that same signal.
void runBuildCommand(const std::string& command, const std::string& outputName);

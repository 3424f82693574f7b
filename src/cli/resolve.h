#pragma once

// The file that marks a kit: the directory that holds it holds src/.
inline constexpr char kInputFileName[] = "Kilnfile";
// The list of directories searched for kInputFileName, and the variable
// read when it is not set; entries are cut at any of kInputSearchSeparators.
inline constexpr char kInputSearchEnvVar[] = "KILN_KIT_PATH";
inline constexpr char kInputSearchEnvVarFallback[] = "KILN_PATH";
inline constexpr char kInputSearchSeparators[] = ":;";

// Finds the input file when none was named, checks the target choice, the
// option combinations and the output name, makes the path settings absolute
// and fills in the work root. Ends the process (standard error only) on the
// first problem; nothing has been created on disk by then.
void resolveSettings(int argc, char** argv);

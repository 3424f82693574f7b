#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr char kToolRootEnvVar[] = "KILN_TOOLCHAIN";
inline constexpr char kToolDirEnvVar[] = "KILN_TOOLDIR";
inline constexpr char kToolSearchPathEnvVar[] = "PATH";
inline constexpr char kSearchPathDelimiters[] = ":";

// Cuts `text` at every character of `delimiters`. Only the first entry can be
// empty; runs of delimiters count as one and trailing ones give no entry.
// Always at least one entry.
std::vector<std::string> splitList(const std::string& text, const std::string& delimiters);

// Looks `name` up in the directory, or, with no directory, in every entry of
// $PATH in order. True with `out` set to the candidate as formed; false with
// `out` untouched.
bool findToolInDirectory(const std::optional<std::string>& directory, const std::string& name, std::string& out);

// An absolute name as it stands (not tested); else the first readable
// candidate of $KILN_TOOLCHAIN/usr/bin, $KILN_TOOLCHAIN/bin, $KILN_TOOLDIR,
// $KILN_TOOLDIR/bin, then $PATH. True with `out` set; false with `out`
// untouched.
bool findTool(const std::string& name, std::string& out);

// The path of the named tool, trying "make" after "gmake". Ends the process
// with a report naming `name` when it is not found.
std::string requireTool(const std::string& name);

// Forgets the environment values read so far, so that the next lookup reads
// them again. For tests; kiln itself reads each value once.
void resetToolLookup();

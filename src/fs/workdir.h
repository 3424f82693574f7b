#pragma once

#include <string>

inline constexpr char kWorkRootEnvVar[] = "TMPDIR";
inline constexpr char kDefaultWorkRoot[] = "/tmp";
// The last six characters are replaced to make each work directory unique.
inline constexpr char kWorkDirTemplate[] = "kiln-XXXXXX";

// The work root when the command line gave none: $TMPDIR as it stands, else
// kDefaultWorkRoot. Fills settings().workRoot.
void defaultWorkRoot();

// A work directory that exists on return: workRoot/name (created or reused)
// when the work root was given on the command line, else a fresh uniquely
// named directory under the work root. Ends the process when it cannot be made.
std::string makeWorkDirectory(const std::string& name);

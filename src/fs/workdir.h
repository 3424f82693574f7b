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
// workRoot/name is only used when it is a real directory (not a link) of the
// effective user that its group and others cannot write to, in a work root of
// the user or root that is sticky when others may write to it; it is locked
// against other kilns until releaseWorkDirectory or the end of the process,
// and one that another kiln holds ends the process with an "in use" report.
std::string makeWorkDirectory(const std::string& name);

// Gives up the lock on the named work directory made last, once it has been
// removed; nothing for a uniquely named one.
void releaseWorkDirectory();

#pragma once

#include <sys/types.h>

#include <string>

inline constexpr char kWorkRootEnvVar[] = "TMPDIR";
inline constexpr char kDefaultWorkRoot[] = "/tmp";
// The last six characters are replaced to make each work directory unique.
inline constexpr char kWorkDirTemplate[] = "kiln-XXXXXX";

// The work root when the command line gave none: $TMPDIR as it stands, else
// kDefaultWorkRoot. Fills settings().workRoot.
void defaultWorkRoot();

// Work directories and every directory kiln makes in one: owner only.
inline constexpr mode_t kPrivateDirectoryMode = 0700;

// A work directory that exists on return: workRoot/name (created or reused)
// when the work root was given on the command line, else a fresh uniquely
// named directory under the work root. Ends the process when it cannot be
// made, and before making anything when another user could rename, replace
// or write a directory on the work root's path (see openTrustedDirectory).
// workRoot/name is made 0700, and only reused when it is a real directory
// (not a link) of the effective user with no permission for its group or
// others; it is locked against other kilns until releaseWorkDirectory or
// the end of the process, the lock inherited by make and its children, and
// one that another kiln or its build holds ends the process with an "in use"
// report.
std::string makeWorkDirectory(const std::string& name);

// For a dry run: the checks makeWorkDirectory(name) makes of the work
// root's path and of a workRoot/name that is there, with their reports.
// Makes, opens and locks nothing; a missing directory passes.
void checkWorkDirectory(const std::string& name);

// As ensureDirectory, but a directory it makes gets exactly
// kPrivateDirectoryMode; one already there is used as it is.
void ensurePrivateDirectory(const std::string& path);

// Gives up the lock on the named work directory made last, once it has been
// removed; nothing for a uniquely named one.
void releaseWorkDirectory();

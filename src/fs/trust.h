#pragma once

#include <sys/types.h>

#include <string>

// The reason given for a directory or link of another user.
inline constexpr char kForeignOwnerReason[] = "it belongs to another user";

// The report that kiln will not work in `path`, for `reason`; exits 1.
[[noreturn]] void fatalUntrusted(const std::string& path, const char* reason);

// What to do when the last directory of a trusted path is missing.
enum class MissingLast { fail, create };

// Opens the directory at `path` (made absolute against the current
// directory) as an O_PATH descriptor, walking it one component at a time
// from the root and checking every directory on the way, the root and the
// directory itself included: each must belong to root or the effective user
// and be writable by neither its group nor others, unless it is sticky; its
// group may also write to it when that group is the user's private group
// (named after the user, the user's primary group, no other member). A
// symbolic link on the way is followed only when it belongs to root or the
// user, and its target is walked by the same rule. So no other user can
// rename, replace or write any directory on the path while kiln uses it.
// With MissingLast::create a missing last directory is created with `mode`
// (then checked as well). Ends the process with "will not work in" the first
// unsafe directory and why; returns -1 with errno, reporting nothing, when a
// directory on the way is missing, is not a directory or cannot be opened.
int openTrustedDirectory(const std::string& path, MissingLast missing, mode_t mode);

// Why no other user can change the directory of this status, or why one
// could: null when it is trusted, else the reason for the report.
const char* untrustedReason(const struct stat& status);

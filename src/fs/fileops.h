#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "fs/handles.h"

// Every directory kiln creates itself gets these bits (less the umask).
inline constexpr mode_t kDirectoryMode = 0775;
// Files kiln writes for its own build only (kiln.mk): owner only.
inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr std::size_t kCopyBlockSize = 8192;
inline constexpr char kReadMode[] = "r";

// The tests: each returns a flag and never reports.

// The path opens as a directory (a link to a directory counts; an unreadable
// directory does not).
bool directoryExists(const std::string& path);
// One directory level was created with kDirectoryMode.
bool makeDirectory(const std::string& path);
// The path is now the current directory.
bool changeDirectory(const std::string& path);
// The path opens for reading: an unreadable file counts as absent. Never
// blocks, also not on a FIFO.
bool fileExists(const std::string& path);

// The path opens for reading and is a regular file (a link to one counts).
// Never blocks, also not on a FIFO.
bool regularFileExists(const std::string& path);
// What a file of this mode is, as in "it is a directory".
const char* fileKindName(mode_t mode);
// What is at the path, links followed, when that is not a regular file (see
// fileKindName); null for a regular file and when nothing is found there.
// Never opens the path.
const char* nonRegularKind(const std::string& path);
// An unnamed file in the directory, open for reading and writing and
// close-on-exec, that vanishes with its last descriptor; -1 (errno set) when
// the directory cannot hold one. Never reports.
int openUnnamedFile(const std::string& directory);

// The operations: each succeeds or ends the process with a report.

// Afterwards the path is a directory: created, or found already there.
void createDirectory(const std::string& path);
// As createDirectory, but does not try to create an existing directory.
void ensureDirectory(const std::string& path);
// Makes the path the current directory.
void enterDirectory(const std::string& path);
// An open stream, close-on-exec whatever the mode says; the caller closes
// it. A failure reports the mode text as given.
std::FILE* openFile(const std::string& path, const char* mode);
// As openFile(path, kWriteMode), but never follows a symbolic link at the
// path (a link there is an open failure) and never blocks; what opens must
// be a regular file, else the not-a-regular-file report. The file is left
// with exactly kPrivateFileMode.
std::FILE* openFileNoFollow(const std::string& path);
// As openFile(path, kWriteMode), for an output that may be a FIFO or a
// device: never blocks in the open. A FIFO that no process reads is an open
// failure at once, reported as such; one with a reader, a device or a file
// is written as openFile's stream would be.
std::FILE* openOutputFile(const std::string& path);
// What is at the path itself (a link is not followed): true when it is a
// regular file that opens for reading, false when nothing is there or it
// cannot be read; anything else there (a link, also to a regular file, a
// directory, a FIFO, a device, a socket) ends the process with the
// not-a-regular-file report. Never opens anything else, so never blocks.
bool existsAsRegularFile(const std::string& path);
// The report that the path holds something that is not a regular file,
// named by its kind ("a directory"), given by its status mode.
[[noreturn]] void fatalNotRegularFile(const std::string& path, mode_t mode);
// Returns false, touching nothing, when anything is at the path (a file, also
// an unreadable one, a directory, a link, also a dangling one, a FIFO, a
// socket); never opens it and never blocks. Otherwise proves that a new file
// can be made beside it by creating and removing a uniquely named file in
// its directory, never under its own name; ends the process with the
// open-failure report (the path, kWriteMode) when that fails.
bool probeNewFile(const std::string& path);
// The report that kiln never replaces an existing product at the path.
[[noreturn]] void fatalProductExists(const std::string& path);
// Removes the file, link or directory tree at the path, depth first, at any
// depth: a few descriptors, memory in proportion to the depth, no path
// longer than the tree's own names need. Never follows a symbolic link: a
// link swapped in for an entry is removed as a link. Before each removal in
// a directory and before entering one, checks that the directory is still
// the one at its name in its parent (the top: at its path); once it has been
// moved or replaced, nothing more is removed in it, at most the one removal
// already under way, and the process ends with the moved-away report. A
// directory moved further up is noticed when the walk comes back to it;
// what the walk had entered below it is emptied where it now is. While it
// runs SIGIO is taken for its watch of large directories; the handling the
// process had is put back afterwards.
void removeTree(const std::string& path);
// Renames source to destination, or, where a rename cannot (across file
// systems), copies it through one kCopyBlockSize buffer into a new file in
// the destination's directory and gives that the destination's name. Never
// replaces anything at the destination (the product-exists report), never
// writes through a link, and shows a copy under the destination's name only
// complete and with the source's permission bits; a failed copy removes only
// its own file. The source stays after a copy.
void moveFile(const std::string& source, const std::string& destination);

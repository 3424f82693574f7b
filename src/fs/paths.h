#pragma once

#include <cstddef>
#include <string>

// Paths are plain byte strings with '/' as the only separator. Nothing here
// normalises a path or looks at the file system, except currentDirectory
// and programPath.

inline constexpr std::size_t kPathBufferSize = 4096;
// The extension of a path without any '.'; empty, so such a name has none.
inline constexpr char kNoExtension[] = "";

// a, exactly one '/', b: also when a ends or b begins with '/', or is empty.
std::string joinPath(const std::string& a, const std::string& b);

// Everything before the last '/', or "." when there is none.
std::string directoryPart(const std::string& path);

// Everything after the last '.' anywhere in the path, or kNoExtension.
std::string fileExtension(const std::string& path);

// True when the path is not empty and begins with '/'.
bool isAbsolutePath(const std::string& path);

// The current working directory. Ends the process (standard error only) when
// it cannot be read.
std::string currentDirectory();

// The file of the running program as the system records it (its real path,
// whatever name it was started by), or empty when the system cannot tell.
std::string programPath();

// The path itself when absolute (the current directory is then not read),
// the current directory for ".", else the current directory joined with it.
std::string absolutePath(const std::string& path);

// directoryPart(absolutePath(path)).
std::string absoluteDirectoryPart(const std::string& path);

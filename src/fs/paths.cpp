/*
 * Joins and splits paths as text; only the working directory and the running program's path come
 * from the system. A relative path becomes absolute by prefixing the working directory, so "../x"
 * in /w gives "/w/../x".
 */
#include "fs/paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/diagnostics.h"

namespace {
constexpr char kCurrentDirectoryMessage[] = "kiln: cannot read the current directory: %s\n";
constexpr char kProgramLink[] = "/proc/self/exe";
}  // namespace

std::string joinPath(const std::string& a, const std::string& b) {
  std::string joined;
  joined.reserve(a.size() + 1 + b.size());
  joined += a;
  joined += '/';
  joined += b;
  return joined;
}

std::string directoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // The slash itself is dropped: "/a" gives an empty string, not "/", and "a/b/" gives "a/b".
  return path.substr(0, slash);
}

std::string fileExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return kNoExtension;
  // A dot in a directory name counts too: "a.d/b" gives "d/b".
  return path.substr(dot + 1);
}

bool isAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string currentDirectory() {
  char buffer[kPathBufferSize];
  if (getcwd(buffer, sizeof buffer) == nullptr) fatalUnlogged(kCurrentDirectoryMessage, std::strerror(errno));
  return buffer;
}

std::string absolutePath(const std::string& path) {
  if (isAbsolutePath(path)) return path;
  std::string current = currentDirectory();
  if (path == ".") return current;
  return joinPath(current, path);
}

std::string absoluteDirectoryPart(const std::string& path) { return directoryPart(absolutePath(path)); }

std::string programPath() {
  std::vector<char> buffer(kPathBufferSize);
  for (;;) {
    // readlink adds no terminating null, so the string is built from the length; a result of 4096
    // bytes fills the first buffer and is read again into 8192.
    const ssize_t length = readlink(kProgramLink, buffer.data(), buffer.size());
    if (length < 0) return {};
    // A result that fills the buffer may have been cut short.
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

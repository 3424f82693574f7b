// The path operations against their contracts: joinPath inserts exactly one
// '/', directoryPart and fileExtension cut at the last '/' and '.', and
// absolutePath leaves an absolute path alone and puts the current directory
// before a relative one.
//
// Input: two paths separated by the first NUL byte (the second is empty when
// there is none).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "fs/paths.h"

using fuzzing::require;

namespace {

// Reads the directory with getcwd itself, so that currentDirectory and absolutePath are checked
// against a value they did not produce.
std::string startDirectory() {
  char buffer[kPathBufferSize];
  require(getcwd(buffer, sizeof buffer) != nullptr, "the fuzzer's own directory can be read", "");
  return buffer;
}

void checkDirectoryPart(const std::string& path) {
  const std::string directory = directoryPart(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    require(directory == ".", "a path without '/' has the directory \".\"", path);
    return;
  }
  // The last component may be empty: "a/" leaves "", and joining must still restore the final '/'.
  const std::string last = path.substr(slash + 1);
  require(joinPath(directory, last) == path, "the directory part, '/' and the last component give the path back", path);
}

void checkExtension(const std::string& path) {
  // The last '.' counts even inside a directory name: "a.b/c" must give "b/c", since nothing after
  // a '/' is treated apart.
  const std::string extension = fileExtension(path);
  require(extension.find('.') == std::string::npos, "an extension holds no '.'", path);
  if (path.find('.') == std::string::npos) {
    require(extension == kNoExtension, "a path without '.' has no extension", path);
  } else {
    // The size test comes first because the subtraction below would wrap around for an extension
    // as long as the path, and compare would throw.
    require(path.size() > extension.size() &&
                path.compare(path.size() - extension.size() - 1, std::string::npos, "." + extension) == 0,
            "the path ends in '.' and its extension", path);
  }
}

void checkAbsolutePath(const std::string& path, const std::string& current) {
  require(isAbsolutePath(path) == (!path.empty() && path[0] == '/'), "absolute means beginning with '/'", path);
  const std::string absolute = absolutePath(path);
  require(isAbsolutePath(absolute), "absolutePath gives an absolute path", path);
  if (isAbsolutePath(path)) {
    require(absolute == path, "an absolute path stays as it is", path);
  } else if (path == ".") {
    require(absolute == current, "\".\" becomes the current directory itself", path);
  } else {
    // Nothing is normalized: ".." gives the current directory and "/..", and the empty path gives
    // the current directory and a final '/'.
    require(absolute == current + "/" + path, "a relative path goes after the current directory and one '/'", path);
  }
  // For "." in /w/d this is /w, the parent, because the cut comes after the path is made absolute.
  require(absoluteDirectoryPart(path) == directoryPart(absolute), "absoluteDirectoryPart cuts the absolute path", path);
}

void checkOnePath(const std::string& path, const std::string& current) {
  checkDirectoryPart(path);
  checkExtension(path);
  checkAbsolutePath(path, current);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Read once, at the first input, so the next line also notices when an earlier input changed the
  // directory.
  static const std::string current = startDirectory();
  require(currentDirectory() == current, "currentDirectory reads the current directory", current);
  const std::string input = fuzzing::inputText(data, size);
  const std::size_t cut = input.find('\0');
  const std::string first = input.substr(0, cut);
  // Only the first NUL cuts: "a\0b\0c" gives "a" and "b\0c".
  const std::string second = cut == std::string::npos ? std::string() : input.substr(cut + 1);
  const std::string joined = joinPath(first, second);
  // With a '/' in b the cut falls inside b: "a" and "b/c" give "a/b".
  if (second.find('/') == std::string::npos) {
    require(directoryPart(joined) == first, "the directory of a/b is a when b holds no '/'", input);
  }
  // Without a '.' in b, one in a would decide: "x.y" and "b" give "y/b".
  if (second.find('.') != std::string::npos) {
    require(fileExtension(joined) == fileExtension(second), "a/b has the extension of b when b holds a '.'", input);
  }
  checkOnePath(first, current);
  checkOnePath(second, current);
  // The joined path holds a '/' even when neither half does, so the rejoining check runs for every
  // input.
  checkOnePath(joined, current);
  return 0;
}

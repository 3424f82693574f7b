#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// A fresh directory for one test, removed afterwards unless the test failed,
// in which case its path is printed and it is kept for a look.
class TempDir {
 public:
  explicit TempDir(const std::string& parent = "/tmp");
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  // path()/relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Small file helpers for fixtures; each throws on failure.
void writeFile(const std::string& path, const std::string& content, mode_t mode = 0644);
std::string readFile(const std::string& path);
void makeDirectories(const std::string& path);
bool pathExists(const std::string& path);  // lstat succeeds
// The status of a path itself (lstat: a link is not followed).
struct stat statusOf(const std::string& path);
// Its permission bits (07777).
mode_t permissionsOf(const std::string& path);
// The names in a directory without "." and "..", sorted.
std::vector<std::string> entries(const std::string& directory);
// Removes a test tree without help from the code under test.
void removeAll(const std::string& path);

}  // namespace testing_support

/*
 * Creates, fills, inspects and removes the directory trees that tests work in. A path that cannot
 * be opened, listed or examined makes a helper throw, but pathExists answers false and removeAll
 * carries on. Status checks use lstat, so a dangling symbolic link still counts as existing.
 */
#include "support/tempdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

TempDir::TempDir(const std::string& parent) {
  std::string pattern = parent + "/kiln-test-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable copy with its terminating
  // null.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed under " + parent);
  path_ = buffer.data();
  chmod(path_.c_str(), 0755);  // unprivileged runs must be able to enter it
}

TempDir::~TempDir() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  // Only failures recorded before this point count, and an earlier one in the same test keeps the
  // directory too. Outside a running test info is null and the directory is removed.
  if (info != nullptr && info->result()->Failed()) {
    std::fprintf(stderr, "kept test directory %s\n", path_.c_str());
    return;
  }
  removeAll(path_);
}

void writeFile(const std::string& path, const std::string& content, mode_t mode) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("cannot write " + path);
  file << content;
  file.close();
  // Setting the mode after the write makes it exact whatever the umask, and lets a read-only file
  // have content.
  if (chmod(path.c_str(), mode) != 0) throw std::runtime_error("cannot chmod " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void makeDirectories(const std::string& path) {
  // "/a/b" gives "/a" and then, with slash at npos, the whole path; starting at 1 passes over the
  // leading slash.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot mkdir " + prefix);
    if (slash == std::string::npos) break;
  }
}

bool pathExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

struct stat statusOf(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) throw std::runtime_error("cannot lstat " + path);
  return status;
}

mode_t permissionsOf(const std::string& path) { return statusOf(path).st_mode & 07777; }

std::vector<std::string> entries(const std::string& directory) {
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) throw std::runtime_error("cannot list " + directory);
  std::vector<std::string> names;
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(stream);
  std::sort(names.begin(), names.end());
  return names;
}

void removeAll(const std::string& path) {
  // FTW_DEPTH visits a directory after its entries, since remove needs it empty; FTW_PHYS keeps
  // the walk from following links out of the tree.
  nftw(
      path.c_str(),
      [](const char* entry, const struct stat*, int type, FTW*) {
        // chmod follows links, so on a link it would change the mode of the target.
        if (type != FTW_SL && type != FTW_SLN) chmod(entry, 0700);
        remove(entry);
        return 0;
      },
      64, FTW_DEPTH | FTW_PHYS);
}

}  // namespace testing_support

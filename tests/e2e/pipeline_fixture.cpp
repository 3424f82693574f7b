/*
 * Sets up the directory tree the end-to-end tests run kiln in, and reads back what the fake make
 * recorded there. The constructor must finish before a kiln run, because env points PATH at bin/,
 * TMPDIR at tmp/ and the record at rec/. The readers then turn the files in rec/ into values a
 * test can compare.
 */
#include "pipeline_fixture.h"

#include <regex>
#include <sstream>

#include "support/fixture.h"

namespace testing_support {

PipelineTest::PipelineTest() {
  for (const char* sub : {"kit/src", "bin", "out", "tmp", "rec"}) makeDirectories(path(sub));
  writeFile(kitFile(), "");
  writeFile(path("bin/gmake"), readFile(KILN_E2E_DIR "/fake_make.sh"), 0755);
  // Empty files will do for the tools: the fake build needs them to be found and executable, not
  // to work.
  for (const char* tool : {"install", "strip", "cc", "ar"}) writeFile(path("bin/") + tool, "", 0755);
  env = {{"PATH", path("bin")}, {"TMPDIR", tmpDir()}, {"FAKE_RECORD", path("rec")}};
}

RunResult PipelineTest::unprivilegedKiln(const std::vector<std::string>& args) {
  writeFile(path("kiln"), readFile(kilnPath()), 0755);
  const std::string id = std::to_string(kNobody);
  std::vector<std::string> all = {"--reuid=" + id, "--regid=" + id, "--clear-groups", path("kiln")};
  all.insert(all.end(), args.begin(), args.end());
  return runProgram("/usr/bin/setpriv", all, env, top());
}

std::vector<std::string> PipelineTest::buildArgs(const std::string& target) const {
  return {"--input", kitFile(), "--target", target, "--output-dir", outDir()};
}

std::vector<std::string> PipelineTest::makeArgv() const {
  const std::string text = readFile(path("rec/argv"));
  std::vector<std::string> argv;
  for (std::size_t start = 0; start < text.size();) {
    // Each argument, the last included, must end in a NUL; without one, end + 1 would wrap to 0
    // and the loop would start over.
    const std::size_t end = text.find('\0', start);
    argv.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return argv;
}

std::string PipelineTest::makeCwd() const {
  std::string cwd = readFile(path("rec/cwd"));
  if (!cwd.empty()) cwd.pop_back();
  return cwd;
}

std::vector<std::string> PipelineTest::products() const {
  // No record means that no product was built, which reads as an empty list.
  return pathExists(path("rec/products")) ? lines(readFile(path("rec/products"))) : std::vector<std::string>{};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

std::string withTemplate(const std::string& text) {
  return std::regex_replace(text, std::regex("kiln-[A-Za-z0-9]{6}"), "kiln-XXXXXX");
}

}  // namespace testing_support

#include "test_output.h"

#include <sys/stat.h>

#include <cstdlib>

std::string TestOutputPath(const std::string& fileName) {
  std::string dir;
  if (const char* out = std::getenv("MX_TEST_OUTPUT"); out != nullptr && out[0] == '/') {
    dir = out;
  } else {
    const char* tmp = std::getenv("TMPDIR");
    dir = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/murvidax-test-output";
  }
  // Each missing folder on the way is made; one that exists already is fine.
  for (size_t at = 1; at != std::string::npos;) {
    at = dir.find('/', at + 1);
    mkdir(dir.substr(0, at).c_str(), 0755);
  }
  return dir + "/" + fileName;
}

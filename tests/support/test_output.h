// Where a test leaves files for a person to look at (the PNG dumps of failed drawing tests).
#pragma once

#include <string>

// The path of fileName in the tests' output folder: $MX_TEST_OUTPUT (ctest points it into the build
// folder), else a folder in the system's temporary folder; made when missing. Never the working
// folder, which may be the source tree.
std::string TestOutputPath(const std::string& fileName);

// Every test binary runs with the core's hooks the program installs at start-up (the event loop's
// break poll, the shared project's member and areas, the edit-right notes), as the program would:
// a test of the core alone puts the defaults back with ResetCoreHooks.
#include <gtest/gtest.h>

#include "shell/app/service_installs.h"

namespace {

class ProgramHooks : public ::testing::Environment {
 public:
  void SetUp() override { InstallCoreHooks(); }
};

[[maybe_unused]] ::testing::Environment* const kProgramHooks =
    ::testing::AddGlobalTestEnvironment(new ProgramHooks);

}  // namespace

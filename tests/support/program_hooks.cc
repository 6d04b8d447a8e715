// Every test binary runs with the hooks the program installs at start-up, as the program would: the
// core's (the event loop's break poll, the shared project's member and areas, the edit-right notes)
// and the editor's (the menu commands, the start-up document). A test of a layer alone puts the
// defaults back with ResetCoreHooks or ResetEditorHooks.
#include <gtest/gtest.h>

#include "shell/app/editor_installs.h"
#include "shell/app/service_installs.h"

namespace {

class ProgramHooks : public ::testing::Environment {
 public:
  void SetUp() override {
    InstallCoreHooks();
    InstallEditorHooks();
  }
};

[[maybe_unused]] ::testing::Environment* const kProgramHooks =
    ::testing::AddGlobalTestEnvironment(new ProgramHooks);

}  // namespace

#include "primitives/prim_driver.h"

#include <cstring>

#include "script/body_build_state.h"

namespace {

PrimDriver gCurPrimDriver{};
PrimConvState gConv{0, 0, 0, 36, 0, kNoLastStory, {}};
BodyBuildState gBuildState{};
double gSavedEnvVars[kPrimGlobalVars] = {};
bool gDriverReady = false;

// The variables that describe the environment of a pass (scale, variable value, frame range, the
// projection's six position values, the mode and the north angle).
constexpr int kEnvVarIndexes[] = {0, 13, 14, 15, 36, 37, 38, 39, 40, 41, 45, 46};

}  // namespace

PrimConvState& PrimConv() { return gConv; }

int16_t InitPrimDriver() {
  // The table and the saved variables are static storage of this module: nothing to allocate that
  // can fail, but the start-up contract (0 or -108) is kept for the caller.
  gCurPrimDriver = PrimDriver{};
  std::memset(gSavedEnvVars, 0, sizeof gSavedEnvVars);
  gDriverReady = true;
  return 0;
}

void InstallPrimDriver(const PrimDriver& table, BodyBuildState** state) {
  if (!gDriverReady) InitPrimDriver();
  gConv.keptBodyCount = 0;
  gConv.modelChangeStamp = 0;
  if (state != nullptr) *state = &gBuildState;
  gCurPrimDriver = table;
}

const PrimDriver& CurPrimDriver() { return gCurPrimDriver; }

void SaveEnvVars() {
  std::memset(gSavedEnvVars, 0, sizeof gSavedEnvVars);
  for (int i : kEnvVarIndexes) gSavedEnvVars[i] = gConv.vars[i];
}

void RestoreEnvVars() {
  for (int i : kEnvVarIndexes) gConv.vars[i] = gSavedEnvVars[i];
}

void ResetPrimDriver() {
  gCurPrimDriver = PrimDriver{};
  gConv = PrimConvState{0, 0, 0, 36, 0, kNoLastStory, {}};
  std::memset(gSavedEnvVars, 0, sizeof gSavedEnvVars);
}

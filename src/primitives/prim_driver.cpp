/*
 * Holds the current primitive driver table and the state that drivers and converters share while a
 * plan is turned into 3D primitives. Installing a driver copies its table in, and the Send
 * functions then pass a primitive on through CallPrim, which skips an empty slot. The state is
 * module globals, reachable one by one or through PrimConv, which refers to the same storage.
 * Saving and restoring the environment variables works on gVars around one library part's run.
 */
#include "primitives/prim_driver.h"

#include <cmath>
#include <cstring>

#include "script/body_build_state.h"

namespace {

PrimDriver gCurPrimDriver{};
double gVars[kPrimGlobalVars] = {};
uint8_t gInstanceError = 0;
BodyBuildState gBuildState{};
double gSavedEnvVars[kPrimGlobalVars] = {};
bool gDriverReady = false;

// The variables that describe the environment of a pass (scale, variable value, frame range, the
// projection's six position values, the mode and the north angle).
constexpr int kEnvVarIndexes[] = {0, 13, 14, 15, 36, 37, 38, 39, 40, 41, 45, 46};

}  // namespace

int32_t gKeptBodyCount = 0;
int64_t gModelChangeStamp = 0;
uint8_t gPrimAbort = 0;
int32_t gArcResol = 36;
int16_t gXformCount = 0;
int16_t gLastStory = kNoLastStory;

namespace {

PrimConvState gConv{gKeptBodyCount, gModelChangeStamp, gPrimAbort, gArcResol, gXformCount, gLastStory, gVars,
                    gInstanceError};

}  // namespace

PrimConvState& PrimConv() { return gConv; }

void SetBodyStatusWord(uint16_t status) { gBuildState.status = status; }
void SetLineBodyKind(int16_t kind) { gBuildState.bodyType = kind; }

// A first index of 0 means that the body has no vectors yet. With a range of 5 to 7 the result is
// 3, so the index counts from 1.
int32_t LastSentVectIndex() {
  if (gBuildState.vectFirst == 0) return 0;
  return gBuildState.vectLast - gBuildState.vectFirst + 1;
}

int16_t InitPrimDriver() {
  // The table and the saved variables are static storage of this module: nothing to allocate that
  // can fail, but the start-up contract (0 or -108) is kept for the caller.
  gCurPrimDriver = PrimDriver{};
  std::memset(gSavedEnvVars, 0, sizeof gSavedEnvVars);
  gDriverReady = true;
  return 0;
}

// A first install without a start-up call runs InitPrimDriver itself, before the copy, because
// that call empties the table.
void InstallPrimDriver(const PrimDriver& table, BodyBuildState** state) {
  if (!gDriverReady) InitPrimDriver();
  gKeptBodyCount = 0;
  gModelChangeStamp = 0;
  if (state != nullptr) *state = &gBuildState;
  gCurPrimDriver = table;
}

const PrimDriver& CurPrimDriver() { return gCurPrimDriver; }

void SendPrimXform(int16_t code, double value) {
  // Codes 7 to 9 have 1 as their neutral value: 1.00005 is dropped there, while 0 is sent.
  if (code >= 7 && code <= 9) {
    if (std::fabs(value - 1.0) < 0.0001) return;
  } else if (std::fabs(value) < 0.0001) {
    return;
  }
  CallPrim(&PrimDriver::PrimXform, code, value);
}

void SendPrimAdd(double dx, double dy, double dz) {
  if (std::fabs(dx) < 0.0001 && std::fabs(dy) < 0.0001 && std::fabs(dz) < 0.0001) return;
  CallPrim(&PrimDriver::PrimAdd, dx, dy, dz);
}

void SendIntVarPrim(int16_t index, int16_t value) { CallPrim(&PrimDriver::PrimIntVar, index, value); }
void SendLenVarPrim(int16_t index, double value) { CallPrim(&PrimDriver::PrimLenVar, index, value); }
void SendRealVarPrim(int16_t index, double value) { CallPrim(&PrimDriver::PrimRealVar, index, value); }

void SendPrimDelAll() { CallPrim(&PrimDriver::PrimDel, gXformCount); }

// There is one save area, so a second save before the restore overwrites the first; the pairs
// cannot be nested.
void SaveEnvVars() {
  std::memset(gSavedEnvVars, 0, sizeof gSavedEnvVars);
  for (int i : kEnvVarIndexes) gSavedEnvVars[i] = gVars[i];
}

void RestoreEnvVars() {
  for (int i : kEnvVarIndexes) gVars[i] = gSavedEnvVars[i];
}

void ResetPrimDriver() {
  gCurPrimDriver = PrimDriver{};
  gKeptBodyCount = 0;
  gModelChangeStamp = 0;
  gPrimAbort = 0;
  gArcResol = 36;
  gXformCount = 0;
  gLastStory = kNoLastStory;
  gInstanceError = 0;
  std::memset(gVars, 0, sizeof gVars);
  std::memset(gSavedEnvVars, 0, sizeof gSavedEnvVars);
}

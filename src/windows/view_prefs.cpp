#include "windows/view_prefs.h"

#include <cstring>

#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "platform/toolbox/memory.h"
#include "windows/window_startup.h"

namespace {

uint8_t gViewFirst[kPlanViewBlockSize];
uint8_t gViewSecond[kPlanViewBlockSize];
uint8_t gDisplay[kDisplayOptionsSize];
tb::Handle gWinState = nullptr;

}  // namespace

void SaveViewStates() { RecordStandInCall("SaveViewStates"); }

void GetPlanViewBlocks(uint8_t first[kPlanViewBlockSize], uint8_t second[kPlanViewBlockSize]) {
  std::memcpy(first, gViewFirst, kPlanViewBlockSize);
  std::memcpy(second, gViewSecond, kPlanViewBlockSize);
}

void SetPlanViewBlocks(const uint8_t first[kPlanViewBlockSize], const uint8_t second[kPlanViewBlockSize]) {
  std::memcpy(gViewFirst, first, kPlanViewBlockSize);
  std::memcpy(gViewSecond, second, kPlanViewBlockSize);
}

void GetDisplayOptions(uint8_t block[kDisplayOptionsSize]) { std::memcpy(block, gDisplay, kDisplayOptionsSize); }
void SetDisplayOptions(const uint8_t block[kDisplayOptionsSize]) { std::memcpy(gDisplay, block, kDisplayOptionsSize); }

tb::Handle GetWinStateHdl() {
  if (gWinState == nullptr) gWinState = tb::NewHandleClear(kWinStateSize);
  return gWinState;
}

void GetWinListHdl(tb::Handle* handle, int32_t* minSize, int32_t* maxSize) {
  if (handle != nullptr) *handle = WinListRecord();
  if (minSize != nullptr) *minSize = kWinListMinSize;
  if (maxSize != nullptr) *maxSize = kWinListMaxSize;
}

void CompleteWinFonts() { RecordStandInCall("CompleteWinFonts"); }

void ResetViewPrefs() {
  std::memset(gViewFirst, 0, sizeof gViewFirst);
  std::memset(gViewSecond, 0, sizeof gViewSecond);
  std::memset(gDisplay, 0, sizeof gDisplay);
  KillHandle(&gWinState);
}

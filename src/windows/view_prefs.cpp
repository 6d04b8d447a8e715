/*
 * Passes view state between the preferences and the windows. The plan view blocks and display
 * options are byte blocks copied whole, without being interpreted, while the window and palette
 * places belong to another module and are made here on first request.
 */
#include "windows/view_prefs.h"

#include <cstring>

#include "base/handle_utils.h"
#include "platform/toolbox/memory.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_startup.h"

namespace {

uint8_t gViewFirst[kPlanViewBlockSize];
uint8_t gViewSecond[kPlanViewBlockSize];
uint8_t gDisplay[kDisplayOptionsSize];

}  // namespace

void SaveViewStates() {
  // Only the context window's view lives in the globals; StoreWinContext passes over the others,
  // whose records already hold their views.
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    const int16_t kind = GetWinKind(w);
    if (kind >= 20 && kind <= 24) StoreWinContext(w);
  }
}

// Both destinations must have 16 bytes; the array sizes in the parameters are not enforced by the
// language.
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
  if (GetWinPlaceBlock() == nullptr) NewWinPlaces();
  return GetWinPlaceBlock();
}

void GetWinListHdl(tb::Handle* handle, int32_t* minSize, int32_t* maxSize) {
  // The call with two nulls merely tests whether the palette places exist. Each output may be left
  // null, and the sizes are given even when no handle could be made.
  if (GetPaletteWinPlaces(nullptr, nullptr) == nullptr) NewWinPlaces();
  if (handle != nullptr) *handle = GetPaletteWinPlaces(nullptr, nullptr);
  if (minSize != nullptr) *minSize = kWinListMinSize;
  if (maxSize != nullptr) *maxSize = kWinListMaxSize;
}

void ResetViewState() {
  // These are arrays, so sizeof gives their full size; on a pointer parameter it would not.
  std::memset(gViewFirst, 0, sizeof gViewFirst);
  std::memset(gViewSecond, 0, sizeof gViewSecond);
  std::memset(gDisplay, 0, sizeof gDisplay);
  ClearWinPlaces();
}

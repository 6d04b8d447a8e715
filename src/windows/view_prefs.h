// The window system's blocks in the preferences file: the plan view state, the display options, the
// window-state handle and the window list.
//
// The plan view blocks and the display options are kept here as bytes, so that what the preferences
// stored comes back at the next start.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kPlanViewBlockSize = 16;
constexpr int32_t kDisplayOptionsSize = 32;
constexpr int32_t kWinStateSize = 288;  // the window places, one rectangle per kind
constexpr int32_t kWinListMinSize = 12;
constexpr int32_t kWinListMaxSize = 3072;

// Copies the view states of the open plan windows (kinds 20-24) into their window records before the
// preferences are written.
void SaveViewStates();
void GetPlanViewBlocks(uint8_t first[kPlanViewBlockSize], uint8_t second[kPlanViewBlockSize]);
void SetPlanViewBlocks(const uint8_t first[kPlanViewBlockSize], const uint8_t second[kPlanViewBlockSize]);
void GetDisplayOptions(uint8_t block[kDisplayOptionsSize]);
void SetDisplayOptions(const uint8_t block[kDisplayOptionsSize]);
// The window-state handle of fixed size (kWinStateSize): the window places of windows/window_records.h,
// made on first use; nil when memory is short.
tb::Handle GetWinStateHdl();
// The second window-state handle, the palette places, and the sizes it may take.
void GetWinListHdl(tb::Handle* handle, int32_t* minSize, int32_t* maxSize);
// When no preferences were read (none there, or a damaged file given up part way): the plan view
// blocks and the display options back to zero and the window and palette places cleared, so that
// nothing a damaged file brought before its damage places a window.
void ResetViewState();

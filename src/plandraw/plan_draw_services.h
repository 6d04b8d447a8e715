// The plan drawing services that selecting, deleting and undoing call: the erase and immediate modes
// under their older names, the element drawers by type, the view settings that the selection reads,
// and the view-state marks that a selection raises. (Whether an element shows on a story is
// plandraw/story_tests.h; window redraws are plandraw/plan_redraw.h's.)
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/quickdraw_types.h"

// The two mode bytes under their older names: EraseMode is gRemoving, ImmediateMode gRecording.
uint8_t& EraseMode();
uint8_t& ImmediateMode();

// Draws (or, with gRemoving set, takes off) element ind of the type through the drawer table: objects,
// lamps and virtual symbols with their kind, fills with their area text.
void DrwElem(ElemTypeCode type, int32_t ind);
// A room's polygon fill and its stamp, each when its flag is set (plandraw/symbol_draw.h).
void DrwRoom(int32_t room, int16_t polygon, int16_t stamp);
void DrwCamSet(int32_t camSet);
// The path of the current camera set.
void DrwCamPath();
// One hidden edge line of an old-kind roof (not drawn yet: noted in the stand-in log).
void DrwRoofEdgeLine(int32_t roof, int16_t pointA, int16_t pointB);


// View settings read by the selection.
struct PlanViewSettingsRec {
  int8_t doorWindowDisplay;  // above 0: door and window labels and dimension notes are shown
  uint8_t roomDisplay;       // 1: rooms are shown by their symbol only
  uint8_t camerasShown;      // cameras are shown in every camera set
};
PlanViewSettingsRec& PlanViewSettings();

// The view-state marks that find and marquee selection raise (MarkFoundViews).
struct FoundViewsRec {
  int16_t planState;        // 3: the plan's construction display depends on the selection
  uint8_t planUpdate;
  int16_t displayState[3];  // 2: the display depends on the selection
  uint8_t displayUpdate[3];
};
FoundViewsRec& FoundViews();

// Clears both modes, the view settings and the view-state marks.
void ResetPlanDrawServices();

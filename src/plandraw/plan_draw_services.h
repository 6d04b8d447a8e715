// The plan drawing services that selecting, deleting and undoing call: the erase and immediate modes,
// the element drawers, window redraws, the view settings that the selection reads, and the view-state
// marks that a selection raises. (Whether an element shows on a story is plandraw/story_tests.h.)
//
// Plan drawing is not built yet: every drawer records one call (what it drew, and whether the erase
// mode was on) and the redraws are counted. Tests read the record to check what would have been
// erased and drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "database/elem_head.h"
#include "platform/toolbox/quickdraw_types.h"

// The two mode bytes under their older names: EraseMode is gRemoving, ImmediateMode gRecording.
uint8_t& EraseMode();
uint8_t& ImmediateMode();

// Pseudo type codes of the drawing record for what is not one element.
constexpr ElemTypeCode kDrawCamPath = -1;   // the path of the current camera set
constexpr ElemTypeCode kDrawRoofEdge = -2;  // one hidden edge line of an old-kind roof (index: the roof)

// Draws (or, in erase mode, erases) element ind of the type.
void DrwElem(ElemTypeCode type, int32_t ind);
void DrwRoom(int32_t room, int16_t a, int16_t b);
void DrwDimNote(int32_t note);
void DrwCamSet(int32_t camSet);
void DrwCamPath();
void DrwRoofEdgeLine(int32_t roof, int16_t pointA, int16_t pointB);

// The selection marks and windows.
void DrwLastSelMarks();
void ClearSelGWorld();
bool RedrawWindow(int16_t mode, void* window);
void UpdPlanWindow();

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

struct DrawCall {
  ElemTypeCode type;
  int32_t index;
  bool erase;
  bool immediate;
  tb::GrafPtr port;  // the current port at the call
  bool penHidden;    // the port's pen was hidden
};
struct PlanDrawCalls {
  std::vector<DrawCall> draws;
  int32_t lastSelMarks = 0;
  int32_t clearSelGWorld = 0;
  int32_t redrawWindow = 0;
  int32_t updPlanWindow = 0;
};
const PlanDrawCalls& GetPlanDrawCalls();
// Clears the record, both modes, the view settings and the view-state marks.
void ResetPlanDrawServices();
// The draws of one element, counted by erase mode.
int32_t CountDraws(ElemTypeCode type, int32_t index, bool erase);

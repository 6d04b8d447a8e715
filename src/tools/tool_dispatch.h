// The tool dispatcher: the one entry through which a click in a drawing window (or Return outside
// point input, at the last input point) reaches the input tools. In a fixed order it decides whether
// the click selects, acts with the current tool on an element already selected, or starts the current
// tool's own input, and hands the point to the routine of the current tool.
//
// The tool routines, the selection click, the element actions and polygon edits and the
// point-in-polygon test are hooks, filled at start-up by the install routine of each tool's module; a
// hook still empty (a tool not built yet) does nothing, and tests put recorders in.
#pragma once

#include <cstdint>

#include "database/sel_item.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// The element point under the cursor (kind 0: none), kept current by cursor tracking and overwritten
// by the dispatcher's own snaps of a click.
SelItem& CursorHit();

// The selection item of a whole wall picked inside its body.
constexpr uint8_t kWallBodyItem = 3;
// The topmost wall of the current story on a shown layer, editable, whose filled body (the
// quadrilateral between its fitted faces) holds the click: its whole-wall item. False when none.
bool WallBodyAt(Coord click, SelItem* item);

// Modifier bits of the event that caused the click.
constexpr uint16_t kShiftKeyBit = 0x0200;
constexpr uint16_t kOptionKeyBit = 0x0800;
constexpr uint16_t kCmdKeyBit = 0x0100;
// The tracing key's position in the key map.
constexpr int16_t kTracingKey = 54;

// What the dispatcher reads of the shell besides the snap inputs: the modifiers of the click's event,
// whether the front window is a dialog (the tracing key then counts as up), the 3D element-picking
// option, the current cursor kind, the in-place text edit and point-input flags, and the region of the
// selection marks.
struct ToolClickState {
  uint16_t modifiers = 0;
  bool dialogFront = false;
  bool picking3D = false;
  int16_t cursorKind = 0;
  bool textInPlace = false;
  bool pointInputRunning = false;
  tb::RgnHandle selMarksRgn = nullptr;
};
ToolClickState& ToolClick();
// The click state read from the running loop for a click it hands to DoToolClick: the event's
// modifiers, a dialog in front, the cursor kind tracked last, the text typing and point-input flags
// and the frames of the selected texts.
void TakeToolClickState();
// Whether the tracing key is held for the click (it counts as up while a dialog is in front).
bool ToolClickTracing();

// The routines the dispatcher hands a click to.
struct ToolHooks {
  // Tool routines by tool: the click, and for some the pixel point or a further value.
  void (*arrowRect)(Coord click) = nullptr;
  void (*marquee)(Coord click) = nullptr;
  void (*inputWall)(Coord click, bool tracing) = nullptr;
  void (*inputColu)(Coord click) = nullptr;
  void (*inputWindDoor)(Coord click, int16_t tool) = nullptr;
  void (*inputSymbLight)(Coord click, int16_t tool) = nullptr;
  void (*slab)(Coord click) = nullptr;
  void (*oldRoof)(Coord click) = nullptr;
  void (*roofPlane)(Coord click) = nullptr;
  void (*inputDim)(Coord click) = nullptr;
  void (*inputRadDim)(Coord click, tb::Point pix) = nullptr;
  void (*inputLevDim)(Coord click, int32_t slab) = nullptr;
  void (*inputElDim)(Coord click) = nullptr;
  void (*inputAngDim)(Coord click) = nullptr;
  void (*inputWord)(Coord click, tb::Point pix, bool insideSel) = nullptr;
  void (*label)(Coord click) = nullptr;
  void (*inputRoom)(Coord click) = nullptr;
  void (*inputHatch)(Coord click) = nullptr;
  void (*inputLine)(Coord click) = nullptr;
  void (*arc)(Coord click) = nullptr;
  void (*spline)(Coord click) = nullptr;
  void (*hotspot)(Coord click) = nullptr;
  void (*section)(Coord click) = nullptr;
  void (*camera)(Coord click) = nullptr;
  // The selection click; the arrow click in the 3D window and the camera tool's click on the current
  // camera set (true when they acted).
  void (*selectionClick)(Coord click) = nullptr;
  bool (*arrowClick3D)(Coord click) = nullptr;
  bool (*cameraSetClick)(Coord click) = nullptr;
  // Whether the hit is a selected, editable element of the current tool's kind.
  bool (*isHitSelOfTool)(const SelItem& hit) = nullptr;
  // The current tool acts on a selected element; the whole-polygon and vertex-or-edge edits.
  void (*toolActOnElem)(const SelItem& hit) = nullptr;
  void (*polyWholeEdit)(Coord click, const SelItem& hit) = nullptr;
  void (*polyVertexEdit)(Coord click, const SelItem& hit) = nullptr;
  // The point-in-polygon test of an element's polygon: 1 inside, 2 on edge *edge, 0 outside.
  int16_t (*pointInPoly)(const SelItem& elem, Coord click, int16_t* edge) = nullptr;
};
ToolHooks& ToolRoutines();
void ResetToolDispatch();  // empty hooks, no hit, default click state

// Hands a click (model point) to the selection or the current tool. Always 0.
int16_t DoToolClick(Coord click);
// The click against the selected polygon elements of the current tool: 2 on a selected vertex item or
// an edge (hit's sub-index the edge number + 1), 1 inside, 0 nothing; hit becomes the element found.
int16_t ClickOnSelPoly(Coord click, SelItem* hit);

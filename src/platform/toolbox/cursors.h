// Cursor state: the cursor shown, its visibility and the animated cursor of the Cursor Control calls.
//
// Every change of the cursor or of its visibility reaches the screen's backend (an SDL window shows
// it, the headless screen keeps it). The system cursors 1-4 (text, cross, plus, watch) are built in;
// other ids are read from 'CURS' resources (nil when there is none or it is shorter than 68 bytes).
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

using Bits16 = uint16_t[16];

struct Cursor {
  Bits16 data;
  Bits16 mask;
  Point hotSpot;
};
static_assert(sizeof(Cursor) == 68);

using CursPtr = Cursor*;
using CursHandle = Cursor**;

constexpr int16_t iBeamCursor = 1;
constexpr int16_t crossCursor = 2;
constexpr int16_t plusCursor = 3;
constexpr int16_t watchCursor = 4;

// The standard arrow (QuickDraw's arrow cursor).
const Cursor& GetQDArrow();

// Shows the arrow and makes the cursor visible (level 0).
void InitCursor();
void SetCursor(const Cursor* crsr);
// The same handle for every call with one id; nil for an id that does not exist.
CursHandle GetCursor(int16_t cursorID);
// The cursor level goes down by one per HideCursor and up (to at most 0) per ShowCursor; the cursor
// is visible at level 0. ObscureCursor hides it until the mouse moves or a cursor is set.
void HideCursor();
void ShowCursor();
void ObscureCursor();

// Cursor Control: prepares the animated cursor (nil: the built-in frames); RotateCursor advances it
// one frame forward (counter a positive multiple of 32) or backward (a negative multiple) and shows
// the frame.
OSErr InitCursorCtl(Handle acurHandle);
void RotateCursor(int32_t counter);

// The layer's own queries and controls.
// Id of the cursor shown: 0 for the arrow, the id for a cursor from GetCursor, -2 for a frame of the
// animated cursor, -1 for any other cursor data.
int16_t GetShownCursorId();
void GetShownCursor(Cursor* out);
int16_t GetAnimCursorFrame();
int16_t GetAnimCursorFrameCount();
bool IsCursorVisible();
void MouseMovedForCursor();  // ends an ObscureCursor
void ResetCursorState();     // the arrow, visible, frame 0
void SendCursorToDisplay();  // tells a newly started backend what is shown
constexpr int16_t kAnimCursorShownId = -2;

}  // namespace tb

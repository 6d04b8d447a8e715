// Cursor tracking in the drawing windows: for every mouse move the cursor's model position is found,
// snapped to element points, edges and crossings, held by the coordinate lock and the direction
// snap, and the rubber feedback of a running input, the opening being placed and the cursor shape
// follow it. The results live in a few globals that the tools read when the click comes.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/windows.h"
#include "tools/cursor_snap.h"
#include "windows/snap_grid.h"

// Modifier bits of an event.
constexpr uint16_t kTrackCmdBit = 0x0100;
constexpr uint16_t kTrackShiftBit = 0x0200;
constexpr uint16_t kTrackCapsBit = 0x0400;
constexpr uint16_t kTrackOptionBit = 0x0800;
constexpr uint16_t kTrackControlBit = 0x1000;

// The tracking state kept between events. The event loop sets the inputs (modifiers, the running
// inputs, the background and break-poll flags) before each pass.
struct CursorTrackState {
  tb::Point prevMousePt{};
  uint8_t mouseMoved = 0;       // the mouse moved since the previous event
  Coord digitizerCoord{};       // the digitizer's position in model units
  Coord lastDigitizerCoord{};   // the digitizer position last used
  uint8_t pendingEvent = 0;     // an event was waiting at the previous call
  uint8_t forceTrack = 0;       // the next call tracks even without a move
  Coord dragAnchor{};           // the cursor at the previous step of a drag
  Coord3D cursor3D{};           // Cursor3D (zero in plan windows)
  int16_t snapCode = 0;         // the snap result of the last tracked point, for the tools
  int16_t cursorKind = 0;       // the cursor shape last chosen
  // Inputs.
  uint16_t modifiers = 0;
  bool pointInputRunning = false;
  int16_t firstPointKind = 0;   // the kind of a running first-point input (1, 4: an opening); 0 none
  bool background = false;
  bool userBreakPoll = false;
  bool polyDragOption = false;  // the polygon under input may be dragged by its inside
  tb::RgnHandle textRgn = nullptr;  // the texts' region (local pixels) that the text tool can click into
};
CursorTrackState& CursorTrack();
void ResetCursorTrack();
// CursorCoord: the cursor's model position after snapping and locks (the input tools' cursor).
Coord& CursorCoord();
Coord3D& Cursor3D();
// InputCurPt: the point that the running point input takes when it is ended (LoopTools().inputPoint):
// the tracking sets it to CursorCoord, a typed point or a key move sets it to that point.
Coord& InputCurPt();

// 1 when the mouse (or the digitizer) moved since the last call, else whether an event was pending;
// keeps the mouse-moved byte for the event loop's idle timer.
uint8_t TrackMouseMove(tb::Point where);
// Holds the pixel point one pixel inside the drawing rectangle (unless a coordinate is locked) and
// snaps the model point to the grid while the grid snap is on and nothing is locked.
void ClampAndGridSnap(tb::Point* pix, Coord* model);
// Holds the model point on the locked x, y, circle about InputRelRef or line through it.
void ApplyCoordLock(tb::Point* pix, Coord* model);
// The snapped, locked point of a pixel; hit out is the element point under it (under the grid point
// while the grid snap is on).
SnapResult SnapTrackedPoint(tb::Point* pix, Coord* model, Coord3D* pt3D, SnapRef* hitOut);
// Tracks the cursor to a local point; true when CursorCoord changed (or the tracking was forced).
bool TrackCursorPoint(tb::Point local, bool prevShift, bool forced, SnapRef* hitOut, int16_t* codeOut);
// The cursor kind that tells what the tracked point snapped to.
int16_t TrackedCursorKind(const SnapRef& hit, int16_t code);
// Moves the feedback that follows the cursor and chooses the cursor shape.
void UpdateCursorFeedback(const SnapRef& hit, int16_t code, bool updateCoordBox);
// True when the local point lies in the drawing rectangle (always while the digitizer drives the
// cursor or a user-break poll runs).
bool IsInDrawingArea(tb::Point local);
// One pass of tracking for an event in a drawing window: moved is TrackMouseMove's answer,
// eventWaiting whether a further event waits, typing whether the coordinate box takes typed input.
// The first event of a burst is not tracked; the point is tracked on a move, when forced, when shift
// changed, or with option and shift down, and the feedback follows when the point changed. True when
// the point was tracked.
bool TrackEventPass(tb::Point local, uint8_t moved, bool eventWaiting, bool typing, bool prevShift);
// Moves the cursor pixel of the lock mark (SnapInputs().cursorPix), and the mark with it while a lock
// or the grid snap shows it in a plan window.
void MoveLockMark(tb::Point pix);
// The lock mark (plandraw/lock_mark.h) shown at the cursor pixel in the current window while it is a
// plan window (class 1, not kinds 23 and 24) and a coordinate lock or the grid snap holds the
// cursor; taken away where it was shown otherwise.
void SyncLockMark();

// The cursors that windows choose themselves for a local point. The palettes, the dialog and editor
// windows and the text windows own these routines; each is null until that window code installs it
// (then the arrow is shown, and no edit field or palette item is found).
struct WindowCursorProcs {
  int16_t (*palette)(tb::WindowPtr window, tb::Point local) = nullptr;     // palettes 1 and 2
  bool (*paletteItemHit)(tb::WindowPtr window, tb::Point local) = nullptr;  // other palettes
  int16_t (*partEditor)(tb::WindowPtr window, tb::Point local) = nullptr;  // the part editor (kind 50)
  bool (*editFieldAt)(tb::WindowPtr window, tb::Point local) = nullptr;    // kinds 52 .. 56
  int16_t (*textWindow)(tb::WindowPtr window, tb::Point local) = nullptr;
};
WindowCursorProcs& WindowCursors();
// The text that the text tool is typing (its caret blinks while the cursor rests in the plan); null
// while none is typed.
tb::TEHandle& TrackedTextEdit();

// The cursor of the window parts and windows where no point is tracked; true when the cursor was
// chosen here and the tracking pass ends. A picture window in front scrolls towards the cursor.
bool IdleWindowCursor(tb::Point where);
// The cursor over the front dialog or editor window: the part editor's own, the text cursor over an
// edit field of the element data windows, else the arrow.
void DialogWindowCursor(tb::Point where);
// The cursor over the front text window, by the text window's own routine; eventWaiting is kept as
// the pending-event byte of the tracking.
void TextWindowCursor(tb::Point where, bool eventWaiting);
// The cursor when the tracked point hit nothing: the move cursor inside the marquee or a draggable
// polygon under input, the text cursor over a text box or the texts, else the tool's own (slot 0).
// While a rectangle is drawn from its fixed point the cursor stays as it is.
int16_t CursorForNothing(const SnapRef& hit, int16_t code);
// Moves the input point to a model point typed into the coordinate box or moved by the keys: the box
// shows it, the rubber feedback follows it, and the mouse pointer goes there when it lies in the
// drawing rectangle of the current window.
void SetInputPointTo(Coord pt, bool flag);

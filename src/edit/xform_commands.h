// The transform commands of the Edit menu: move, rotate, mirror and elevate the selection or copies
// of it, and multiply it; and the frame every transform command runs in (the undo step, the elements
// that take part, the reference point, the operation chosen, the second input, the end).
#pragma once

#include <cstdint>

#include "database/element_tables.h"
#include "edit/edit_xform.h"
#include "geom/elem_edges.h"
#include "geom/geom_types.h"

// ---- The frame ----

// Opens the undo step (undoNameId), fills the selected flags, asks the reference point (or takes the
// stored start point), chooses the operation and asks the parameters. *op 0: refused or cancelled.
// Without an editable selection, or with areaSelect, the elements inside the marquee take part and
// area (when given) receives a copy of the marquee area with a point handle of its own, which the
// caller disposes.
void BeginXformCmd(AreaShape* area, int16_t undoNameId, bool useStoredPt, bool areaSelect, int32_t nCopies, bool inPlace,
                   int32_t* wallInd, int16_t* op);
// Edits given in a 3D window are not carried over to the floor plan yet (unless 3D editing is on),
// and a section or elevation window is not raised: with the front window refusing the kind, a
// transform beeps (true) and changes nothing.
bool RefusedByFrontWindow(XformKind kind);
// The virtual symbols of a section or elevation window take part only in what the plan elements
// behind them can follow. With other elements selected besides, a rotation, a mirror, several copies
// or a copy drop the symbols (their selected flags cleared) and the rest goes on (true). With only
// symbols selected, a rotation or mirror is refused (flags cleared, false); door and window symbols
// may be moved and copied; other symbols only moved once in place (else flags cleared, false).
// Without selected symbols: true.
bool CheckVirtSySel(int32_t nCopies, bool inPlace);
// True when virtual symbols and nothing else have their selected flags set; *allKinds11or12 (when
// given) tells whether every selected symbol stands for a window or a door.
bool OnlyVirtSySel(bool* allKinds11or12);
bool InputXformRefPt(Coord* pt);
bool InputXformParams(int16_t op, int32_t wallInd, Coord refPt);
void PrepXformSelFlags(int16_t op, int32_t wallInd);
// Closes the step (taking it back when memory ran out), restores the tool and sets the kind to 0.
// After a successful command with no selection list the marquee follows the transformation.
void EndXformCmd(int16_t undoNameId, int16_t op);
// The marquee moved by the current edit transformation: a polygon point by point, a box by its
// corners (a box that turned becomes a rotated box).
void XformSelArea();

// The outline that follows the cursor while the last point of a transform is given: the plan box of
// each selected element (of the dimensions alone with op 2), or of them all when there are many, in
// the input coordinate buffer. False (no outline) when nothing selected has a box, or when the buffer
// cannot be had (MemFullFlag). ClearXformFeedback drops the outline and its figure flags.
bool SetSelBoxFeedback(int16_t op);
// The outline of selection item itemNo alone, by its kind: a wall's or column's corners, an
// opening's piece of wall, a polygon (with op 4 only the contour of the item's vertex), a line's
// ends, an arc or circle (drawn as one), the corners of an object, picture or text block, a
// hotspot's small square, a section line's points; a kind without one shows its box. False when the
// buffer cannot be had (MemFullFlag).
bool SetSelItemFeedback(int32_t itemNo, int16_t op, int32_t wallInd);
// The dragged edge of an opening (kind 1 door, 2 window) resized in its wall wallInd: its two corners
// on the begin side when XformOpeningSide says the begin side is dragged, else on the end side.
// False (no outline) for a wall index below 1 or an opening or wall that is not there, and when the
// buffer cannot be had (MemFullFlag).
bool SetOpeningFeedback(int32_t openingInd, int16_t kind, int32_t wallInd);
// The outline of a slab, new roof, room or fill (type) as the outline in the buffer: every contour,
// or with vertex > 0 only the contour holding that vertex. False when it has fewer than 3 points,
// the element is not a live one of those types, or the buffer cannot be had (MemFullFlag).
bool SetInputPolyFromElem(ElemTypeCode type, int32_t ind, int32_t vertex = 0);
void ClearXformFeedback();

// The start point a drag hands to the move command (useStoredPt).
void SetXformStartPt(Coord pt);

// ---- The commands ----

// The multiply settings: kind 1 move, 2 rotate, 5 elevate; the count; the elevation step (metres);
// distribute: the value given is the total for all copies.
struct MultiplySettings {
  int16_t kind = 1;
  int16_t count = 1;
  double elevStep = 0.0;
  uint8_t distribute = 0;
};
MultiplySettings& CurMultiplySettings();
// Back to move, 1 copy, no elevation, per step (a new or opened plan).
void ResetMultiplySettings();

void SetInPlaceFlag(bool inPlace);
bool GetInPlaceFlag();

void DoXformCopyCmd(XformKind kind, int32_t count, bool inPlace, bool withElev, bool useStoredPt);
void DoMoveCmd(int32_t count, bool inPlace, bool withElev, bool useStoredPt);
// The selection dragged with the arrow tool: moved in place from the press point to where the mouse
// is released (one undo step, as Edit > Move).
void MoveSelectionByDrag(Coord pressed);
void DoRotateCmd(int32_t count, bool inPlace, bool withElev);
void DoMirrorCmd(bool inPlace);
// ask: the elevation dialog is confirmed first and the elements themselves are raised; without it
// (from multiply) copies are made.
void DoElevateCmd(int32_t count, bool ask);
void DoMultiplyCmd();

// The dialogs the commands show; the program installs them at start-up. Without them elevate and
// multiply do nothing.
struct XformDialogProcs {
  bool (*multiplyDlg)(MultiplySettings* settings);  // true on OK, the settings changed then
  bool (*elevateDlg)(double* step);                  // true on OK
};
void SetXformDialogProcs(const XformDialogProcs& procs);

// Edit menu items 22 to 29 (move, rotate, mirror, their copies, elevate, multiply); false for other
// items.
bool DoXformMenuItem(int16_t item);

// The state of the editing command that is running, as the dimension and room updates read it: the
// edit transformation with the operations that apply it to points, directions and texts, the
// conversion flag of the copy command and the record of the last polygon edit; and the text helper that cuts a name before its number.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "tools/poly_edit_state.h"

// The edit transformation of the running command, one for the whole run, zero at start-up and set
// back to kind 0 when a command ends. kind: 0 none, 1 move by vector, 2 rotation about centre by
// rotAngle (its sine and cosine always recomputed with it), 3 mirror about the axis through centre
// with the unit direction axisDir (axisAngle its direction angle), 4 stretch (moves the points it is
// given like a move), 5 elevate (acts only through zOffset), 6 resize (done by the resize code).
enum : int16_t {
  kXformNone = 0,
  kXformMove = 1,
  kXformRotate = 2,
  kXformMirror = 3,
  kXformStretch = 4,
  kXformElevate = 5,
  kXformResize = 6,
};
using XformKind = int16_t;
struct EditXform {
  XformKind kind = kXformNone;
  Coord centre{};
  Coord vector{};  // kinds 1 and 4; (0, step) for an elevation given in a section window
  double rotAngle = 0.0;
  double rotSin = 0.0;
  double rotCos = 1.0;
  uint8_t clockwise = 0;  // the rotation was entered clockwise
  Coord axisDir{1.0, 0.0};
  double axisAngle = 0.0;  // in [0, 2 pi)
  double zOffset = 0.0;    // elevation added to the copy being made, metres
  double elevStep = 0.0;   // elevation step per copy, metres
  uint8_t divideElev = 0;  // elevStep is the total for all copies, divided in equal parts
};
EditXform& CurEditXform();
// Convenience set-ups of the running command's transformation (the sine and cosine, the axis
// direction and its angle are derived).
void SetMoveXform(Coord vector);
void SetRotateXform(Coord centre, double angle);
void SetRotAngle(double angle);
void SetMirrorXform(Coord centre, double axisAngle);
void ClearEditXform();

// The operation of the running transform command: 0 refused or cancelled, 1 every selected
// element, 2 dimensions only, 3 doors and windows within one wall (wall kept beside), 4 one contour
// of one polygon element.
enum : int16_t { kXformOpNone = 0, kXformOpGeneral = 1, kXformOpDims = 2, kXformOpOpenings = 3, kXformOpContour = 4 };
struct XformOpState {
  int16_t op = kXformOpNone;
  int32_t wall = 0;            // op 3: the wall whose openings move
  int16_t firstStory = 0;      // the story range the command covers
  int16_t lastStory = 0;
  bool marqueePoly = false;    // a marquee polygon of polygon input exists
};
XformOpState& XformOp();

// Applies the transformation to a point in place: kinds 1 and 4 translate, 2 rotates, 3 mirrors;
// the others leave it.
void XformCoord(Coord* pt);
// Applies the rotation or mirror part to a direction held as two doubles.
void XformDir(double* x, double* y);
// a + rotAngle, less 2 pi once when above 2 pi (exactly 2 pi stays).
void RotateAngle(double* a);
// 2 axisAngle - a, brought into [0, 2 pi].
void MirrorAngle(double* a);
// Transforms a dimension or area text record in place: a mirrored text moves to the image of its
// old end and turns by pi so it keeps reading left to right; a rotated one turns; then its position.
void XformNote(Note* note);
// Moves a stored Note's position with the transformation and turns its angle, keeping it readable
// (a text turned by half a turn is anchored at its far end, so it covers the same place); stored.
void XformNoteAt(int32_t noteInd);
// Turns a dimension text's angle in place and keeps it readable (an angle in
// (pi/2 + 0.0001, 3 pi/2 + 0.0001) gets pi added); a move returns at once. Not stored.
void XformUprightAngle(Note* note);
// Adds offset to a Label's anchor (moveAnchor) and to its elbow, end and text position (moveText);
// stored.
void OffsetLabelParts(int32_t labelInd, Coord offset, bool moveAnchor, bool moveText);

// The copy command's conversion flag (lines measured as wall ends, arcs and circles as hotspots).
bool& CopyConvFlag();

// The record of the polygon edit that just ran: CurPolyEdit() of tools/poly_edit_state.h.

// Cuts the zero-terminated text in place at its first decimal digit, or after eight characters when
// no digit comes before; a minus sign just before the digit is cut off too.
void TextBeforeDigit(char* text);
inline void CutTextAtDigit(char* text) { TextBeforeDigit(text); }

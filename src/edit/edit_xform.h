// The state of the editing command that is running, as the dimension and room updates read it: the
// edit transformation with the operations that apply it to points, directions and texts, the
// conversion flag of the copy command, the split list of the cut command and the record of the last
// polygon edit; and the text helper that cuts a name before its number.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The edit transformation. kind: 0 none, 1 move by offset, 2 rotation about centre by angle (its
// cosine and sine kept beside it), 3 mirror about the axis through centre with the unit direction
// axisDir (axisAngle its direction angle), 4 stretch, 5 change of elevation.
enum : int16_t {
  kXformNone = 0,
  kXformMove = 1,
  kXformRotate = 2,
  kXformMirror = 3,
  kXformStretch = 4,
  kXformElevate = 5,
};
struct EditXform {
  int16_t kind = kXformNone;
  Coord offset{};
  Coord centre{};
  double angle = 0.0;
  double cosA = 1.0;
  double sinA = 0.0;
  Coord axisDir{1.0, 0.0};
  double axisAngle = 0.0;
};
EditXform& CurEditXform();
// Convenience set-ups of the running command's transformation (the cosine and sine, the axis
// direction and its angle are derived).
void SetMoveXform(Coord offset);
void SetRotateXform(Coord centre, double angle);
void SetMirrorXform(Coord centre, double axisAngle);
void ClearEditXform();

// Applies the transformation to a point in place: move, rotation and mirror; other kinds leave it.
void XformCoord(Coord* pt);
// Applies it to a direction (the centre taken as the origin, a move changes nothing).
void XformVector(Coord* v);
// Turns a text angle with the transformation (a rotation adds its angle, a mirror gives twice the
// axis angle less the angle) and brings it into 0 .. 2 pi; other kinds leave it.
double XformAngle(double angle);
// Turns a Note's angle with the transformation and keeps it readable: an angle in
// (pi/2 + 0.0001, 3 pi/2 + 0.0001) gets pi added. The record is changed in memory only.
void XformNoteAngle(Note* note);
// Moves a stored Note's position with the transformation and turns its angle, keeping it readable
// (a text turned by half a turn is anchored at its far end, so it covers the same place); stored.
void XformNote(int32_t noteInd);

// The copy command's conversion flag (lines measured as wall ends, arcs and circles as hotspots).
bool& CopyConvFlag();

// One entry of the cut command's split list: the change code of the split element's table, the
// many-pieces flag and the two piece numbers (or, with manyPieces, the count of entries that follow
// as the first and second int32 of each).
struct SplitEntry {
  int16_t changeCode;
  uint8_t byte2;
  uint8_t manyPieces;
  int32_t first;
  int32_t second;
};
static_assert(sizeof(SplitEntry) == 12);
std::vector<SplitEntry>& CurSplitList();

// The record of the polygon edit that just ran: the element kind and index of the edited polygon,
// the first vertex affected, the change of the vertex count, and an optional renumbering table
// (per old vertex 1..n the new element index and the new vertex number, 0 when the vertex is gone).
struct PolyRenumber {
  int32_t elemInd;
  int32_t vertex;
};
struct PolyEditRec {
  uint8_t kind = 0;
  int32_t elemInd = 0;
  int16_t firstVertex = 0;
  int16_t countChange = 0;
  bool hasTable = false;
  std::vector<PolyRenumber> table;  // entry 0 is vertex 1
};
PolyEditRec& CurPolyEdit();
void ClearPolyEdit();

// Cuts the zero-terminated text in place at its first decimal digit, or after eight characters when
// no digit comes before; a minus sign just before the cut is cut off too.
void CutTextAtDigit(char* text);

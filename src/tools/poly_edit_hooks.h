// What the polygon edits of the element tools reach of the element editing and the dialogs above
// them: the corner of two edges moved sideways, the fillet of a vertex, the length dialog and the
// copy of a label. Filled at start-up; an empty entry makes its edit fail soundly (no corner: the
// offset is rejected; no fillet or dialog: the rounding is not offered; no copy: no label).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

struct PolyEditHooks {
  // The new vertex B when the edges A-B and B-C (straight for arc index -1, else an arc about its
  // centre sweeping its angle) move to their left by m, as movePrev and moveNext say; with sideFlag
  // a positive m moves into the corner. False when the moved edges do not meet.
  bool (*offsetPolyVertex)(Coord a, Coord b, Coord c, int32_t prevArc, Coord prevCentre, double prevAng,
                           int32_t nextArc, Coord nextCentre, double nextAng, bool movePrev, bool moveNext,
                           double m, bool sideFlag, Coord* out) = nullptr;
  // The largest fillet radius at a vertex, and the fillet of the vertex by radius (0 done).
  double (*maxFilletRadius)(const PolySubRec* poly, int32_t vertex) = nullptr;
  int16_t (*filletPolyVertex)(PolySubRec* poly, int32_t vertex, double radius) = nullptr;
  // The length dialog at a pixel point with a maximum: true and *value when confirmed.
  bool (*lengthValueDlg)(tb::Point where, double maxValue, double* value) = nullptr;
  // A copy of a label for a new owner whose unique id is ownerUnId (a label showing its owner's id
  // shows that one); 0 when none could be made.
  int32_t (*dupLabel)(int32_t label, int32_t newOwner, int32_t ownerUnId) = nullptr;
  // Moves a label's anchor and/or its other points by the vector, stored.
  void (*moveLabelBy)(int32_t label, Coord vector, bool moveAnchor, bool moveRest) = nullptr;
  // Copies of the gables, doors and windows of the Wall2 a new polygon owner replaces, hung on the
  // new record (which still names the old one's chains); false when they could not be made (the new
  // record is then freed and the memory flag raised).
  bool (*dupWall2Dependants)(int32_t newWall2, int32_t oldWall2) = nullptr;
  // The wall surfaces of a room recomputed (a room made from a piece of another).
  void (*calcRoomWallSurf)(Room* room) = nullptr;
  // The fill's area and its area text recomputed from its polygon.
  void (*updHatchAreaText)(int32_t hatch) = nullptr;
};
PolyEditHooks& PolyEditRoutines();

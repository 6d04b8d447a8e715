/*
 * Builds the polygon of a wall or one of its openings from the stored records and puts it in the
 * shared coordinate buffer. Validation and point building come first, so the buffer is touched
 * only once the points are complete.
 */
#include "walls/wall_outline_buf.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "geom/angles_arcs.h"
#include "geom/wall_geometry.h"
#include "walls/wall_gaps.h"
#include "walls/wall_geom_work.h"

bool WallOutlineToBuf(int32_t wallInd, const int32_t* opening, int16_t kind) {
  Wall wall;
  Coord beg, end;
  if (!ReadWallRec(wallInd, &wall) || !ReadWallNodes(wall, &beg, &end)) return false;
  Coord corners[4];
  if (opening != nullptr) {
    // Any other kind gives type 0 and is refused.
    const ElemTypeCode type = kind == 1 ? kDoorType : kind == 2 ? kWindType : 0;
    if (type == 0 || *opening < 1 || *opening > GetElemCount(type, nullptr, false)) return false;
    CalcOpeningCorners(*opening, &wall, corners, nullptr, nullptr, kind);
  } else {
    CalcWallCorners(&wall, corners, nullptr);
  }

  std::vector<Coord> pts;
  if (std::fabs(wall.arcAngle) < kWallArcEps) {
    pts.assign(corners, corners + 4);
  } else {
    Coord centre;
    CalcArcCenter(&beg, &end, wall.arcAngle, &centre);
    const bool clockwise = wall.arcAngle < 0.0;
    ArcChordPointsAbout(centre, corners[0], CalcArcSweep(&centre, &corners[0], &corners[1], clockwise), &pts);
    // The sweep is measured begin to end in the wall's turning direction, then negated, because
    // this face starts at its end corner and must run back to close the polygon.
    ArcChordPointsAbout(centre, corners[2], -CalcArcSweep(&centre, &corners[3], &corners[2], clockwise), &pts);
  }
  const int32_t n = static_cast<int32_t>(pts.size());
  if (!SetCoordBufSize(n)) return false;
  PutCoordBuf(n, pts.data());
  return true;
}

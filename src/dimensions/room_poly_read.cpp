#include "dimensions/room_poly_read.h"

#include <cmath>

#include "database/heap_blocks.h"
#include "geom/geom_tolerances.h"

double RoomPolyData::ArcAt(int32_t i) const {
  for (const PolyArc& a : arcs) {
    if (a.begInd == i) return a.arcAng;
  }
  return 0.0;
}

bool ReadRoomPoly(int32_t polyInd, RoomPolyData* out) {
  if (out == nullptr) return false;
  bool sound = polyInd > 0 && ReadPolyMemo(polyInd, &out->coords, &out->ends, &out->arcs);
  sound = sound && out->ends.size() >= 2 && out->ends[0] == 0 && out->coords.size() >= 2;
  for (int32_t k = 1; sound && k <= out->nContours(); ++k) {
    // At least two points per contour: a point and its closing repeat.
    sound = out->Last(k) >= out->First(k) + 1 && out->Last(k) <= out->nPoints();
  }
  for (size_t a = 0; sound && a < out->arcs.size(); ++a) {
    const PolyArc& arc = out->arcs[a];
    sound = arc.begInd >= 1 && arc.begInd < out->nPoints() && std::isfinite(arc.arcAng) &&
            std::fabs(arc.arcAng) > LenEps && std::fabs(arc.arcAng) < kTwoPi;
    // The edge must lie inside one contour: its begin is no contour's last point.
    for (int32_t k = 1; sound && k <= out->nContours(); ++k) sound = arc.begInd != out->Last(k);
  }
  if (!sound) {
    out->coords.clear();
    out->ends.clear();
    out->arcs.clear();
  }
  return sound;
}

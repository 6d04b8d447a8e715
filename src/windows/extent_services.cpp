#include "windows/extent_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/elem_record_fields.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"

namespace ef = elemfields;

namespace {

void Widen(Box* box, Coord p) {
  if (p.x < box->xMin) box->xMin = p.x;
  if (p.x > box->xMax) box->xMax = p.x;
  if (p.y < box->yMin) box->yMin = p.y;
  if (p.y > box->yMax) box->yMax = p.y;
}

void WidenBox(Box* box, const Box& b) {
  Widen(box, {b.xMin, b.yMin});
  Widen(box, {b.xMax, b.yMax});
}

int Quadrant(Coord d) {
  if (d.y > 0.0) return d.x > 0.0 ? 1 : 2;
  return d.x > 0.0 ? 4 : 3;
}

// Widens box by the arc of arcAngle from b to e (ends swapped for a clockwise arc).
void WidenByArc(Box* box, Coord b, Coord e, double arcAngle) {
  Coord c;
  CalcArcCenter(&b, &e, arcAngle, &c);
  Box arcBox;
  if (arcAngle < 0.0) CalcArcBox(&arcBox, &e, &b, &c);
  else CalcArcBox(&arcBox, &b, &e, &c);
  WidenBox(box, arcBox);
}

// With the filter only elements on the current story and on a layer that is not hidden count.
bool Counts(const ElemHead& head, bool filter) {
  if (!filter) return true;
  if (head.story != GetCurStory()) return false;
  const char* rec = GetAttrRec(kAttrLayer, head.layer);
  if (rec == nullptr) return true;
  int16_t flags;
  std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), sizeof flags);
  return (flags & kLayerHidden) == 0;
}

void AddBand(Box* box, Coord b, Coord e, double begOff, double endOff, double begThick, double endThick,
             double arc, uint8_t side) {
  Coord ring[6];
  CalcBandPoly(&b, &e, ring, begOff, endOff, begThick, endThick, arc, side);
  for (int i = 1; i <= 4; ++i) Widen(box, ring[i]);
  if (std::fabs(arc) >= kWallArcEps) {
    WidenByArc(box, ring[1], ring[2], arc);
    WidenByArc(box, ring[4], ring[3], arc);
  }
}

}  // namespace

void CalcArcBox(const Coord* beg, const Coord* end, const Coord* centre, Box* box) {
  const Coord c = *centre, b = *beg, e = *end;
  const Coord db{b.x - c.x, b.y - c.y}, de{e.x - c.x, e.y - c.y};
  const double r = std::hypot(db.x, db.y);
  *box = {std::min(b.x, e.x), std::min(b.y, e.y), std::max(b.x, e.x), std::max(b.y, e.y)};
  int q = Quadrant(db);
  const int qe = Quadrant(de);
  if (q == qe) {
    if (CrossVect(db, de) < 0.0) *box = {c.x - r, c.y - r, c.x + r, c.y + r};
    return;
  }
  // The axis points passed going counter-clockwise from the begin quadrant to the end quadrant.
  while (q != qe) {
    switch (q) {
      case 1: box->yMax = std::max(box->yMax, c.y + r); break;  // 90 degrees
      case 2: box->xMin = std::min(box->xMin, c.x - r); break;  // 180
      case 3: box->yMin = std::min(box->yMin, c.y - r); break;  // 270
      default: box->xMax = std::max(box->xMax, c.x + r); break;  // 0
    }
    q = q % 4 + 1;
  }
}

void AddRotatedBox(const PolySubRec* poly, Box* box, bool rotate, double angle) {
  const int32_t n = std::min(poly->pointCount, GetPolyPointCount(poly->poly));
  const int32_t arcs = std::min(poly->arcCount, GetPolyArcCount(poly->poly));
  const double s = std::sin(angle), c = std::cos(angle);
  auto point = [&](int32_t i, Coord* p) {
    if (!GetPolyCoord(poly->poly, i, p)) return false;
    if (rotate) RotVect(p, p, s, c);
    return true;
  };
  Coord p;
  for (int32_t i = 1; i <= n; ++i) {
    if (point(i, &p)) Widen(box, p);
  }
  const PolyArc* arcArr = GetPolyArcs(poly->poly);
  for (int32_t a = 0; arcArr != nullptr && a < arcs; ++a) {
    PolyArc arc;
    std::memcpy(&arc, arcArr + a, sizeof arc);
    Coord b, e;
    if (arc.begInd < 1 || arc.endInd > n || !point(arc.begInd, &b) || !point(arc.endInd, &e)) continue;
    WidenByArc(box, b, e, arc.arcAng);
  }
}

void AddWallExtent(const Wall* wall, int32_t ind, Box* box, bool filter) {
  Wall rec;
  std::memcpy(&rec, wall != nullptr ? static_cast<const void*>(wall) : GetWallRec(ind), sizeof rec);
  if (!Counts(rec.head, filter)) return;
  const Coord b = reinterpret_cast<const Node*>(GetNodeRec(rec.begNode))->pos;
  const Coord e = reinterpret_cast<const Node*>(GetNodeRec(rec.endNode))->pos;
  AddBand(box, b, e, rec.offset, rec.offset, rec.thick, rec.thick, rec.arcAngle, 1);
}

void AddWall2Extent(const Wall2* wall2, int32_t ind, Box* box, bool filter) {
  Wall2 rec;
  std::memcpy(&rec, wall2 != nullptr ? static_cast<const void*>(wall2) : GetWall2Rec(ind), sizeof rec);
  if (!Counts(rec.head, filter)) return;
  if (rec.outline.pointCount > 0 && GetPolyPointCount(rec.outline.poly) > 0) {
    AddRotatedBox(&rec.outline, box, false, 0.0);
    return;
  }
  AddBand(box, rec.begC, rec.endC, ef::Read<double>(&rec, ef::kWall2BegOffset),
          ef::Read<double>(&rec, ef::kWall2EndOffset), ef::Read<double>(&rec, ef::kWall2BegThick),
          ef::Read<double>(&rec, ef::kWall2EndThick), rec.arcAngle, ef::Read<uint8_t>(&rec, ef::kWall2Side));
}

void AddColuExtent(const Colu* colu, int32_t ind, Box* box, bool filter) {
  Colu rec;
  std::memcpy(&rec, colu != nullptr ? static_cast<const void*>(colu) : GetColuRec(ind), sizeof rec);
  if (!Counts(rec.head, filter)) return;
  Coord core[4], veneer[4];
  CalcColuCorners(&rec, core, veneer);
  for (const Coord& p : veneer) Widen(box, p);
}

void AddOldRoofExtent(int32_t oldRoofInd, Box* box, bool filter) {
  OldRoof rec;
  std::memcpy(&rec, GetOldRoofRec(oldRoofInd), sizeof rec);
  if (!Counts(rec.head, filter)) return;
  const int32_t n = GetOldRoofPointCount(&rec);
  Coord p;
  for (int32_t i = 1; i <= n; ++i) {
    if (GetOldRoofPoint(&rec, i, &p)) Widen(box, p);
  }
}

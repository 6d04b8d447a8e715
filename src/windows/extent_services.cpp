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
#include "geom/elem_ref_points.h"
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

namespace {

template <typename T>
T CopyRec(ElemTypeCode type, int32_t ind) {
  T rec;
  std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
  return rec;
}

// A cached box counts once something was stored in it.
void WidenByCachedBox(Box* box, const Box& b) {
  if (b.xMin > b.xMax || b.yMin > b.yMax) return;
  if (b.xMin == 0.0 && b.yMin == 0.0 && b.xMax == 0.0 && b.yMax == 0.0) return;
  WidenBox(box, b);
}

void WidenByBox3D(Box* box, const Box3D& b) { WidenByCachedBox(box, Box{b.xMin, b.yMin, b.xMax, b.yMax}); }

}  // namespace

void AddElemExtent(ElemTypeCode type, int32_t ind, Box* box, bool filter) {
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return;
  const ElemHead* head = GetElemRec(type, ind);
  if (head == nullptr || head->state <= 0) return;
  if (!Counts(*head, filter)) return;
  switch (type) {
    case kWallType: AddWallExtent(nullptr, ind, box, false); return;
    case kWall2Type: AddWall2Extent(nullptr, ind, box, false); return;
    case kColuType: AddColuExtent(nullptr, ind, box, false); return;
    case kOldRoofType: AddOldRoofExtent(ind, box, false); return;
    case kWindType:
    case kDoorType: {
      const int16_t kind = type == kWindType ? 2 : 1;
      const int32_t wallInd = GetOpeningWall(ind, kind);
      if (wallInd < 1 || wallInd > GetElemCount(kWallType, nullptr, false)) return;
      const Wall wall = CopyRec<Wall>(kWallType, wallInd);
      Coord corners[4];
      int16_t n = 0;
      CalcOpeningCorners(ind, &wall, corners, &n, nullptr, kind);
      for (const Coord& p : corners) Widen(box, p);
      return;
    }
    case kSymbType:
    case kLightType:
    case kVirtSyType: {
      const Symb s = CopyRec<Symb>(type, ind);
      WidenByBox3D(box, s.box3D);
      Widen(box, s.pos);
      return;
    }
    case kRoomType: {
      const Room r = CopyRec<Room>(type, ind);
      WidenByCachedBox(box, r.box);
      AddRotatedBox(&r.poly, box, false, 0.0);
      return;
    }
    case kCeilType: {
      const Ceil c = CopyRec<Ceil>(type, ind);
      AddRotatedBox(&c.poly, box, false, 0.0);
      return;
    }
    case kNewRoofType: {
      const NewRoof r = CopyRec<NewRoof>(type, ind);
      AddRotatedBox(&r.poly, box, false, 0.0);
      Widen(box, r.pivotBeg);
      Widen(box, r.pivotEnd);
      return;
    }
    case kHatchType: {
      const Hatch h = CopyRec<Hatch>(type, ind);
      AddRotatedBox(&h.poly, box, false, 0.0);
      return;
    }
    case kNoteType: {
      const Note n = CopyRec<Note>(type, ind);
      WidenByCachedBox(box, n.box);
      Widen(box, n.pos);
      return;
    }
    case kLabelType: {
      const Label l = CopyRec<Label>(type, ind);
      WidenByCachedBox(box, l.box);
      Widen(box, l.pointerPt1);
      Widen(box, l.elbow);
      Widen(box, l.pointerPt2);
      return;
    }
    case kWordType: Widen(box, CopyRec<Word>(type, ind).anchor); return;
    case kDimType: WidenByCachedBox(box, CopyRec<Dim>(type, ind).box); return;
    case kDimElemType: Widen(box, CopyRec<DimElem>(type, ind).pt); return;
    case kLevDimType: Widen(box, CopyRec<LevDim>(type, ind).pt); return;
    case kElDimType: Widen(box, CopyRec<ElDim>(type, ind).pt); return;
    case kRadDimType: {
      const RadDim r = CopyRec<RadDim>(type, ind);
      for (const Coord& p : {r.pt1, r.pt2, r.pt3, r.pt4}) Widen(box, p);
      return;
    }
    case kAngDimType: {
      const AngDim a = CopyRec<AngDim>(type, ind);
      WidenByCachedBox(box, a.box);
      Widen(box, a.arcPt);
      Widen(box, a.vertex);
      return;
    }
    case kWinDimType: WidenByCachedBox(box, CopyRec<WinDim>(type, ind).box); return;
    case kLineType: {
      const Line l = CopyRec<Line>(type, ind);
      Widen(box, l.beg);
      Widen(box, l.end);
      return;
    }
    case kArcType:
    case kCircType: {
      const Arc a = CopyRec<Arc>(type, ind);
      const double ratio = a.rsv120[1];
      double r = std::fabs(a.radius);
      if (std::fabs(ratio) > 1e-9) r = std::max(r, std::fabs(a.radius / ratio));
      if (!std::isfinite(r)) return;
      Widen(box, Coord{a.centre.x - r, a.centre.y - r});
      Widen(box, Coord{a.centre.x + r, a.centre.y + r});
      return;
    }
    case kSplineType: WidenByCachedBox(box, CopyRec<Spline>(type, ind).box); return;
    case kPictObjType: {
      const PictObj p = CopyRec<PictObj>(type, ind);
      Coord corners[4];
      GetPictObjCorners(&p, corners);
      for (const Coord& c : corners) Widen(box, c);
      return;
    }
    case kHotType: Widen(box, CopyRec<Hot>(type, ind).pt); return;
    case kCutPlaneType: {
      const CutPlane c = CopyRec<CutPlane>(type, ind);
      const int32_t n = std::clamp<int32_t>(c.pointCount, 0, 10);
      for (int32_t i = 0; i < n; ++i) Widen(box, c.pts[i]);
      return;
    }
    case kCameraType: {
      const Camera c = CopyRec<Camera>(type, ind);
      Widen(box, Coord{c.pos.x, c.pos.y});
      Widen(box, Coord{c.target.x, c.target.y});
      return;
    }
    default:
      return;
  }
}

/*
 * Builds plan boxes by widening: the adders only grow the box they are given, so a caller starts
 * from a real box or from the inverted kStartBox. Two switches over the element type do the
 * measuring. AddElemExtent takes one element from its stored geometry, while AddExtentOf, which
 * GetDrawingExtent runs over its list of types, also tests story and layer and allows for markers
 * and text. GetDrawingExtent turns the sum into a raw or a fitted result and may update the shared
 * drawn box. Marker and text sizes are paper sizes, so that result varies with the drawing scale.
 */
#include "windows/extent_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "attributes/attr_store.h"
#include "database/table_reads.h"
#include "platform/toolbox/memory.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/text_measure.h"
#include "database/plan_db.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/elem_extents.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/points_boxes.h"
#include "geom/polynomials.h"
#include "geom/splines.h"
#include "geom/wall_geometry.h"
#include "plandraw/constr_draw.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_markers.h"
#include "plandraw/story_tests.h"
#include "windows/view_contexts.h"

namespace ef = elemfields;

namespace {

// The four tests are independent, without else: on an inverted start box the first point has to
// set both the minimum and the maximum. A NaN coordinate fails its comparisons and leaves the side
// as it was.
void Widen(Box* box, Coord p) {
  if (p.x < box->xMin) box->xMin = p.x;
  if (p.x > box->xMax) box->xMax = p.x;
  if (p.y < box->yMin) box->yMin = p.y;
  if (p.y > box->yMax) box->yMax = p.y;
}

// Two opposite corners are enough. An inverted b would spread the box to b's start values, so
// boxes that may be unset go through WidenByCachedBox.
void WidenBox(Box* box, const Box& b) {
  Widen(box, {b.xMin, b.yMin});
  Widen(box, {b.xMax, b.yMax});
}

// Copies the record out of the table by value. Neither the index nor the pointer is tested here,
// so the caller must have checked that the record exists.
template <typename T>
T CopyRec(ElemTypeCode type, int32_t ind) {
  T rec;
  std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
  return rec;
}

// A cached box counts once something was stored in it.
void WidenByCachedBox(Box* box, const Box& b) {
  if (b.xMin > b.xMax || b.yMin > b.yMax) return;
  // Four exact zeros are read as nothing stored; otherwise they would pull the origin into the
  // extent. A flat box such as {0, 0, 5, 0} still counts.
  if (b.xMin == 0.0 && b.yMin == 0.0 && b.xMax == 0.0 && b.yMax == 0.0) return;
  WidenBox(box, b);
}

// The height range is dropped, since the extent is a plan box.
void WidenByBox3D(Box* box, const Box3D& b) { WidenByCachedBox(box, Box{b.xMin, b.yMin, b.xMax, b.yMax}); }

}  // namespace

void AddHatchExtent(const Hatch& hatch, Box* box) { AddRotatedBox(&hatch.poly, box, false, 0.0); }

void AddElemExtent(ElemTypeCode type, int32_t ind, Box* box, bool filter) {
  // Element indexes start at 1, and the count itself is a valid index.
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return;
  const ElemHead* head = GetElemRec(type, ind);
  if (head == nullptr || head->state <= 0) return;
  if (!IsExtentElemShown(*head, filter)) return;
  switch (type) {
    case kWallType: AddWallExtent(nullptr, ind, box, false); return;
    case kWall2Type: AddWall2Extent(nullptr, ind, box, false); return;
    case kColuType: AddColuExtent(nullptr, ind, box, false); return;
    case kOldRoofType: AddOldRoofExtent(ind, box, false); return;
    case kWindType:
    case kDoorType: {
      // Openings are told apart by a kind number, 2 for windows and 1 for doors, which both the
      // wall lookup and the corner calculation need.
      const int16_t kind = type == kWindType ? 2 : 1;
      const int32_t wallInd = GetOpeningWall(ind, kind);
      // The corners are worked out from the wall's record, so an opening without a valid wall adds
      // nothing.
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
      // The position is added as well, so a symbol whose box was never stored still counts as a
      // point.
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
      // The pivot line may lie outside the polygon, so its ends are added separately.
      Widen(box, r.pivotBeg);
      Widen(box, r.pivotEnd);
      return;
    }
    case kHatchType: AddHatchExtent(CopyRec<Hatch>(type, ind), box); return;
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
      Widen(box, a.textPt);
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
      const double ratio = a.axisRatio;
      double r = std::fabs(a.radius);
      // An ellipse's second radius is radius / axisRatio, and the larger one is used for both
      // directions: radius 2 with ratio 0.5 gives 4, so a box 8 wide and high. A ratio near zero
      // is taken as a circle, which also avoids the division. Arcs get this full box too, whatever
      // part of the curve they cover.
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
      // The clamp keeps a bad stored count from reading beyond the tenth point.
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

// ---------------------------------------------------------------------------------------------
// The drawing extent

void CalcEllArcBox(Box* box, double cx, double cy, double r1, double r2, double rot, double begAng, double endAng) {
  if (box == nullptr) return;
  const double cr = std::cos(rot), sr = std::sin(rot);
  // The point at parameter t: scaled by the two radii, turned by rot, then moved to the centre.
  // With unequal radii t is not the polar angle of the point.
  auto at = [&](double t) {
    const double ex = r1 * std::cos(t), ey = r2 * std::sin(t);
    return Coord{cx + ex * cr - ey * sr, cy + ex * sr + ey * cr};
  };
  // One added turn makes the range ascending: from 1.5 pi to 0.5 pi becomes 1.5 pi to 2.5 pi.
  if (endAng < begAng) endAng += 2.0 * M_PI;
  // The end points give the first box, replacing what box held. The curve can only reach beyond
  // them at an extreme that lies inside the range.
  const Coord b = at(begAng), e = at(endAng);
  *box = Box{std::min(b.x, e.x), std::min(b.y, e.y), std::max(b.x, e.x), std::max(b.y, e.y)};
  // The parameters where x and where y are extreme, each with its opposite.
  const double tx = std::atan2(-r2 * sr, r1 * cr);
  // Setting the derivative of y to zero gives tan t = r2 * cr / (r1 * sr). atan2 also copes with
  // sr = 0, where the quotient would divide by zero.
  const double ty = std::atan2(r2 * cr, r1 * sr);
  for (double t0 : {tx, tx + M_PI, ty, ty + M_PI}) {
    // Each extreme repeats every turn, so the search starts two turns lower, at or below -2 pi,
    // and tests each repeat up to endAng. For radii 2 and 1, no turn and the range 0 to pi, the
    // ends give a flat box from x -2 to 2, and the extreme at pi / 2 raises it to y = 1.
    for (double t = t0 - 4.0 * M_PI; t <= endAng; t += 2.0 * M_PI) {
      if (t >= begAng) Widen(box, at(t));
    }
  }
}

namespace {

// Inverted, so that the first point replaces all four sides. GetDrawingExtent also compares
// against it to tell whether anything was added.
constexpr Box kStartBox{1e35, 1e35, -1e35, -1e35};

bool LayerShown(int16_t layer) {
  const char* rec = GetAttrRec(kAttrLayer, layer);
  // A layer without a record counts as shown, so its elements are not lost from the extent.
  if (rec == nullptr) return true;
  int16_t flags;
  std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), sizeof flags);
  return (flags & kLayerHidden) == 0;
}


// A live element of the table, or nil.
const ElemHead* LiveRec(ElemTypeCode type, int32_t ind) {
  if (ind < 1 || ind > CountOf(type)) return nullptr;
  const ElemHead* head = GetElemRec(type, ind);
  return head != nullptr && head->state > 0 ? head : nullptr;
}

// The story and layer filter of the extent.
bool OnCurStory(ElemTypeCode type, int32_t ind, const ElemHead& head) {
  // Only the story is decided here. AddExtentOf tests the layer separately, because notes and
  // labels take theirs from another element. Library elements, ceilings and roofs have story tests
  // of their own instead of a plain comparison with head.story.
  const int16_t story = GetCurStory();
  switch (type) {
    case kSymbType: return IsLibElemOnStory(ind, 3, story);
    case kLightType: return IsLibElemOnStory(ind, 4, story);
    case kVirtSyType: return IsLibElemOnStory(ind, 5, story);
    case kCeilType: return IsCeilOnStory(ind, story);
    case kOldRoofType: return IsOldRoofOnStory(ind, story);
    case kNewRoofType: return IsNewRoofOnStory(ind, story);
    default: return head.story == story;
  }
}

// Adds the square around the circle. The sign of the radius is ignored, and a radius that is not
// finite adds nothing, not even the centre.
void WidenCircle(Box* box, Coord c, double r) {
  r = std::fabs(r);
  if (!std::isfinite(r)) return;
  Widen(box, Coord{c.x - r, c.y - r});
  Widen(box, Coord{c.x + r, c.y + r});
}

// Paper millimetres times the scale's denominator, in metres: 3 mm at 1:100 gives 0.3.
double PaperToModel(double mm) { return mm * CurDrawScale().denom * 0.001; }

// The layer a note is shown on: that of the element it belongs to.
int16_t NoteLayer(const Note& n) {
  ElemTypeCode type = 0;
  // The owner kind is a small code of the note's own, not an element type, so it is translated
  // before the lookup. Layer 1 is the fallback for an unknown kind or a dead owner.
  switch (n.ownerKind) {
    case 0: type = kDimElemType; break;
    case 1: type = kLevDimType; break;
    case 2: type = kElDimType; break;
    case 3: type = kHatchType; break;
    case 4: {
      const ElemHead* wd = LiveRec(kWinDimType, n.owner);
      if (wd == nullptr) return 1;
      WinDim w;
      std::memcpy(&w, wd, sizeof w);
      // An opening's dimension takes the layer of the wall that holds the opening, reached in two
      // steps: dimension to opening, opening to wall.
      const int16_t kind = w.openingKind != 0 ? 2 : 1;
      const int32_t wall = GetOpeningWall(w.opening, kind);
      const ElemHead* wh = LiveRec(kWallType, wall);
      return wh != nullptr ? wh->layer : 1;
    }
    case 5: type = kAngDimType; break;
    case 6: type = kRadDimType; break;
    default: return 1;
  }
  const ElemHead* owner = LiveRec(type, n.owner);
  // A dimension point passes the question on to its dimension. Its own layer serves only when that
  // dimension is not live.
  if (type == kDimElemType && owner != nullptr) {
    DimElem de;
    std::memcpy(&de, owner, sizeof de);
    const ElemHead* dim = LiveRec(kDimType, de.dim);
    if (dim != nullptr) return dim->layer;
  }
  return owner != nullptr ? owner->layer : 1;
}

// The circle of one text size about the position makes a note count even when its cached box was
// never stored.
void AddNoteLike(Box* box, const Note& n) {
  const double size = PaperToModel(n.size);
  WidenCircle(box, n.pos, size);
  WidenByCachedBox(box, n.box);
}

// The allowance of a linear dimension's markers about its first and last points.
void AddDimMarkerRect(Box* box, Coord p, const Dim& dim) {
  static constexpr struct {
    int kind;
    double e, d;
  } kFactors[] = {{0, 0.2, 0}, {1, 0.2, 0.2}, {7, 0.2, 0.2}, {11, 0.2, 0.2}, {12, 0.2, 0.2}, {2, 0.289, 0.5},
                  {3, 0.773, 0.207}, {4, 0.773, 0.207}, {5, 0.773, 0.207}, {6, 0.4, 0.4}, {8, 0.4, 0.4},
                  {9, 0.4, 0.4}, {10, 0.4, 0.4}, {13, 0.7, 0.7}};
  // The kind is in the low four bits; the other bits of the byte are masked off.
  const int kind = dim.markerByte & 0x0F;
  double e = 0.0, d = 0.0;  // kinds 14 and 15 draw no marker
  for (const auto& f : kFactors) {
    if (f.kind == kind) {
      e = f.e;
      d = f.d;
    }
  }
  const double m = PaperToModel(dim.markerSize);
  // Each d in the table is below 0.75, so for a positive size the first term decides. Kind 1 with
  // a 2 mm marker at 1:100 has m = 0.2, a long half of 0.15 and a short half of 0.04 + 0.04 =
  // 0.08.
  const double longHalf = std::max(0.75 * m, d * m);
  const double shortHalf = e * m + 0.2 * m;
  const double s = std::fabs(dim.dir.y);
  double hx = shortHalf, hy = longHalf;  // a horizontal dimension line: the long half-extent vertical
  // Any slope above the tolerance is handled as a vertical dimension line, slanted ones included.
  if (s > 0.0001) {
    hx = longHalf;
    hy = shortHalf;
  } else if (s == 0.0001) {
    hx = hy = std::max(longHalf, shortHalf);
  }
  Widen(box, Coord{p.x - hx, p.y - hy});
  Widen(box, Coord{p.x + hx, p.y + hy});
}

void AddDimExtent(int32_t ind, Box* box) {
  Dim dim;
  std::memcpy(&dim, GetElemRec(kDimType, ind), sizeof dim);
  const int32_t count = CountOf(kDimElemType);
  int32_t at = dim.firstDimElem;
  Coord first{}, last{};
  bool any = false;
  // The points form a linked chain. The step limit ends the walk even if damaged links run in a
  // circle, and an index outside the table ends it too.
  for (int32_t steps = 0; at >= 1 && at <= count && steps < count; ++steps) {
    DimElem de;
    std::memcpy(&de, GetElemRec(kDimElemType, at), sizeof de);
    if (de.head.state > 0) {
      if (!any) first = de.pt;
      last = de.pt;
      any = true;
    }
    // The link is followed from dead points as well, since live ones may come after them.
    at = de.nextLink;
  }
  if (!any) return;
  // With a single live point, first and last are the same and the second call changes nothing.
  AddDimMarkerRect(box, first, dim);
  AddDimMarkerRect(box, last, dim);
}

// The markers at the ends of a line, arc or spline: a circle for the round kinds, else the square
// that holds any marker shape of the size.
void AddArrowExtent(Box* box, int32_t arrowInd, const Coord ends[2]) {
  const ElemHead* h = LiveRec(kArrowType, arrowInd);
  if (h == nullptr) return;
  Arrow arrow;
  std::memcpy(&arrow, h, sizeof arrow);
  for (int16_t end = 1; end <= 2; ++end) {
    if (!HasEndMarker(arrow, end)) continue;
    const MarkerDesc desc = ArrowEndDesc(arrow, end);
    const Coord p = ends[end - 1];
    const double m = PaperToModel(desc.size);
    // For the round kinds the size is a diameter. With a 2 mm marker at 1:100 they reach 0.1 from
    // the end point, other kinds 0.3732.
    if (desc.type == 20 || desc.type == 21 || desc.type == 22 || desc.type == 40) {
      WidenCircle(box, p, 0.5 * m);
    } else {
      WidenCircle(box, p, m * 1.866);
    }
  }
}

// The boxes of a spline's Bezier segments (its cached box when the curve cannot be read), and its
// end markers.
void AddSplineExtent(int32_t ind, Box* box) {
  const Spline rec = CopyRec<Spline>(kSplineType, ind);
  tb::Handle ph = nullptr, ih = nullptr;
  // The read can fail with just one handle filled in. This function owns whatever it received, so
  // each handle is disposed of before falling back.
  if (!GetBezierMemo(rec.bezier, &ph, &ih) || ph == nullptr || ih == nullptr) {
    if (ph != nullptr) tb::DisposeHandle(ph);
    if (ih != nullptr) tb::DisposeHandle(ih);
    WidenByCachedBox(box, rec.box);
    return;
  }
  Coord** points = reinterpret_cast<Coord**>(ph);
  SplineDir** dirs = reinterpret_cast<SplineDir**>(ih);
  const int32_t count = GetSplinePointCount(points, dirs);
  const bool closed = rec.bytes104[0] != 0;
  // A closed curve has one more segment, from the last point back to the first: 5 points give 5
  // segments closed and 4 open. The modulo below makes that wrap.
  const int32_t segs = count < 2 ? 0 : (closed ? count : count - 1);
  for (int32_t i = 0; i < segs; ++i) {
    CubicCoeffs c{};
    GetSplineSegCoeffs(points, dirs, i, (i + 1) % count, &c);
    Box seg{};
    CalcBezierBox(&seg, Coord{c.c0x, c.c0y}, Coord{c.c1x, c.c1y}, Coord{c.c2x, c.c2y}, Coord{c.c3x, c.c3y}, 0.0, 1.0);
    WidenBox(box, seg);
  }
  // A closed curve has no ends to carry markers.
  if (count >= 2 && !closed) {
    const Coord ends[2] = {(*points)[0], (*points)[count - 1]};
    AddArrowExtent(box, rec.arrow, ends);
  }
  if (count == 1) Widen(box, (*points)[0]);
  // points and dirs are views into these handles, so they can be released only after the last
  // read.
  tb::DisposeHandle(ph);
  tb::DisposeHandle(ih);
}

// LiveRec lets any state above 0 through, but these three types count only in state 1: a hatch in
// state 2 is left out, a wall in state 2 is not.
bool CountsByState(ElemTypeCode type, const ElemHead& head) {
  if (type == kHatchType || type == kNewRoofType || type == kPictObjType) return head.state == 1;
  return head.state > 0;
}

void AddExtentOf(ElemTypeCode type, int32_t ind, Box* box) {
  const ElemHead* head = LiveRec(type, ind);
  if (head == nullptr || !CountsByState(type, *head) || !OnCurStory(type, ind, *head)) return;
  const int16_t layer = head->layer;
  // Notes and labels are handled before the general layer test, because their visibility follows
  // the owner's layer and testing their own could wrongly drop them.
  switch (type) {
    case kNoteType: {
      const Note n = CopyRec<Note>(type, ind);
      if (LayerShown(NoteLayer(n))) AddNoteLike(box, n);
      return;
    }
    case kLabelType: {
      const Label l = CopyRec<Label>(type, ind);
      // Here, unlike in a note, the owner kind is itself an element type, and 9 stands for no
      // owner. Without a live owner the label's own layer decides.
      const ElemHead* owner = l.ownerKind != 9 ? LiveRec(l.ownerKind, l.owner) : nullptr;
      if (!LayerShown(owner != nullptr ? owner->layer : layer)) return;
      for (const Coord& p : {l.pointerPt1, l.elbow, l.pointerPt2}) Widen(box, p);
      Note asNote;
      // Relies on a Label starting with the same layout as a Note and being at least as large. A
      // change to either record must keep this true.
      std::memcpy(&asNote, &l, sizeof asNote);
      AddNoteLike(box, asNote);
      return;
    }
    default: break;
  }
  if (!LayerShown(layer)) return;
  switch (type) {
    case kWallType: AddWallExtent(nullptr, ind, box, false); return;
    case kWall2Type: AddWall2Extent(nullptr, ind, box, false); return;
    case kColuType: AddColuExtent(nullptr, ind, box, false); return;
    case kOldRoofType: AddOldRoofExtent(ind, box, false); return;
    case kSymbType:
    case kLightType:
    case kVirtSyType: {
      Coord corners[4];
      // The same kind numbers as in OnCurStory; the two places must agree.
      const int16_t kind = type == kSymbType ? 3 : type == kLightType ? 4 : 5;
      CalcVisObjCorners(ind, nullptr, kind, corners);
      for (const Coord& c : corners) Widen(box, c);
      return;
    }
    case kRoomType: {
      Coord corners[4];
      if (CalcVisObjCorners(ind, nullptr, 6, corners)) {
        for (const Coord& c : corners) Widen(box, c);
      }
      // The polygon counts separately from the corners above and is left out when the fill order
      // is 1.
      if (gRoomFillOrder() != 1) {
        const Room r = CopyRec<Room>(type, ind);
        AddRotatedBox(&r.poly, box, false, 0.0);
      }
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
      // The pivot line counts only while it is displayed, whereas AddElemExtent always adds it.
      if (gShowRoofPivot() != 0) {
        Widen(box, r.pivotBeg);
        Widen(box, r.pivotEnd);
      }
      return;
    }
    case kHatchType: AddHatchExtent(CopyRec<Hatch>(type, ind), box); return;
    case kDimType: AddDimExtent(ind, box); return;
    case kLevDimType: {
      const LevDim d = CopyRec<LevDim>(type, ind);
      WidenCircle(box, d.pt, PaperToModel(d.markerSize));
      return;
    }
    case kRadDimType: {
      const RadDim d = CopyRec<RadDim>(type, ind);
      const double m = PaperToModel(d.markerSize);
      WidenCircle(box, d.pt1, m);
      Widen(box, d.pt2);
      Widen(box, d.pt3);
      // The fourth point is read only when the record says it has one.
      if (d.hasPt4 != 0) WidenCircle(box, d.pt4, m);
      return;
    }
    case kAngDimType: {
      const AngDim d = CopyRec<AngDim>(type, ind);
      const double m = PaperToModel(d.markerSize);
      WidenCircle(box, d.vertex, m);
      WidenCircle(box, d.textPt, m);
      // The radius is already a model length, so unlike the marker size it is not converted. The
      // full circle is added, whatever the angle.
      WidenCircle(box, d.vertex, d.radius);
      return;
    }
    case kElDimType: {
      const ElDim d = CopyRec<ElDim>(type, ind);
      const double m = PaperToModel(d.markerSize);
      WidenCircle(box, d.pt, m);
      // This marker kind reaches four sizes to one side: with m = 0.2 the box extends 0.8 below
      // the point if markerDir is set, else 0.8 above.
      if (d.markerKind == 4) Widen(box, Coord{d.pt.x, d.pt.y + (d.markerDir != 0 ? -4.0 : 4.0) * m});
      return;
    }
    case kWinDimType: {
      for (int16_t which = 1; which <= 4; ++which) {
        Coord p{};
        CalcWinDimCoord(ind, which, &p);
        // A coordinate that could not be worked out as a finite number is skipped, so it cannot
        // spoil the whole extent.
        if (std::isfinite(p.x) && std::isfinite(p.y)) Widen(box, p);
      }
      return;
    }
    case kWordType: {
      const Word w = CopyRec<Word>(type, ind);
      Coord corners[4];
      Box b{};
      // The scale is passed in because the text block's plan size depends on it, so the corners
      // must be recalculated for each scale.
      CalcTextBox(corners, &b, CurDrawScale().denom, w.anchorCode, w.blockWidth, w.blockHeight, w.angle, &w.anchor);
      for (const Coord& c : corners) Widen(box, c);
      return;
    }
    case kLineType: {
      const Line l = CopyRec<Line>(type, ind);
      Widen(box, l.beg);
      Widen(box, l.end);
      const Coord ends[2] = {l.beg, l.end};
      AddArrowExtent(box, l.arrow, ends);
      return;
    }
    case kArcType:
    case kCircType: {
      const Arc a = CopyRec<Arc>(type, ind);
      const double ratio = a.axisRatio;
      // A ratio near 0 or near 1 means a circle. Only a circular arc gets its exact box; circles
      // and elliptic arcs get the full square of the larger radius.
      const bool round = std::fabs(ratio) <= 1e-9 || std::fabs(ratio - 1.0) <= 1e-9;
      if (type == kArcType && round) {
        Box arcBox;
        CalcArcBox(&arcBox, &a.beg, &a.end, &a.centre);
        WidenBox(box, arcBox);
      } else {
        double r = std::fabs(a.radius);
        if (!round) r = std::max(r, std::fabs(a.radius / ratio));
        WidenCircle(box, a.centre, r);
      }
      // A full circle has no ends, so only arcs look for markers.
      if (type == kArcType) {
        const Coord ends[2] = {a.beg, a.end};
        AddArrowExtent(box, a.arrow, ends);
      }
      return;
    }
    case kSplineType: AddSplineExtent(ind, box); return;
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
      // Without this test an empty section line would read pts[-1].
      if (n > 0) {
        const double r = 1.2 * PaperToModel(c.markerSize);
        WidenCircle(box, c.pts[0], r);
        WidenCircle(box, c.pts[n - 1], r);
      }
      return;
    }
    case kCameraType: {
      const Camera c = CopyRec<Camera>(type, ind);
      // Cameras of the other sets do not count.
      if (c.camSet != GetCurCamSet()) return;
      Widen(box, Coord{c.pos.x, c.pos.y});
      Widen(box, Coord{c.target.x, c.target.y});
      // This allowance follows the screen mapping, not the paper scale used for the other markers.
      WidenCircle(box, Coord{c.pos.x, c.pos.y}, 40.0 * ScreenMapping().scaleH);
      return;
    }
    case kCamSetType: {
      if (ind != GetCurCamSet()) return;
      const CamSet s = CopyRec<CamSet>(type, ind);
      const int32_t count = CountOf(kCameraType);
      int32_t at = s.firstCam;
      // The same guarded chain walk as in AddDimExtent: dead cameras add nothing, but their links
      // are followed.
      for (int32_t steps = 0; at >= 1 && at <= count && steps < count; ++steps) {
        const Camera c = CopyRec<Camera>(kCameraType, at);
        if (c.head.state > 0) Widen(box, Coord{c.pos.x, c.pos.y});
        at = c.nextCam;
      }
      return;
    }
    default: return;
  }
}

}  // namespace

void GetDrawingExtent(bool test, Box* out) {
  Box box = kStartBox;
  // The order does not affect the result, since widening gives the same box in any order. A type
  // missing from this list is never measured, even if AddExtentOf has a case for it.
  static constexpr ElemTypeCode kOrder[] = {
      kWallType,   kWall2Type,   kColuType,   kSymbType,    kLightType, kVirtSyType,  kDimType,    kLevDimType,
      kRadDimType, kAngDimType,  kElDimType,  kWinDimType,  kCeilType,  kOldRoofType, kNewRoofType, kRoomType,
      kPictObjType, kNoteType,   kWordType,   kHatchType,   kArcType,   kCircType,    kSplineType, kLineType,
      kHotType,    kCutPlaneType, kCameraType, kCamSetType, kLabelType};
  for (ElemTypeCode type : kOrder) {
    const int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) AddExtentOf(type, i, &box);
  }
  // Empty needs both sides below the limit: a horizontal line still counts, a lone hotspot does
  // not. The negated form makes a NaN size count as empty too.
  const bool empty = !(box.xMax - box.xMin >= 1e-12) && !(box.yMax - box.yMin >= 1e-12);
  if (test) {
    // Exact comparison works because untouched sides keep their start values. A lone hotspot has
    // changed them, so the test mode returns its point as a box of no size.
    const bool untouched = box.xMin == kStartBox.xMin && box.yMin == kStartBox.yMin && box.xMax == kStartBox.xMax &&
                           box.yMax == kStartBox.yMax;
    if (out != nullptr) *out = untouched ? Box{0.0, 0.0, 0.0, 0.0} : box;
    return;
  }
  if (empty) {
    // Cleared even while printing or drawing a picture, unlike the store below.
    DrawnBoxValid() = 0;
    if (out != nullptr) *out = ShownRect();
    return;
  }
  if (gPrinting() == 0 && gDrawToPicture() == 0) {
    // The raw box is kept, before the fit and the margin are applied to the local copy.
    DrawnBox() = box;
    DrawnBoxValid() = 1;
  }
  const tb::Rect area = gDrawRect();
  FitBoxToRect(&box, &area);
  // Taken after the fit and in proportion to each side, so the aspect is kept: 20 by 10 gets
  // margins of 1 and 0.5 and becomes 22 by 11. Both are calculated before any side moves.
  const double dx = 0.05 * (box.xMax - box.xMin), dy = 0.05 * (box.yMax - box.yMin);
  box.xMin -= dx;
  box.xMax += dx;
  box.yMin -= dy;
  box.yMax += dy;
  if (out != nullptr) *out = box;
}

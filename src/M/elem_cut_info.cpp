#include "M/elem_cut_info.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "attributes/attr_store.h"
#include "attributes/solid_fill.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "database/record_layouts.h"
#include "database/table_reads.h"
#include "geom/angles_arcs.h"
#include "geom/wall_geometry.h"
#include "walls/roof_plane.h"
#include "walls/wall_skins.h"

namespace {

constexpr double kThinWall = 0.0001;
constexpr double kParallel = 1e-12;
// How far beyond a face's end a crossing still counts as on it.
constexpr double kFaceSlack = 1e-9;

static_assert(offsetof(Wall, idText) == offsetof(Wind, idText) && offsetof(Wall, idText) == offsetof(Symb, idText) &&
              offsetof(Wall, idText) == offsetof(Ceil, idText) && offsetof(Wall, idText) == offsetof(Colu, idText) &&
              offsetof(Wall, idText) == offsetof(OldRoof, idText) && offsetof(Wall, idText) == offsetof(NewRoof, idText));

ElemTypeCode CutKindType(int16_t kind) {
  switch (kind) {
    case 1: return kWallType;
    case 3: return kDoorType;
    case 4: return kWindType;
    case 5: return kSymbType;
    case 6: return kCeilType;
    case 8: return kOldRoofType;
    case 9: return kNewRoofType;
    case 10: return kLightType;
    case 12: return kColuType;
    default: return 0;
  }
}

// The live record of the type at index; nil outside the table or for a dead element.
const ElemHead* LiveRec(ElemTypeCode type, int32_t index) {
  if (type == 0 || index < 1 || index > GetElemCount(type, nullptr, true)) return nullptr;
  const ElemHead* rec = GetPlanElemRec(type, index, false);
  return rec != nullptr && rec->state > 0 ? rec : nullptr;
}

float PenWidthOf(int16_t pen) {
  const char* rec = GetAttrRec(kAttrPen, pen);
  if (rec == nullptr) return -1.0f;
  float width = 0;
  std::memcpy(&width, rec + offsetof(PenRec, width), sizeof width);
  return std::isfinite(width) ? width : -1.0f;
}

// The one fill of a slab or roof filled whole: its own cut fill, else its fill as far as it names
// one; for a composite that gives no skins the thin-skin fill (as a wall of an unreadable composite
// is filled). One that names no fill at all is filled solid (in its pen, the fill pen these elements
// give), so that its cut face is not left without a fill.
int16_t PolyFill(const PolySubRec& poly) {
  if (poly.fillOrComp > 0) return poly.fillOrComp;
  if (poly.fill > 0) return poly.fill;
  return poly.fillOrComp < 0 ? kUnreadableSkinFill : GetSolidFillInd();
}

// The roof plane's top plane as the record gives it (n . p = plane[3], n the unit normal pointing
// up) and its thickness square to that plane (the record's is measured upright). False when the
// plane cannot be laid out: a pivot line without length, an upright plane or no thickness.
bool RoofTopPlane(const NewRoof& roof, double plane[4], double* squareThick) {
  if (!GetRoofPlaneOf(roof, GetStoryLevel(roof.head.story), plane)) return false;
  if (!(plane[2] > 1e-6) || !std::isfinite(plane[3]) || !std::isfinite(roof.thick)) return false;
  *squareThick = plane[2] * roof.thick;
  return *squareThick > 0.0;
}

// The skins of a wall record copy as the model is built from them (asDrawn: as the drawing shows
// them), counted from the wall's first face; 0 unless the wall's composite can be read and has skins
// of its own.
int16_t CompositeSkins(Wall* wall, SkinList* skins, bool asDrawn) {
  *skins = SkinList{};
  CompVariation var;
  if (wall->fillInd >= 0 || !ReadCompositeVariation(static_cast<int16_t>(-wall->fillInd), &var)) return 0;
  if (asDrawn) BuildWallSkins(0, wall, skins, true);
  else BuildModelWallSkins(wall, skins);
  // No skin of its own left (every one without fill or thickness): nothing to cut apart.
  if (skins->count < 2 && (skins->count == 0 || skins->skins[0].fillInd == kUnreadableSkinFill)) return 0;
  return std::clamp<int16_t>(skins->count, 0, kMaxSkins);
}

// The skins of a slab's or roof's composite as a wall of it would have them, in the composite's own
// pens, the first skin at the element's top, the last one reaching to thick (to the composite's own
// thickness when thick is none). 0 unless the composite can be read and has skins of its own.
int16_t PolyCompositeSkins(const PolySubRec& poly, double thick, SkinList* skins, bool asDrawn) {
  Wall probe{};
  probe.fillInd = poly.fillOrComp;
  probe.fillPen = poly.pen;
  probe.compPens = 1;
  probe.skinOrder = 1;
  probe.thick = std::isfinite(thick) && thick > 0.0 ? thick : 0.0;
  const int16_t count = CompositeSkins(&probe, skins, asDrawn);
  if (count > 0 && !(probe.thick > 0.0)) {
    double total = 0.0;
    for (int16_t i = 0; i < count; ++i) total += skins->skins[i].thickness;
    SetSkinEndPos(skins, total);
  }
  return count;
}

// Per skin its fill and pens and the position of its far edge: base + sign * endPos * scale. The
// border pens follow the skins' separator lines (the wider pen of two neighbours, see SkinBorderPens).
void FillSkins(const SkinList& skins, int16_t count, double base, double sign, double scale, SkinCut* out) {
  out->count = count;
  for (int16_t i = 0; i < count; ++i) {
    const WallSkin& s = skins.skins[i];
    out->positions[i] = base + sign * s.endPos * scale;
    out->fills[i] = s.fillInd;
    out->fillPens[i] = s.fillPen;
    out->contourPens[i] = s.contourPen;
    out->linePens[i] = s.linePen;
    out->outlines[i] = static_cast<int16_t>(s.lineFlags & (kSkinLineAtStart | kSkinLineAtEnd));
    out->borderPens[i] =
        i == 0 || (s.lineFlags & kSkinLineAtStart) != 0 ? s.linePen : skins.skins[i - 1].linePen;
  }
  if (count > 0) out->borderPens[count] = skins.skins[count - 1].linePen;
  out->flags = kCutComposite;
  if (skins.ownPens != 0) out->flags |= kCutOwnPens;
}

// Where the line a x + b y = c crosses the face from p to q; false when it runs parallel to it or
// crosses its line beyond the face's ends.
bool LineCrossing(double a, double b, double c, Coord p, Coord q, Coord* at) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double den = a * dx + b * dy;
  if (std::fabs(den) < kParallel) return false;
  const double t = (c - a * p.x - b * p.y) / den;
  const double slack = kFaceSlack / std::max(std::hypot(dx, dy), kFaceSlack);
  if (!(t >= -slack && t <= 1.0 + slack)) return false;
  *at = Coord{p.x + t * dx, p.y + t * dy};
  return true;
}

// Whether p lies on the arc about the centre from the angle of from, sweeping sweep radians.
bool OnArc(Coord centre, Coord from, double sweep, Coord p) {
  const double start = std::atan2(from.y - centre.y, from.x - centre.x);
  double d = std::atan2(p.y - centre.y, p.x - centre.x) - start;
  if (sweep < 0) d = -d;
  d = std::fmod(d, 2 * M_PI);
  if (d < 0) d += 2 * M_PI;
  const double radius = std::hypot(p.x - centre.x, p.y - centre.y);
  const double slack = radius > 0 ? kFaceSlack / radius : 0.0;
  return d <= std::fabs(sweep) + slack || d >= 2 * M_PI - slack;
}

// Where the line crosses the face arc (about the centre, from the angle of from by sweep radians):
// the crossing on the arc, the one nearer to near when both are; false when it misses the arc.
bool ArcCrossing(double a, double b, double c, Coord centre, Coord from, double sweep, Coord near, Coord* at) {
  const double len = std::hypot(a, b);
  const double radius = std::hypot(from.x - centre.x, from.y - centre.y);
  if (len < kParallel || radius <= 0) return false;
  const double nx = a / len, ny = b / len, d = c / len;
  const double dist = nx * centre.x + ny * centre.y - d;  // centre's signed distance from the line
  if (std::fabs(dist) > radius) return false;
  const double half = std::sqrt(radius * radius - dist * dist);
  const Coord foot{centre.x - dist * nx, centre.y - dist * ny};
  const Coord p1{foot.x - ny * half, foot.y + nx * half}, p2{foot.x + ny * half, foot.y - nx * half};
  const bool on1 = OnArc(centre, from, sweep, p1), on2 = OnArc(centre, from, sweep, p2);
  if (!on1 && !on2) return false;
  if (on1 && on2) *at = std::hypot(p1.x - near.x, p1.y - near.y) <= std::hypot(p2.x - near.x, p2.y - near.y) ? p1 : p2;
  else *at = on1 ? p1 : p2;
  return true;
}

// The composite's first skin's fill for a composite that can be read (flag set), else fallback.
int16_t CompositeFill(int16_t fillOrComp, int16_t fallback, int16_t* flags) {
  CompVariation var;
  if (fillOrComp < 0 && ReadCompositeVariation(static_cast<int16_t>(-fillOrComp), &var)) {
    *flags |= kCutComposite;
    return var.skins[0].fillID;
  }
  return fallback;
}

// A live door or window of the wall's chains (the plan's tables, bounded walks) has its outline flag.
bool WallHasOutlinedOpening(const Wall& wall) {
  bool any = false;
  const auto look = [&any](int32_t, const Wind& op) {
    if (op.head.state > 0 && OpeningOutlined(op)) any = true;
    return !any;
  };
  ForEachChainOpening(kWindType, wall.firstWind, look, true);
  if (!any) ForEachChainOpening(kDoorType, wall.firstDoor, look, true);
  return any;
}

}  // namespace

int16_t GetLayerCount() {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrLayer, &max) != 0 || max < 1) return 1;
  return max;
}

int16_t GetLayerNameOrEmpty(int16_t index, char* name) {
  name[0] = 0;
  if (CheckAttrInd(kAttrLayer, index) == kAttrDeleted) return 0;
  return GetAttrName(kAttrLayer, index, name);
}

void SkinBorderPens(const CompVariation& skins, int16_t* pens) {
  const int16_t n = std::clamp<int16_t>(skins.nSkins, 0, kMaxSkins);
  for (int16_t i = 0; i < n; ++i) {
    const int16_t own = skins.skins[i].framePen;
    if (i == 0) {
      pens[i] = own;
      continue;
    }
    const int16_t before = skins.skins[i - 1].framePen;
    pens[i] = PenWidthOf(before) > PenWidthOf(own) ? before : own;
  }
  if (n > 0) pens[n] = skins.skins[n - 1].framePen;
}

bool CutWallSkins(int16_t kind, int32_t wallInd, double a, double b, double offset, SkinCut* out, bool asDrawn) {
  *out = SkinCut{};
  if (kind != kCutKindWall) return false;
  const ElemHead* rec = LiveRec(kWallType, wallInd);
  if (rec == nullptr) return false;
  Wall wall;
  std::memcpy(&wall, rec, sizeof wall);
  if (!(wall.thick >= kThinWall)) return false;
  SkinList skins;
  const int16_t count = CompositeSkins(&wall, &skins, asDrawn);
  if (count == 0) return false;
  Node beg, end;
  if (!ReadNodeRec(wall.begNode, &beg) || !ReadNodeRec(wall.endNode, &end)) return false;
  Coord c1, c2, c3, c4;
  CalcBandCorners(&beg.pos, &end.pos, &c1, &c2, &c3, &c4, wall.offset, wall.thick, wall.arcAngle);
  // The first face (c1-c2) and the second (c3-c4).
  Coord first{}, second{};
  if (std::fabs(wall.arcAngle) < kWallArcEps) {
    if (!LineCrossing(a, b, offset, c1, c2, &first) || !LineCrossing(a, b, offset, c3, c4, &second)) return false;
  } else {
    Coord centre{};
    if (!CalcArcCenter(&beg.pos, &end.pos, wall.arcAngle, &centre)) return false;
    const Coord mid{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2};
    if (!ArcCrossing(a, b, offset, centre, c1, wall.arcAngle, mid, &first)) return false;
    if (!ArcCrossing(a, b, offset, centre, c3, wall.arcAngle, first, &second)) return false;
  }
  const double across = std::hypot(second.x - first.x, second.y - first.y);
  // The skin list runs from the first face: the composite's first skin there, its last when the
  // wall's skins are flipped.
  FillSkins(skins, count, 0.0, 1.0, across / wall.thick, out);
  out->faces[0] = first;
  out->faces[1] = second;
  if (std::fabs(wall.arcAngle) >= kWallArcEps) out->flags |= kCutCurved;
  return true;
}

bool CutSlabSkins(int16_t kind, int32_t slabInd, SkinCut* out, bool asDrawn) {
  *out = SkinCut{};
  if (kind != kCutKindSlab) return false;
  const ElemHead* rec = LiveRec(kCeilType, slabInd);
  if (rec == nullptr) return false;
  Ceil slab;
  std::memcpy(&slab, rec, sizeof slab);
  SkinList skins;
  const int16_t count = PolyCompositeSkins(slab.poly, slab.thick, &skins, asDrawn);
  if (count == 0) return false;
  const double top = GetStoryLevel(slab.head.story) + slab.elev;
  FillSkins(skins, count, top, -1.0, 1.0, out);
  return true;
}

bool CutRoofSkins(int16_t kind, int32_t roofInd, double plane[4], SkinCut* out, bool asDrawn) {
  *out = SkinCut{};
  if (kind != kCutKindRoof) return false;
  const ElemHead* rec = LiveRec(kNewRoofType, roofInd);
  if (rec == nullptr) return false;
  NewRoof roof;
  std::memcpy(&roof, rec, sizeof roof);
  double top[4] = {}, squareThick = 0.0;
  if (!RoofTopPlane(roof, top, &squareThick)) return false;
  // The skins laid across the thickness square to the plane, the first one under the top plane.
  SkinList skins;
  const int16_t count = PolyCompositeSkins(roof.poly, squareThick, &skins, asDrawn);
  if (count == 0) return false;
  FillSkins(skins, count, 0.0, 1.0, 1.0, out);
  for (int k = 0; k < 4; ++k) plane[k] = top[k];
  return true;
}

bool GetElemCutInfo(int16_t layerIndex, int16_t kind, int32_t elemInd, int32_t wallInd, ElemCutInfo* out) {
  *out = ElemCutInfo{};
  const ElemTypeCode type = CutKindType(kind);
  const ElemHead* rec = LiveRec(type, elemInd);
  if (rec == nullptr) return false;
  std::memcpy(out->idText, reinterpret_cast<const char*>(rec) + offsetof(Wall, idText), sizeof(Wall::idText));
  out->idText[sizeof(Wall::idText)] = 0;
  GetLayerNameOrEmpty(layerIndex, out->layerName);
  // Openings give their wall's facts.
  if (type == kDoorType || type == kWindType) {
    const int32_t owner = wallInd > 0 ? wallInd : GetOpeningWallCtx(elemInd, type == kDoorType ? 1 : 2);
    rec = LiveRec(kWallType, owner);
    if (rec == nullptr) return true;
    kind = kCutKindWall;
  }
  if (kind == kCutKindWall) {
    Wall wall;
    std::memcpy(&wall, rec, sizeof wall);
    out->penByte = static_cast<uint8_t>(wall.contourPen());
    out->fillPen = wall.fillPen;
    // A composite that cannot be read is drawn as the unreadable fill.
    out->fill = CompositeFill(wall.fillInd, wall.fillInd >= 0 ? wall.fillInd : kUnreadableSkinFill, &out->flags);
    if (std::fabs(wall.arcAngle) >= kWallArcEps) out->flags |= kCutCurved;
    if (WallHasOutlinedOpening(wall)) out->flags |= kCutOutlinedOpening;
  } else if (kind == kCutKindSlab) {
    Ceil slab;
    std::memcpy(&slab, rec, sizeof slab);
    out->penByte = slab.poly.pen;
    out->fillPen = slab.poly.pen;
    out->fill = CompositeFill(slab.poly.fillOrComp, PolyFill(slab.poly), &out->flags);
  } else if (kind == kCutKindRoof) {
    NewRoof roof;
    std::memcpy(&roof, rec, sizeof roof);
    out->penByte = roof.poly.pen;
    out->fillPen = roof.poly.pen;
    // A roof plane's skins lie along its plane; one whose plane cannot be laid out is filled whole.
    double plane[4] = {}, squareThick = 0.0;
    if (RoofTopPlane(roof, plane, &squareThick)) out->fill = CompositeFill(roof.poly.fillOrComp, PolyFill(roof.poly), &out->flags);
    else out->fill = PolyFill(roof.poly);
  }
  return true;
}

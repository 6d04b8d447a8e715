/*
 * Finds the 3D points and edges of one element and, by the flags given, registers, removes or
 * marks them, measures their box, tests them against an area or looks one up by number. A routine
 * per element kind feeds two shared sinks, which act at once for box, hit test and lookup and
 * otherwise gather entries that are handed on at the end. The passes over the model's bodies first
 * map a body to its element. A rebuild flag and the count of bodies already registered decide
 * whether registering starts afresh or adds only new bodies.
 */
#include "edit/3d/hotspots_3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "M/store/body_elems.h"
#include "M/store/model_arrays.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/heap_blocks.h"
#include "database/model_sel_hooks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "edit/3d/input_plane.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/view_projections.h"
#include "geom/wall_geometry.h"
#include "plandraw/selection_marks.h"
#include "plandraw/symbol_draw.h"
#include "tools/area_tests.h"
#include "windows/snap_grid.h"

namespace {

constexpr double kHotspots3DEps = 0.0001;
// This and the next constant must stay reciprocal: one gives the number of chords, the other the
// angle of each.
constexpr double kStepsPerRad = 11.459155902616464;  // 5-degree steps per radian
constexpr double kStep = 0.08726646259971647;       // 5 degrees

struct PointEntry {
  tb::Point pix;
  SelItem key;
};
struct EdgeEntry {
  tb::Point p1, p2;
  Coord v1, v2;
  SelItem key;
};

// The state of one collector call.
struct Collector {
  int16_t flags = 0;
  std::vector<PointEntry> points;
  std::unordered_set<uint32_t> pixels;
  std::vector<EdgeEntry> edges;
  // Set by the first hit or by the point found. It ends the walk early and is also the answer the
  // callers read.
  bool stop = false;
  Box3D* box = nullptr;
  bool firstPt = true;
  const AreaShape* area = nullptr;
  int16_t mode = 0;
  int16_t wantNum = 0;
  Coord3D* wantOut = nullptr;
  // Removal needs just one edge key, the first met, because the edges are forgotten by a single
  // call at the end.
  bool forget = false;
  SelItem forgetKey{};
};

// True from the start, so the first registering pass is a full one.
bool gRebuild = true;
Collect3DCounts gLastCounts{};

bool Has(const Collector& c, int16_t f) { return (c.flags & f) != 0; }

SelItem Key(uint8_t kind, int32_t num, int32_t ind, uint8_t flag = 0) {
  SelItem k{};
  k.kind = kind;
  k.inHole = flag;
  k.part = static_cast<int16_t>(num);
  k.index = ind;
  return k;
}

Coord ToView(Coord3D p) {
  double x = p.x, y = p.y, z = p.z;
  ProjCoord3DVis(&x, &y, &z);
  return Coord{x, y};
}

// The modes are tried in a fixed order and the first that applies takes the point. Lookup and box
// work on model coordinates and return before the projection; the others need the view point.
void Add3DPoint(Collector* c, SelItem key, Coord3D p) {
  if (c->stop) return;
  if (Has(*c, kCollectFind)) {
    if (key.part == c->wantNum && c->wantOut != nullptr) {
      *c->wantOut = p;
      c->stop = true;
    }
    return;
  }
  if (Has(*c, kCollectBox)) {
    Box3D& b = *c->box;
    // The first point sets all six limits, so no start values are needed; a flag still true
    // afterwards tells that the element gave no point.
    if (c->firstPt) {
      b = Box3D{p.x, p.y, p.x, p.y, p.z, p.z};
      c->firstPt = false;
    } else {
      b.xMin = std::min(b.xMin, p.x);
      b.yMin = std::min(b.yMin, p.y);
      b.xMax = std::max(b.xMax, p.x);
      b.yMax = std::max(b.yMax, p.y);
      b.zMin = std::min(b.zMin, p.z);
      b.zMax = std::max(b.zMax, p.z);
    }
    return;
  }
  const Coord v = ToView(p);
  if (Has(*c, kCollectHitTest)) {
    if (c->area != nullptr && ElemHitsSelRect(c->mode, 1, &v, c->area)) c->stop = true;
    return;
  }
  const tb::Point pix = CoordToPt(v);
  // The casts to 16 bits keep a negative h from spilling into the upper half: v = 2, h = -1 gives
  // 0x0002FFFF, so each pixel has its own number.
  const uint32_t hash = (static_cast<uint32_t>(static_cast<uint16_t>(pix.v)) << 16) | static_cast<uint16_t>(pix.h);
  if (!c->pixels.insert(hash).second) return;  // a point on that pixel is there already
  c->points.push_back(PointEntry{pix, key});
}

void Add3DEdge(Collector* c, Coord3D a, Coord3D b, SelItem key) {
  if (c->stop || Has(*c, kCollectMarks | kCollectBox | kCollectHitTest | kCollectFind)) return;
  if (Has(*c, kCollectRemove)) {
    if (!c->forget) c->forgetKey = key;
    c->forget = true;
    return;
  }
  const Coord va = ToView(a), vb = ToView(b);
  c->edges.push_back(EdgeEntry{CoordToPt(va), CoordToPt(vb), va, vb, key});
}

// An arc edge at height z from beg to end about centre (clockwise when cw) as chords of 5 degrees and a
// last chord to the end point.
void Add3DArcEdge(Collector* c, Coord centre, Coord beg, Coord end, bool cw, double z, SelItem key) {
  // The difference of two atan2 values can have either sign. The loops below bring it to the
  // wanted direction, and equal ends become a full turn. From 90 to 0 degrees counter-clockwise,
  // -90 becomes 270.
  double s = std::atan2(end.y - centre.y, end.x - centre.x) - std::atan2(beg.y - centre.y, beg.x - centre.x);
  if (cw) {
    while (s >= 0.0) s -= 2.0 * kPi;
  } else {
    while (s <= 0.0) s += 2.0 * kPi;
  }
  const double sweep = std::fabs(s);
  const int32_t n = static_cast<int32_t>(std::floor(sweep * kStepsPerRad));
  const double step = cw ? -kStep : kStep;
  Coord prev = beg;
  for (int32_t k = 1; k <= n && !c->stop; ++k) {
    const double a = step * k, sn = std::sin(a), cs = std::cos(a);
    // Each point is turned from the begin, not from the previous one, so rounding does not add up
    // along the arc.
    const Coord d{beg.x - centre.x, beg.y - centre.y};
    const Coord next{centre.x + cs * d.x - sn * d.y, centre.y + sn * d.x + cs * d.y};
    Add3DEdge(c, Coord3D{prev.x, prev.y, z}, Coord3D{next.x, next.y, z}, key);
    prev = next;
  }
  // A sweep that is a whole number of steps leaves no last chord of its own.
  if (std::fabs(prev.x - end.x) > 1e-12 || std::fabs(prev.y - end.y) > 1e-12) {
    Add3DEdge(c, Coord3D{prev.x, prev.y, z}, Coord3D{end.x, end.y, z}, key);
  }
}

template <class T>
bool ReadLive(ElemTypeCode type, int32_t ind, T* out) {
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  // The copy is made before the state is looked at, so out is filled even for a record that is not
  // live.
  std::memcpy(out, GetElemRec(type, ind), sizeof *out);
  return out->head.state > 0;
}

// Numbers 1 and 2 are the wall's nodes, 3 to 6 the lower corners, 7 to 10 the upper ones, and the
// line between the nodes is 0. Find3DHotspot looks points up by these numbers, so they must not
// shift.
int16_t CollectWall(Collector* c, int32_t ind) {
  Wall w{};
  if (!ReadLive(kWallType, ind, &w)) return -1111;
  const double z0 = GetStoryLevel(w.head.story) + w.bottom;
  const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
  Add3DPoint(c, Key(1, 1, ind), Coord3D{b.x, b.y, z0});
  Add3DPoint(c, Key(1, 2, ind), Coord3D{e.x, e.y, z0});
  Coord corners[4];
  CalcWallCorners(&w, corners, nullptr);
  for (int k = 0; k < 4 && !c->stop; ++k) Add3DPoint(c, Key(1, 3 + k, ind), Coord3D{corners[k].x, corners[k].y, z0});
  for (int k = 0; k < 4 && !c->stop; ++k) {
    Add3DPoint(c, Key(1, 7 + k, ind), Coord3D{corners[k].x, corners[k].y, z0 + w.height});
  }
  if (std::fabs(w.arcAngle) >= kHotspots3DEps) {
    Coord centre{};
    CalcArcCenter(&b, &e, w.arcAngle, &centre);
    // The arc runs from the begin for a positive angle, from the end otherwise (both counter-clockwise).
    if (w.arcAngle > 0.0) Add3DArcEdge(c, centre, b, e, false, z0, Key(1, 0, ind));
    else Add3DArcEdge(c, centre, e, b, false, z0, Key(1, 0, ind));
  } else {
    Add3DEdge(c, Coord3D{b.x, b.y, z0}, Coord3D{e.x, e.y, z0}, Key(1, 0, ind));
  }
  return 0;
}

int16_t CollectColu(Collector* c, int32_t ind) {
  Colu col{};
  if (!ReadLive(kColuType, ind, &col)) return -1111;
  const double z0 = GetStoryLevel(col.head.story) + col.bottom;
  Coord core[4], veneer[4];
  CalcColuCorners(&col, core, veneer);
  for (int k = 0; k < 4 && !c->stop; ++k) Add3DPoint(c, Key(52, 1 + k, ind), Coord3D{core[k].x, core[k].y, z0});
  for (int k = 0; k < 4 && !c->stop; ++k) {
    Add3DPoint(c, Key(52, 5 + k, ind), Coord3D{core[k].x, core[k].y, z0 + col.height});
  }
  return 0;
}

// kind is 2 for a window, else a door. Both the opening and its wall must be live, as the height
// is built from the two. Corners count from 0 here: 0 to 3 at the sill, 4 to 7 at the head.
int16_t CollectOpening(Collector* c, int32_t ind, int16_t kind) {
  const ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
  Wind o{};
  if (!ReadLive(type, ind, &o)) return -1111;
  Wall w{};
  if (!ReadLive(kWallType, GetOpeningWall(ind, kind), &w)) return -1111;
  const double z0 = GetStoryLevel(w.head.story) + o.sillHeight + w.bottom;
  Coord corners[4];
  Coord reveal[8];
  int16_t n = 0;
  CalcOpeningCorners(ind, &w, corners, &n, reveal, kind);
  const uint8_t itemKind = kind == 2 ? 5 : 8;
  for (int k = 0; k < 4 && !c->stop; ++k) Add3DPoint(c, Key(itemKind, k, ind), Coord3D{corners[k].x, corners[k].y, z0});
  for (int k = 0; k < 4 && !c->stop; ++k) {
    Add3DPoint(c, Key(itemKind, 4 + k, ind), Coord3D{corners[k].x, corners[k].y, z0 + o.height});
  }
  return 0;
}

int16_t CollectSymb(Collector* c, int32_t ind, int16_t kind) {
  const ElemTypeCode type = kind == 4 ? kLightType : kSymbType;
  Symb s{};
  if (!ReadLive(type, ind, &s)) return -1111;
  tb::Handle h = NewHdl(0);
  if (h == nullptr) return -1111;
  int32_t c1 = 0, c2 = 0;
  DrwLibPartSymbol(kind, ind, 0, 1, 0, &c1, &c2, h);
  const int32_t held = GetHdlSize(h) / static_cast<int32_t>(sizeof(Coord));
  // The count reported by the drawing call is cut to what the handle really holds, so the loop
  // cannot read past its end.
  c1 = std::clamp(c1, 0, held);
  const double z0 = GetStoryLevel(s.head.story) + s.elev;
  const uint8_t itemKind = kind == 4 ? 39 : 10;
  // With c2 = 4 and c1 = 6 the numbers run -1, -2, -3, -4, 5, 6. A stop ends the loop without
  // leaving the function, so the handle is still disposed.
  for (int32_t k = 0; k < c1 && !c->stop; ++k) {
    Coord p;
    std::memcpy(&p, *h + static_cast<size_t>(k) * sizeof p, sizeof p);
    // The box points the symbol put first are numbered negatively.
    Add3DPoint(c, Key(itemKind, k < c2 ? -(k + 1) : k + 1, ind), Coord3D{p.x, p.y, z0});
  }
  DisposeHdl(h);
  return 0;
}

// The vertices of a polygon at two heights (numbers v and v + point count) and its edges at the upper.
int16_t CollectPoly3DPoints(Collector* c, int32_t poly, int32_t ind, double lower, double upper, uint8_t vertKind,
                            uint8_t edgeKind) {
  std::vector<Coord> pts;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  if (!ReadPolyMemo(poly, &pts, &ends, &arcs)) return -1111;
  const int32_t count = static_cast<int32_t>(pts.size()) - 1;  // point 0 is not used
  if (count < 1 || ends.empty()) return 0;
  // Contour k runs from the point after the previous end to its own end: ends of 0, 5, 10 give 1
  // to 5 and 6 to 10. With ten points, vertex 3 is number 3 below and 13 above.
  for (size_t k = 1; k < ends.size() && !c->stop; ++k) {
    const int32_t first = ends[k - 1] + 1, last = std::min(ends[k], count);
    const uint8_t hole = k > 1 ? 1 : 0;
    for (int32_t v = first; v <= last && v >= 1 && !c->stop; ++v) {
      const Coord p = pts[static_cast<size_t>(v)];
      Add3DPoint(c, Key(vertKind, v, ind), Coord3D{p.x, p.y, lower});
      Add3DPoint(c, Key(vertKind, v + count, ind), Coord3D{p.x, p.y, upper});
    }
    // Edge v joins v to v + 1, so the last point of a contour begins none and no edge crosses into
    // the next contour.
    for (int32_t v = first; v < last && v >= 1 && !c->stop; ++v) {
      const Coord a = pts[static_cast<size_t>(v)], b = pts[static_cast<size_t>(v) + 1];
      const auto arc = std::find_if(arcs.begin(), arcs.end(), [v](const PolyArc& r) { return r.begInd == v; });
      if (arc != arcs.end() && std::fabs(arc->arcAng) >= kHotspots3DEps) {
        Coord centre{};
        CalcArcCenter(&a, &b, arc->arcAng, &centre);
        Add3DArcEdge(c, centre, a, b, arc->arcAng < 0.0, upper, Key(edgeKind, v, ind, hole));
      } else {
        Add3DEdge(c, Coord3D{a.x, a.y, upper}, Coord3D{b.x, b.y, upper}, Key(edgeKind, v, ind, hole));
      }
    }
  }
  return 0;
}

int16_t CollectCeil(Collector* c, int32_t ind) {
  Ceil s{};
  if (!ReadLive(kCeilType, ind, &s)) return -1111;
  const double top = GetStoryLevel(s.head.story) + s.elev;
  return CollectPoly3DPoints(c, s.poly.poly, ind, top - s.thick, top, 11, 12);
}

void Finish3DPoints(Collector* c) {
  gLastCounts = Collect3DCounts{static_cast<int32_t>(c->points.size()), static_cast<int32_t>(c->edges.size())};
  if (Has(*c, kCollectHitTest | kCollectFind)) return;
  for (const PointEntry& p : c->points) {
    const SnapKey key{p.key.kind, p.key.inHole, p.key.part};
    if (Has(*c, kCollectRegister)) AddSnapPoint(p.pix, key, p.key.index);
    if (Has(*c, kCollectRemove)) RemoveSnapPoint(p.pix, key, p.key.index);
    if (Has(*c, kCollectMarks)) AddGlobalMarkPt(p.pix);
  }
  if (Has(*c, kCollectRemove) && c->forget) {
    ForgetSnapElem16(SnapRef{c->forgetKey.kind, c->forgetKey.inHole, c->forgetKey.part, c->forgetKey.index});
  }
  if (Has(*c, kCollectRegister)) {
    for (const EdgeEntry& e : c->edges) {
      AddSnapSegment(e.p1, e.p2, e.v1, e.v2, SnapRef{e.key.kind, e.key.inHole, e.key.part, e.key.index});
    }
  }
}

// Finishing runs after a failure too, so the counts belong to the latest call. A type without a
// case, such as a new roof, yields -1111, while an old roof succeeds with no points.
int16_t Collect(Collector* c, ElemTypeCode type, int32_t ind) {
  int16_t result = -1111;
  switch (type) {
    case kWallType: result = CollectWall(c, ind); break;
    case kColuType: result = CollectColu(c, ind); break;
    case kWindType: result = CollectOpening(c, ind, 2); break;
    case kDoorType: result = CollectOpening(c, ind, 1); break;
    case kSymbType: result = CollectSymb(c, ind, 3); break;
    case kLightType: result = CollectSymb(c, ind, 4); break;
    case kCeilType: result = CollectCeil(c, ind); break;
    case kOldRoofType: result = 0; break;  // old roofs have no hotspots
    default: break;
  }
  Finish3DPoints(c);
  return result;
}

// Usable body kinds and the element types they stand for.
ElemTypeCode TypeOfBodyKind(int16_t kind) {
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
    case 13: return kWall2Type;
    default: return 0;  // 30100, 30500, 30800 and the rest stand for no element
  }
}

bool BodyEmpty(const ModelBody& b) { return b.vertLast < b.vertFirst; }

// The body's box, projected, meets the pixel rectangle.
bool BodyMeetsRect(const ModelBody& b, const tb::Rect* rect) {
  if (rect == nullptr) return true;
  int16_t top = 32767, left = 32767, bottom = -32768, right = -32768;
  // The three bits of k pick the lower or upper limit per axis: k = 5 takes the upper x, the lower
  // y and the upper z.
  for (int k = 0; k < 8; ++k) {
    const Coord3D p{b.box[(k & 1) ? 3 : 0], b.box[(k & 2) ? 4 : 1], b.box[(k & 4) ? 5 : 2]};
    const tb::Point q = CoordToPt(ToView(p));
    top = std::min(top, q.v);
    left = std::min(left, q.h);
    bottom = std::max(bottom, q.v);
    right = std::max(right, q.h);
  }
  return left <= rect->right && right >= rect->left && top <= rect->bottom && bottom >= rect->top;
}

}  // namespace

// Serves registering, removing and marking. The box and lookup modes need result pointers that are
// not set here; with the box flag a null pointer would be written through.
int16_t CollectElem3DPoints(ElemTypeCode type, int32_t ind, int16_t flags) {
  Collector c;
  c.flags = flags;
  return Collect(&c, type, ind);
}

bool Elem3DHitsSelArea(ElemTypeCode type, int32_t ind, const AreaShape* area, int16_t mode) {
  Collector c;
  c.flags = kCollectHitTest;
  c.area = area;
  c.mode = mode;
  if (Collect(&c, type, ind) != 0) return false;
  return c.stop;
}

// Widens the boxes passed in and does not set them, so the caller must start from limits turned
// inside out or from a box to be extended. On false both are untouched.
bool GetElem3DBox(ElemTypeCode type, int32_t ind, Box3D* box, Box* viewBox) {
  Box3D local{};
  Collector c;
  c.flags = kCollectBox;
  c.box = &local;
  if (Collect(&c, type, ind) != 0 || c.firstPt) return false;
  if (box != nullptr) {
    box->xMin = std::min(box->xMin, local.xMin);
    box->yMin = std::min(box->yMin, local.yMin);
    box->zMin = std::min(box->zMin, local.zMin);
    box->xMax = std::max(box->xMax, local.xMax);
    box->yMax = std::max(box->yMax, local.yMax);
    box->zMax = std::max(box->zMax, local.zMax);
  }
  if (viewBox != nullptr) {
    // All eight corners are projected, because the view can make any of them an extreme one.
    for (int k = 0; k < 8; ++k) {
      const Coord v = ToView(Coord3D{(k & 1) ? local.xMax : local.xMin, (k & 2) ? local.yMax : local.yMin,
                                     (k & 4) ? local.zMax : local.zMin});
      viewBox->xMin = std::min(viewBox->xMin, v.x);
      viewBox->yMin = std::min(viewBox->yMin, v.y);
      viewBox->xMax = std::max(viewBox->xMax, v.x);
      viewBox->yMax = std::max(viewBox->yMax, v.y);
    }
  }
  return true;
}

// True once a point with that number has come by; for a wall, 7 asks for the first upper corner. A
// null out finds nothing.
bool Find3DHotspot(ElemTypeCode type, int32_t ind, int16_t num, Coord3D* out) {
  Collector c;
  c.flags = kCollectFind;
  c.wantNum = num;
  c.wantOut = out;
  return Collect(&c, type, ind) == 0 && c.stop;
}

bool GetBodyElem(int32_t body, ElemTypeCode* type, int32_t* ind) {
  *type = 0;
  *ind = 0;
  if (body < 1 || body > GetCurBodyNum()) return false;
  ModelBody* b = nullptr;
  GetCurBody(&b, body);
  const ElemTypeCode t = TypeOfBodyKind(b->type);
  const int32_t i = GetBodyElemIndex(body);
  // The index comes from the model and is held against the table's size; whether the record is
  // live is left to the collector.
  if (t == 0 || i < 1 || i > GetElemCount(t, nullptr, false)) return false;
  *type = t;
  *ind = i;
  return true;
}

int16_t Register3DHotspots(const tb::Rect* rect, bool full) {
  ClearInputPlane();
  // n bodies were dealt with by earlier passes. With n = 40 and m = 43 a partial pass registers 41
  // to 43.
  const int32_t n = GetRegisteredBodyNum(), m = GetCurBodyNum();
  const bool all = full || gRebuild;
  if (all) ResetSnapGrid(rect);
  for (int32_t body = 1; body <= m; ++body) {
    ModelBody* b = nullptr;
    GetCurBody(&b, body);
    if ((b->status & 0x800) != 0 || BodyEmpty(*b)) continue;
    // Status and box are read from this copy after further calls, so b need not stay valid through
    // them.
    const ModelBody copy = *b;
    ElemTypeCode type = 0;
    int32_t ind = 0;
    if (!GetBodyElem(body, &type, &ind)) continue;
    if ((copy.status & 0x8000) != 0) {
      // A changed or deleted body loses its hotspots once; its extension remembers that it did.
      if (all || body > GetBextNum()) continue;
      ModelBext* ext = nullptr;
      GetBext(&ext, body);
      if ((ext->flags & 4) != 0) continue;
      CollectElem3DPoints(type, ind, kCollectRemove);
      GetBext(&ext, body);
      ext->flags = static_cast<int16_t>(ext->flags | 4);
      continue;
    }
    if (!all && body <= n) continue;
    if (BodyMeetsRect(copy, rect)) CollectElem3DPoints(type, ind, kCollectRegister);
  }
  // Bodies outside the rectangle count as registered too, so after a change of view they come back
  // only through a full pass.
  SetRegisteredBodyNum(m);
  gRebuild = false;
  return 0;
}

// Does no work itself; the next registering pass starts afresh and clears the flag.
void Request3DHotspotRebuild() { gRebuild = true; }

void SelectElemsBy3DBodies(bool all) { SelectElemsBy3DBodiesOf(all, ToolToTypeCode(ToolCode())); }

// Sets flags without clearing any, so several bodies of one element do no harm.
void SelectElemsBy3DBodiesOf(bool all, int16_t toolType) {
  const int32_t m = GetCurBodyNum();
  for (int32_t body = 1; body <= m; ++body) {
    ModelBody* b = nullptr;
    GetCurBody(&b, body);
    if ((b->status & 0x8800) != 0 || BodyEmpty(*b)) continue;
    ElemTypeCode type = 0;
    int32_t ind = 0;
    if (!GetBodyElem(body, &type, &ind) || type < 10 || type > 45) continue;
    // Windows and doors only under their own tools, even when every type is asked for.
    if (type == kWindType || type == kDoorType) {
      if (toolType != type) continue;
    } else if (!all && type != toolType) {
      continue;
    }
    SetElemSelFlag(type, ind, true);
  }
}

void Init3DEditState() {
  ClearInputPlane();
  gRebuild = true;
  gLastCounts = Collect3DCounts{};
}

int16_t Quit3DEditState() { return 0; }

void Install3DEditHooks() {
  Init3DEditState();
  ModelSelHooks hooks{};
  hooks.markModelCandidates = [](int16_t tool) { SelectElemsBy3DBodiesOf(tool == 1, ToolToTypeCode(tool)); };
  hooks.projElemHitsArea = Elem3DHitsSelArea;
  SetModelSelHooks(hooks);
  // Mode 4 is translated to the marking flag; other modes are passed on as collector flags
  // unchanged.
  SetCollectElemGeomProc([](ElemTypeCode type, int32_t ind, int16_t mode) {
    return CollectElem3DPoints(type, ind, mode == 4 ? kCollectMarks : mode);
  });
}

Collect3DCounts Last3DCollectCounts() { return gLastCounts; }

/*
 * Finds the point or edge under the cursor in a 3D view and turns a point hit into a model point
 * with its elevation. SearchSnap3D works on one cell of the snap grid in stages: it looks at the
 * current selection, then scans the cell's points, and tries the edges only when no point passed.
 * A point hit goes through Snap3DPointOf, which works out the position from the element's record,
 * and is then projected back into the view. The hooks and the validity byte are shared static
 * state, and each search overwrites the byte, so it describes the last search only.
 */
#include "tools/snap_3d.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "geom/elem_ref_points.h"
#include "geom/vectors3d.h"
#include "geom/view_projections.h"
#include "geom/wall_geometry.h"
#include "shell/main_loop.h"
#include "tools/edge_snap.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"

namespace {

constexpr double kExactEps = 1e-12;
constexpr int16_t kArrowToolCode = 1;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

uint8_t gValid = 0;
RefPick3DHooks gRef;

// Gives null for an index outside the table and for a record whose state is not positive, so
// callers need one null check before they read fields. T must be the record layout that belongs to
// type, because the cast is not checked.
template <typename T>
const T* Rec(ElemTypeCode type, int32_t index) {
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return nullptr;
  const ElemHead* h = GetElemRec(type, index);
  return h != nullptr && h->state > 0 ? reinterpret_cast<const T*>(h) : nullptr;
}

double Level(const ElemHead& h) { return GetStoryLevel(h.story); }

Coord3D At(Coord c, double z) { return Coord3D{c.x, c.y, z}; }

// Vertex indexes start at 0 here, and a polygon number of 0 or less means that there is no polygon
// to ask.
bool PolyVertex(int32_t poly, int32_t i, Coord* out) { return poly > 0 && i >= 0 && GetPolyCoord(poly, i, out); }

// The catch area is a square with its border included: with gravity 4, an entry 4 pixels away both
// across and down still passes.
bool InGravity(const SnapPointEntry& e, tb::Point pt, int16_t gravity) {
  return std::abs(e.h - pt.h) <= gravity && std::abs(e.v - pt.v) <= gravity;
}

// The 3D end of a Wall or Wall2 for the exact search (sub-index 1 the begin, else the end).
bool WallEnd3D(const SnapRef& ref, Coord3D* out) {
  if (ref.kind == 1 && ref.sub <= 2) {
    const Wall* w = Rec<Wall>(kWallType, ref.index);
    Coord c{};
    // A Wall holds node numbers instead of coordinates, so its end can be unavailable even though
    // the record is live; a Wall2 has its ends in the record.
    if (w == nullptr || !LiveNodePos(ref.sub == 1 ? w->begNode : w->endNode, &c)) return false;
    *out = At(c, Level(w->head) + w->bottom);
    return true;
  }
  if (ref.kind == 55 && ref.sub <= 2) {
    const Wall2* w = Rec<Wall2>(kWall2Type, ref.index);
    if (w == nullptr) return false;
    *out = At(ref.sub == 1 ? w->begC : w->endC, Level(w->head) + w->bottom);
    return true;
  }
  return false;
}

Coord Project(const Coord3D& p) {
  // A hook, when set, replaces the projection of the current view completely. Otherwise the call
  // below rewrites x and y in place, and the z it leaves is dropped.
  if (gRef.project != nullptr) return gRef.project(p);
  double x = p.x, y = p.y, z = p.z;
  ProjCoord3DVis(&x, &y, &z);
  return Coord{x, y};
}

bool PlaneActive() { return gRef.planeActive != nullptr && gRef.planeActive(); }

// The roof's plane height at a plan point: the pivot line at the pivot height, rising by the slope to
// the roof's side of it.
double RoofZ(const NewRoof& r, Coord p) {
  // The cross product divided by the pivot's length is the signed distance from the pivot line,
  // positive to the left of begin to end. For a pivot from (0,0) to (10,0) and p = (3,2) it is
  // (10*2 - 0*3)/10 = 2, so a 45 degree slope adds 2 to the pivot height, or takes 2 away when
  // side is set.
  const double dx = r.pivotEnd.x - r.pivotBeg.x, dy = r.pivotEnd.y - r.pivotBeg.y;
  const double len = std::hypot(dx, dy);
  double dist = 0;
  // A pivot line without length has no direction; the distance then stays 0 and the roof counts as
  // level at the pivot height.
  if (len > 0) dist = (dx * (p.y - r.pivotBeg.y) - dy * (p.x - r.pivotBeg.x)) / len;
  if (r.side != 0) dist = -dist;
  return Level(r.head) + r.pivotHeight + std::tan(r.slopeAngle * kDegToRad) * dist;
}

}  // namespace

uint8_t& Snap3DValid() { return gValid; }
RefPick3DHooks& RefPick3D() { return gRef; }
void ResetRefPick3D() { gRef = RefPick3DHooks{}; }

// The sub-index carries both the vertex and the level: for most kinds with a body the low values
// lie on one face and the same vertices follow again for the other. The elevation is the story
// level plus the element's own offset. On false, out must not be used.
bool Snap3DPointOf(const SnapRef& hit, Coord3D* out) {
  switch (hit.kind) {
    case 1: {
      const Wall* w = Rec<Wall>(kWallType, hit.index);
      if (w == nullptr) return false;
      const double z0 = Level(w->head) + w->bottom;
      // Sub-indexes below 1 are passed on as 1, because WallEnd3D takes everything but 1 for the
      // end of the wall.
      if (hit.sub <= 2) return WallEnd3D(SnapRef{1, 0, static_cast<int16_t>(hit.sub <= 1 ? 1 : 2), hit.index}, out);
      if (hit.sub > 10) return false;
      Coord corners[4];
      CalcWallCorners(w, corners, nullptr);
      // Sub-indexes 3 to 6 are the four corners at the bottom and 7 to 10 the same corners at the
      // top. Sub-index 8 gives (8 - 3) % 4 = 1, the second corner, raised by the wall's height.
      const int k = (hit.sub - 3) % 4;
      *out = At(corners[k], hit.sub <= 6 ? z0 : z0 + w->height);
      return true;
    }
    case 5:
    case 8: {
      const bool door = hit.kind == 8;
      const Wind* o = Rec<Wind>(door ? kDoorType : kWindType, hit.index);
      if (o == nullptr || hit.sub < 0) return false;
      const Wall* wall = Rec<Wall>(kWallType, door ? GetDoorWall(hit.index) : GetWindWall(hit.index));
      // An opening stands on its wall: story and bottom come from the wall when its record is
      // found, and the sill height is added to that. Without a wall the opening's own story is
      // used.
      const ElemHead& storyOf = wall != nullptr ? wall->head : o->head;
      double z = Level(storyOf) + (wall != nullptr ? wall->bottom : 0.0) + o->sillHeight;
      SelItem corner{hit.kind, 0, hit.sub, hit.index};
      // From 4 on the sub-index means the upper edge. The plan position is asked for with 4
      // subtracted, since the points above each other share one plan point: 5 is point 1, raised
      // by the opening's height.
      if (hit.sub >= 4) {
        corner.part = static_cast<int16_t>(hit.sub - 4);
        z += o->height;
      }
      Coord c{};
      GetElemRefCoord(&c, &corner);
      *out = At(c, z);
      return true;
    }
    case 10:
    case 39: {
      const Symb* s = Rec<Symb>(hit.kind == 10 ? kSymbType : kLightType, hit.index);
      if (s == nullptr) return false;
      Coord c{};
      const SelItem item{hit.kind, 0, hit.sub, hit.index};
      GetElemRefCoord(&c, &item);
      *out = At(c, Level(s->head) + s->elev);
      return true;
    }
    case 11: {
      const Ceil* r = Rec<Ceil>(kCeilType, hit.index);
      if (r == nullptr) return false;
      const int32_t n = GetPolyPointCount(r->poly.poly);
      Coord c{};
      // The contour's n points count first for the upper face and then again for the lower one.
      // With n = 5, sub-index 6 is vertex 1 at the elevation less the thickness.
      const bool bottom = hit.sub >= n;
      if (!PolyVertex(r->poly.poly, bottom ? hit.sub - n : hit.sub, &c)) return false;
      *out = At(c, Level(r->head) + r->elev - (bottom ? r->thick : 0.0));
      return true;
    }
    case 15: {
      const NewRoof* r = Rec<NewRoof>(kNewRoofType, hit.index);
      Coord c{};
      if (r == nullptr || !PolyVertex(r->poly.poly, hit.sub, &c)) return false;
      *out = At(c, RoofZ(*r, c));
      return true;
    }
    case 17: {
      const NewRoof* r = Rec<NewRoof>(kNewRoofType, hit.index);
      // The pivot line offers its begin, its end and its midpoint, in this order, at the pivot
      // height, where the slope adds nothing.
      if (r == nullptr || hit.sub < 1 || hit.sub > 3) return false;
      const Coord c = hit.sub == 1 ? r->pivotBeg
                      : hit.sub == 2 ? r->pivotEnd
                                     : Coord{(r->pivotBeg.x + r->pivotEnd.x) / 2, (r->pivotBeg.y + r->pivotEnd.y) / 2};
      Coord3DFrom2D(&c, out, Level(r->head) + r->pivotHeight);
      return true;
    }
    case 43:
      *out = gRef.refPoint != nullptr ? gRef.refPoint() : Coord3D{};
      return true;
    case 52: {
      const Colu* r = Rec<Colu>(kColuType, hit.index);
      if (r == nullptr) return false;
      SelItem item{hit.kind, 0, hit.sub, hit.index};
      double z = Level(r->head) + r->bottom;
      // The limit is 5 here and not 4 as for openings, so 0 to 4 lie at the bottom and 5 to the
      // top of point 1. Point 0 has no counterpart at the top.
      if (hit.sub >= 5) {
        item.part = static_cast<int16_t>(hit.sub - 4);
        z += r->height;
      }
      Coord c{};
      GetElemRefCoord(&c, &item);
      *out = At(c, z);
      return true;
    }
    case 55: {
      const Wall2* w = Rec<Wall2>(kWall2Type, hit.index);
      if (w == nullptr) return false;
      if (hit.sub <= 2) return WallEnd3D(SnapRef{55, 0, static_cast<int16_t>(hit.sub <= 1 ? 1 : 2), hit.index}, out);
      const double z0 = Level(w->head) + w->bottom;
      const int32_t n = GetPolyPointCount(w->baseOutline.poly);
      Coord c{};
      const bool top = hit.sub >= n;
      if (!PolyVertex(w->baseOutline.poly, top ? hit.sub - n : hit.sub, &c)) return false;
      *out = At(c, top ? z0 + w->height : z0);
      return true;
    }
    default:
      return false;
  }
}

SnapResult SearchSnap3D(int16_t row, int16_t col, tb::Point* pt, Coord* coord, const TypeSet* kinds, SnapRef* hit,
                        bool preferSel, bool editableOnly, Coord3D* point3D) {
  *hit = SnapRef{};
  SnapResult result = 0;
  const int16_t gravity = SnapInputs().gravity;
  const tb::Point p = *pt;
  bool found = false, edgeHit = false;
  int32_t pos = 0;
  const SnapCellHdr* cell = SnapCellAt(row * kSnapCols + col);
  // Starts as no 3D point and is filled in only for a point hit whose kind has a 3D position.
  Coord3D hit3D{kNo3DPoint, kNo3DPoint, kNo3DPoint};

  SelItem sel{};
  const int32_t selPos = GetLastSelInd();
  if (gravity > 0 && selPos > 0 && GetSelItem(selPos, &sel) && sel.kind != 0) {
    // The selected element's own points win over other points that lie within the gravity.
    // Comparing tools instead of kinds lets any point of that element match, not just one of the
    // selected kind.
    if (preferSel) {
      int16_t sub = 0;
      const int16_t selTool = KindToTool(&sel, &sub);
      while (const SnapPointEntry* e = NextSnapPoint(row, col, kinds, &pos, editableOnly)) {
        SelItem item{e->ref.kind, e->ref.flag, e->ref.sub, e->ref.index};
        if (e->ref.index == sel.index && KindToTool(&item, &sub) == selTool && InGravity(*e, p, gravity)) {
          *hit = e->ref;
          found = true;
          break;
        }
      }
      // The failed scan has moved pos to where it stopped, so it goes back to 0 for the general
      // scan.
      if (!found) pos = 0;
    } else if (LoopState().capsLock != 0 || ToolCode() == kArrowToolCode) {
      // Finds the entry that is selected now and leaves pos behind it, so that the scan below
      // begins with the next entry. Repeated clicks on points lying over each other thus step
      // through them: if entry 1 of 5 is selected, the order is 2, 3, 4, 0, 1.
      bool located = false;
      while (const SnapPointEntry* e = NextSnapPoint(row, col, kinds, &pos, editableOnly)) {
        if (e->ref.kind == sel.kind && e->ref.index == sel.index && e->ref.sub == sel.part && InGravity(*e, p, gravity)) {
          located = true;
          break;
        }
      }
      // Without a located entry, or with the last one of the cell located, the scan starts at the
      // front. This also keeps pos below count for the modulo.
      if (!located || cell == nullptr || pos >= cell->count) pos = 0;
    }
  }

  if (!found) {
    const int32_t count = cell != nullptr ? cell->count : 0;
    for (int32_t n = 0; n < count && !found; ++n) {
      const int32_t i = (pos + n) % count;
      int32_t q = i;
      const SnapPointEntry* e = NextSnapPoint(row, col, kinds, &q, editableOnly);
      // NextSnapPoint runs past entries that the filter refuses. If q is not i + 1, entry i itself
      // was refused and the one returned will have its own turn, so each entry is judged once and
      // in cyclic order.
      if (e == nullptr || q != i + 1) continue;
      bool pass = false;
      if (gravity > 0) {
        pass = InGravity(*e, p, gravity);
      } else if (gravity < 0) {
        // A negative gravity asks for an exact match: only wall ends qualify, and their projection
        // must equal the given view coordinate within 1e-12. A gravity of 0 lets no point pass and
        // leaves just the edges.
        Coord3D end{};
        if (WallEnd3D(e->ref, &end)) {
          const Coord v = Project(end);
          pass = std::fabs(v.x - coord->x) < kExactEps && std::fabs(v.y - coord->y) < kExactEps;
        }
      }
      if (pass) {
        *hit = e->ref;
        found = true;
      }
    }
  }

  Coord edgePt = *coord;
  if (!found) {
    int16_t slot = -1;
    if (FindSnapEdge(row, col, kinds, *coord, &edgePt, &slot, preferSel, editableOnly) && slot >= 0) {
      Coord special = edgePt;
      result = EdgeSpecialPt(row, col, slot, *coord, &special);
      // Results 4 and 5 outrank a crossing with another edge. With any other result a crossing, if
      // there is one, takes over with code 3; if not, the edge point stays as found.
      if (result == 4 || result == 5) {
        edgePt = special;
      } else {
        Coord cross;
        if (EdgeIntersectPt(row, col, slot, *coord, &cross)) {
          edgePt = cross;
          result = 3;
        }
      }
      const SnapRef* slots = SnapCellSegs(row * kSnapCols + col);
      if (slots != nullptr) *hit = slots[slot];
      found = edgeHit = true;
    }
  }

  // The hole flag of slab and roof edges.
  hit->flag = 0;
  if (hit->kind == 12 || hit->kind == 16) {
    const int32_t poly = hit->kind == 12 ? (Rec<Ceil>(kCeilType, hit->index) ? Rec<Ceil>(kCeilType, hit->index)->poly.poly : 0)
                                         : (Rec<NewRoof>(kNewRoofType, hit->index) ? Rec<NewRoof>(kNewRoofType, hit->index)->poly.poly : 0);
    // The second entry of the contour ends is the last index of the outer contour. If it is 4,
    // edge 4 still belongs to the outline and edge 5 to a hole.
    const int32_t* ends = poly > 0 && GetPolyContourCount(poly) > 0 ? GetPolyEnds(poly) : nullptr;
    hit->flag = ends != nullptr && hit->sub > ends[1] ? 1 : 0;
  }

  bool has3D = false;
  if (found && !edgeHit) has3D = Snap3DPointOf(*hit, &hit3D);
  // Kind 34 stands for points of the running input, which have no element record. Sub-index 1 is
  // the temporary point and 2 is the first input point, hence the subtraction of 2 for the vector
  // index.
  if (found && hit->kind == 34) {
    const SnapInputState& in = SnapInputs();
    if (hit->sub <= 1) *coord = in.tempSnapCoord;
    else if (static_cast<size_t>(hit->sub - 1) <= in.inputPts.size()) *coord = in.inputPts[static_cast<size_t>(hit->sub - 2)];
  }

  gValid = 1;
  const bool plane = PlaneActive();
  // With an input plane active, a point off that plane is no hit. Clearing the kind sends it to
  // the branch below, which takes the plane's own point under the view coordinate.
  if (plane && found && !edgeHit && has3D && gRef.inPlane != nullptr && !gRef.inPlane(hit3D)) hit->kind = 0;
  if (hit->kind != 0 && hit->kind != 34) {
    if (plane) {
      if (gRef.recordInputPoint != nullptr && (has3D || edgeHit)) gRef.recordInputPoint(hit3D);
      if (has3D) *coord = Project(hit3D);
      else if (edgeHit) *coord = edgePt;
    } else if (edgeHit) {
      *coord = edgePt;
    } else if (has3D) {
      *coord = Project(hit3D);
    }
    *point3D = hit3D;
  } else {
    // Nothing was hit, or just an input point with a view coordinate only. The input plane, if
    // there is one, still yields a 3D point; otherwise the validity byte is cleared.
    result = 0;
    if (plane && gRef.planePoint != nullptr) {
      *point3D = gRef.planePoint(*coord);
    } else {
      *point3D = Coord3D{kNo3DPoint, kNo3DPoint, kNo3DPoint};
      gValid = 0;
    }
  }
  *pt = p;  // the pixel point is never moved
  return result;
}

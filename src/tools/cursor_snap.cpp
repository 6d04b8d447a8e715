/*
 * Turns a cursor position into a snapped one by trying registered points of the cursor's grid cell
 * first and edges only when no point answers. SnapCursorPt is the entry for tracking: it settles
 * the model point, picks the plan or the 3D search and writes the answer back. SearchPlanSnap does
 * the plan work, and HitModelPoint then replaces the pixel-based position of a point hit with the
 * element's own coordinates. ClickHitsElem scans the same cell to decide whether a click belongs
 * to an already selected element. The searches share the gravity, the input points and the
 * model-point flag of SnapInputs(), and the coordinate lock, which the edge search switches off
 * for a moment.
 */
#include "tools/cursor_snap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "geom/elem_ref_points.h"
#include "database/edit_rights.h"
#include "tools/coord_lock.h"
#include "tools/edge_snap.h"
#include "tools/snap_curves.h"
#include "tools/snap_3d.h"
#include "tools/snap_inputs.h"
#include "windows/view_contexts.h"
#include "windows/open_windows.h"
#include "windows/window_updates.h"
#include "shell/main_loop.h"

namespace {

constexpr int16_t kArrowToolCode = 1;
constexpr int16_t kWallToolCode = 3;
constexpr int16_t kWallToolAsKind = 410;
constexpr int16_t kLinDimToolCode = 12;
constexpr uint8_t kDimInputKind = 34;
constexpr double kExactEps = 1e-12;

// Indices are 1-based. A null return covers both an index out of range and a record whose state is
// not positive, so callers need a single test. T has to be the record type that belongs to the
// type code, since the cast checks nothing.
template <typename T>
const T* Rec(ElemTypeCode type, int32_t index) {
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return nullptr;
  const ElemHead* h = GetElemRec(type, index);
  return h != nullptr && h->state > 0 ? reinterpret_cast<const T*>(h) : nullptr;
}

// The limit is inclusive: with gravity 3 a point 3 pixels off passes and one 4 off fails. A
// negative gravity can never match here.
bool InGravity(const SnapPointEntry& e, tb::Point pt, int16_t gravity) {
  return std::abs(e.h - pt.h) <= gravity && std::abs(e.v - pt.v) <= gravity;
}

// The model point of a wall, line or Wall2 end (kinds 1, 25, 55); false for other kinds and points.
bool ExactEndPoint(const SnapRef& ref, Coord* out) {
  switch (ref.kind) {
    case 1: {
      const Wall* w = Rec<Wall>(kWallType, ref.index);
      return w != nullptr && LiveNodePos(ref.sub == 1 ? w->begNode : w->endNode, out);
    }
    case 25: {
      const Line* l = Rec<Line>(kLineType, ref.index);
      // Point 3 is the midpoint, so it counts as an exact point just as the two ends do.
      if (l == nullptr || ref.sub < 1 || ref.sub > 3) return false;
      *out = ref.sub == 1 ? l->beg : (ref.sub == 2 ? l->end : Coord{(l->beg.x + l->end.x) / 2, (l->beg.y + l->end.y) / 2});
      return true;
    }
    case 55: {
      const Wall2* w = Rec<Wall2>(kWall2Type, ref.index);
      if (w == nullptr) return false;
      *out = ref.sub == 1 ? w->begC : w->endC;
      return true;
    }
    default:
      return false;
  }
}

// Vertex kind and edge kind of an element lead to the same polygon. 0 means that the kind has no
// polygon here or that the record is not live.
int32_t PolyIndexOf(uint8_t kind, int32_t index) {
  switch (kind) {
    case 11:
    case 12:
      if (const Ceil* r = Rec<Ceil>(kCeilType, index)) return r->poly.poly;
      return 0;
    case 15:
    case 16:
      if (const NewRoof* r = Rec<NewRoof>(kNewRoofType, index)) return r->poly.poly;
      return 0;
    case 47:
    case 18:
      if (const Room* r = Rec<Room>(kRoomType, index)) return r->poly.poly;
      return 0;
    case 22:
    case 23:
      if (const Hatch* r = Rec<Hatch>(kHatchType, index)) return r->poly.poly;
      return 0;
    default:
      return 0;
  }
}

// The exact model point of a hit, by its kind and point number; coord is left as it is for kinds
// that have none here.
void HitModelPoint(const SnapRef& hit, Coord* coord) {
  Coord c = *coord;
  switch (hit.kind) {
    case 1:
    case 25:
    case 55:
      ExactEndPoint(hit, &c);
      break;
    case 11:
    case 15:
    case 47:
      GetPolyCoord(PolyIndexOf(hit.kind, hit.index), hit.sub, &c);
      break;
    case 22:
      // Here and in the default case the SnapRef is read as a SelItem byte for byte, so the two
      // structs must keep the same layout.
      if (hit.sub >= 0) GetPolyCoord(PolyIndexOf(hit.kind, hit.index), hit.sub, &c);
      else GetElemRefCoord(&c, reinterpret_cast<const SelItem*>(&hit));
      break;
    case 27:
      if (const Arc* a = Rec<Arc>(kArcType, hit.index)) {
        c = hit.sub == 1 ? a->centre : (hit.sub == 2 ? a->beg : (hit.sub == 3 ? a->end : c));
        // An arc drawn as an ellipse registers the ends of its axes as points 4 to 7.
        if (hit.sub >= 4 && hit.sub <= 7 && IsEllipticRec(*a)) c = EllipsePt(EllipseOfRec(*a), (hit.sub - 4) * (M_PI / 2));
      }
      break;
    case 29:
      // The centre, then the ends of the axes: the first radius along the rotation (1, 3) and the
      // radius divided by the axis ratio across it (2, 4); a plain circle has ratio 1 and no turn.
      if (const Circ* r = Rec<Circ>(kCircType, hit.index)) {
        if (hit.sub == 0) c = r->centre;
        if (hit.sub >= 1 && hit.sub <= 4) c = EllipsePt(EllipseOfRec(*r), (hit.sub - 1) * (M_PI / 2));
      }
      break;
    case kDimInputKind: {
      const SnapInputState& in = SnapInputs();
      // Points 0 and 1 are the temporary snap point, and point n from 2 on is inputPts[n - 2].
      // With three stored points, 4 reads index 2, while 5 fails the bound (4 <= 3) and leaves the
      // coordinate alone.
      if (hit.sub <= 1) {
        c = in.tempSnapCoord;
      } else if (static_cast<size_t>(hit.sub - 1) <= in.inputPts.size()) {
        c = in.inputPts[static_cast<size_t>(hit.sub - 2)];
      }
      break;
    }
    case 41:
    case 42:
      LibFrameSnapPt(hit, &c);
      break;
    case 43:
      c = CoordLockVars().inputRefCoord;
      break;
    default:
      if (!InEdgeKindSet(hit.kind)) {
        SelItem item;
        std::memcpy(&item, &hit, sizeof item);
        GetElemRefCoord(&c, &item);
      }
      break;
  }
  *coord = c;
}

bool LastSel(SelItem* sel) {
  const int32_t pos = GetLastSelInd();
  return pos > 0 && GetSelItem(pos, sel);
}

}  // namespace

bool InEdgeKindSet(int16_t kind) {
  switch (kind) {
    case 0:
    case 2:
    case 6:
    case 9:
    case 12:
    case 14:
    case 16:
    case 18:
    case 19:
    case 20:
    case 21:
    case 23:
    case 24:
    case 26:
    case 28:
    case 30:
      return true;
    default:
      return false;
  }
}

void LibFrameSnapPt(const SnapRef&, Coord* out) { *out = Coord{0, 0}; }

// Tries the input's own points, then the last selected element, then the whole cell, then its
// edges, and stops at the first success. pt and coord are written only on a hit. The result does
// not tell whether something was found, because a registered point also returns 0; hit->kind does.
SnapResult SearchPlanSnap(int16_t row, int16_t col, tb::Point* pt, Coord* coord, const TypeSet* kinds, SnapRef* hit,
                          bool preferSel, bool editableOnly) {
  *hit = SnapRef{};
  const SnapInputState& in = SnapInputs();
  const int16_t gravity = in.gravity;
  const tb::Point p = *pt;
  SnapResult result = 0;
  bool found = false;
  int32_t pos = 0;

  if (in.dimInputOn) {
    TypeSet dimKinds;
    EmptyTypeSet(&dimKinds);
    AddToTypeSet(&dimKinds, kDimInputKind);
    while (const SnapPointEntry* e = NextSnapPoint(row, col, &dimKinds, &pos, false)) {
      if (InGravity(*e, p, gravity)) {
        *hit = e->ref;
        found = true;
        break;
      }
    }
    // The loop above has moved pos, and the element scans below need to start at the first entry
    // again.
    pos = 0;
  }

  SelItem sel{};
  if (!found && gravity > 0 && LastSel(&sel)) {
    if (preferSel) {
      int16_t selSub = 0;
      const int16_t selTool = KindToTool(&sel, &selSub);
      while (const SnapPointEntry* e = NextSnapPoint(row, col, kinds, &pos, editableOnly)) {
        SelItem item;
        std::memcpy(&item, &e->ref, sizeof item);
        int16_t sub = 0;
        // Matching by tool and index rather than by kind lets any registered point of the selected
        // element win, not just the one that was selected.
        if (e->ref.index == sel.index && KindToTool(&item, &sub) == selTool && InGravity(*e, p, gravity)) {
          *hit = e->ref;
          found = true;
          break;
        }
      }
      if (!found) pos = 0;
    } else if (in.dimInputOn || LoopState().capsLock != 0 || ToolCode() == kArrowToolCode) {
      // The selected point itself is only located: the scan goes on after it, so that snapping again
      // at the same spot steps through coincident points.
      bool located = false;
      const SnapCellHdr* cell = SnapCellAt(row * kSnapCols + col);
      while (const SnapPointEntry* e = NextSnapPoint(row, col, kinds, &pos, editableOnly)) {
        if (e->ref.kind == sel.kind && e->ref.index == sel.index && e->ref.sub == sel.part && InGravity(*e, p, gravity)) {
          located = true;
          break;
        }
      }
      // pos now stands one past the selected point. If that point was not found, or was the last
      // entry of the cell, the scan starts from the top.
      if (!located || cell == nullptr || pos >= cell->count) pos = 0;
    }
  }

  if (!found) {
    // Circular scan: from the scan position to the cell's end, then from its start.
    const SnapCellHdr* cell = SnapCellAt(row * kSnapCols + col);
    const int32_t count = cell != nullptr ? cell->count : 0;
    // With 4 entries and the selected point at index 1, pos is 2 and the order is 2, 3, 0, 1. The
    // selected point comes last, so it is still found when nothing else lies there. An empty cell
    // skips the loop and with it the division by zero.
    for (int32_t n = 0; n < count && !found; ++n) {
      const int32_t i = (pos + n) % count;
      int32_t q = i;
      // NextSnapPoint runs on to the next acceptable entry and leaves q one past it. If entry 2 is
      // filtered out, it returns entry 3 with q at 4 instead of 3; that entry is left for its own
      // turn.
      const SnapPointEntry* e = NextSnapPoint(row, col, kinds, &q, editableOnly);
      if (e == nullptr || q != i + 1) continue;  // entry i is of another kind, dead or not editable
      bool pass = false;
      // Positive gravity compares pixels. Negative gravity accepts only wall and line points that
      // equal the caller's model point within kExactEps, whatever the zoom.
      if (gravity > 0) {
        pass = InGravity(*e, p, gravity);
      } else if (gravity < 0) {
        Coord end;
        pass = ExactEndPoint(e->ref, &end) && std::fabs(end.x - coord->x) < kExactEps && std::fabs(end.y - coord->y) < kExactEps;
      }
      if (pass) {
        *hit = e->ref;
        found = true;
        // The registered pixel position stands for kinds without an exact point here.
        *coord = PtToCoord(tb::Point{e->v, e->h});
      }
    }
  }

  // Stays -1 for a registered point and for a miss; a found edge sets it to its slot in the cell.
  // The end of the function uses it to tell the two kinds of hit apart.
  int16_t slot = -1;
  if (!found) {
    Coord edgePt = *coord;
    if (FindSnapEdge(row, col, kinds, *coord, &edgePt, &slot, preferSel, editableOnly)) {
      Coord special = edgePt;
      result = EdgeSpecialPt(row, col, slot, *coord, &special);
      // A perpendicular foot or tangent point takes precedence over a crossing. Otherwise a
      // crossing replaces the plain edge point, and without one the point from FindSnapEdge
      // stands.
      if (result == kSnapPerpendicular || result == kSnapTangent) {
        edgePt = special;
      } else {
        Coord cross;
        if (EdgeIntersectPt(row, col, slot, *coord, &cross)) {
          edgePt = cross;
          result = kSnapIntersection;
        }
      }
      found = true;
    } else if (CoordLock() != kLockNone) {
      // Under a lock an edge counts only where it crosses another: found without the lock first.
      CoordLockState& lock = CoordLockVars();
      const int16_t saved = lock.coordLock;
      lock.coordLock = kLockNone;
      const SnapRef* slots = SnapCellSegs(row * kSnapCols + col);
      Coord onEdge;
      for (int16_t i = 0; slots != nullptr && i < kSnapCellSlots; ++i) {
        if (TestSnapEdge(slots[i], kinds, editableOnly, *coord, &onEdge)) {
          slot = i;
          break;
        }
      }
      // The lock is shared state and no exit lies between saving and restoring it. Left switched
      // off, it would make the later ApplyCoordLock skip its projection.
      lock.coordLock = saved;
      Coord cross;
      if (slot >= 0 && EdgeIntersectPt(row, col, slot, *coord, &cross)) {
        edgePt = cross;
        result = kSnapIntersection;
        found = true;
      } else {
        slot = -1;
      }
    }
    if (found) {
      const SnapRef& s = SnapCellSegs(row * kSnapCols + col)[slot];
      hit->kind = s.kind;
      hit->index = s.index;
      hit->sub = s.sub;
      hit->flag = 0;
      if (s.kind == 14) {
        // Old roof edges: the first net point in the low byte, the second in the high byte.
        int16_t first = 0, second = 0;
        OldRoofEdgeEnds(s, &first, &second);
        // Net points 3 and 5 give 3 + 5 * 256 = 1283. A second point of 128 or more makes sub
        // negative, so it must be unpacked as unsigned bytes.
        hit->sub = static_cast<int16_t>(static_cast<uint16_t>(first | (second << 8)));
      }
      if (s.kind == 12 || s.kind == 16 || s.kind == 18 || s.kind == 23) {
        const int32_t poly = PolyIndexOf(s.kind, s.index);
        // The flag is 1 when the edge's vertex lies on a contour after the first, and 0 on the
        // first contour or when there is no live polygon.
        hit->flag = poly != 0 && GetPolyContourOfVertex(poly, s.sub) > 1 ? 1 : 0;
      }
      *coord = edgePt;
    }
  }

  if (found) {
    // An edge hit already has its computed position, so only point hits are looked up. pt is then
    // derived from coord, which keeps pixel and model point on the same place.
    if (slot < 0) HitModelPoint(*hit, coord);
    *pt = CoordToPt(*coord);
  }
  return result;
}

SnapResult SnapCursorPt(tb::Point* pt, Coord* coord, Coord3D* point3D, const TypeSet* kinds, SnapRef* hit,
                        bool preferSel, bool editableOnly) {
  *hit = SnapRef{};
  SnapInputState& in = SnapInputs();
  // A caller that already knows the model point sets the flag beforehand, as the tracker does
  // after a grid snap; recomputing it from the pixel would lose that precision.
  if (!in.modelPtValid) {
    *coord = PtToCoord(*pt);
    in.modelPtValid = true;
  }
  const int16_t winClass = GetWinClass(CurWinKind());
  const bool planLike = winClass == 1;
  const bool search3D = CurWinKind() == 27 && Is3DInput();
  // Gravity 0 turns snapping off, while a negative one goes on to the exact comparison. On this
  // exit point3D is left untouched.
  if ((!planLike && !search3D) || in.gravity == 0) return 0;
  const int16_t row = SnapGridRow(pt->v);
  const int16_t col = SnapGridCol(pt->h);
  if (search3D) {
    Coord3D d3{};
    const SnapResult r = SearchSnap3D(row, col, pt, coord, kinds, hit, preferSel, editableOnly, &d3);
    if (point3D != nullptr) *point3D = d3;
    return r;
  }
  tb::Point p1 = *pt;
  Coord c1 = *coord;
  SnapRef h1{};
  SnapResult r = SearchPlanSnap(row, col, &p1, &c1, kinds, &h1, preferSel, editableOnly);
  Coord3D d3{};
  // Kind 0 belongs to the set, so a first run that found nothing is repeated as well.
  if (InEdgeKindSet(h1.kind)) {
    // A second run from the caller's point: the edge refinements may answer differently; an edge hit
    // of the first run stands when the second finds an edge again.
    tb::Point p2 = *pt;
    Coord c2 = *coord;
    SnapRef h2{};
    r = SearchPlanSnap(row, col, &p2, &c2, kinds, &h2, preferSel, editableOnly);
    // The second answer replaces the first when the first run missed or when the second one landed
    // on a registered point.
    if (!(h1.kind != 0 && InEdgeKindSet(h2.kind))) {
      p1 = p2;
      c1 = c2;
      h1 = h2;
    }
  }
  *pt = p1;
  *coord = c1;
  *hit = h1;
  if (point3D != nullptr) *point3D = d3;
  return r;
}

// The element must be editable and belong to the active tool before any position is tested.
bool ClickHitsElem(tb::Point pt, const SelItem& clicked, SnapRef* hitOut) {
  if (CheckSelEditRight(clicked, 1, false) != 0) return false;
  int16_t sub = 0;
  const int16_t clickedTool = KindToTool(&clicked, &sub);
  // The swapped wall code serves this comparison only; GetToolTypeSet below still receives the
  // plain tool code.
  const int16_t tool = ToolCode() == kWallToolCode ? kWallToolAsKind : ToolCode();
  if (clickedTool != tool) return false;
  if (ToolCode() == kLinDimToolCode) {
    // Reduces a hit to its dimension: kind 20 is indexed by the dimension itself, kinds 48 and 49
    // by a part that names it. A click on a part of dimension 7 thus matches an earlier hit of
    // kind 20 with index 7. 0 stands for no dimension and never matches.
    auto dimOf = [](uint8_t kind, int32_t index) -> int32_t {
      if (kind == 20) return index;
      if (kind == 48 || kind == 49) {
        const DimElem* d = Rec<DimElem>(kDimElemType, index);
        return d != nullptr ? d->dim : 0;
      }
      return 0;
    };
    const int32_t a = dimOf(clicked.kind, clicked.index);
    return hitOut != nullptr && a != 0 && a == dimOf(hitOut->kind, hitOut->index);
  }
  TypeSet kinds;
  GetToolTypeSet(&kinds, ToolCode());
  const int16_t row = SnapGridRow(pt.v);
  const int16_t col = SnapGridCol(pt.h);
  int32_t pos = 0;
  while (const SnapPointEntry* e = NextSnapPoint(row, col, &kinds, &pos, false)) {
    if (e->ref.index == clicked.index && InGravity(*e, pt, SnapInputs().gravity)) {
      // Only kind and index are handed back; sub and flag keep what the caller had in them.
      if (hitOut != nullptr) {
        hitOut->kind = e->ref.kind;
        hitOut->index = e->ref.index;
      }
      return true;
    }
  }
  return false;
}

/*
 * Keeps the corners of rooms on the walls they were built from while walls and rooms are edited. A
 * marking call sets changed flags in the rooms' reference blocks, and after the edit UpdRooms
 * takes each flagged room through UpdRoomBoundary, which copies it and re-points its references,
 * and RecalcRoomPoly, which derives the vertices from the walls. The flags are the only link
 * between the two stages, so marking has to come before the update, which clears them at its end.
 * Vertices count from 1, and the last one is a copy of the first.
 */
#include "dimensions/room_refs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/sel_item.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dimensions/assoc_dims.h"
#include "dimensions/dim_refs.h"
#include "dimensions/room_quant.h"
#include "edit/edit_xform.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/elem_ref_points.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/memory.h"
#include "tools/area_tests.h"
#include "tools/marquee_services.h"
#include "database/table_reads.h"

namespace {

// Walls bent less than this count as straight, which keeps the centre and radius calculations away
// from nearly infinite radii.
constexpr double kArcEps = 0.0001;

bool ValidWall(int32_t w) { return w >= 1 && w <= CountOf(kWallType); }

// Does not check the index: callers test ValidWall first.
Wall WallAt(int32_t w) {
  Wall rec;
  std::memcpy(&rec, GetWallRec(w), sizeof rec);
  return rec;
}

bool ReadRoom(int32_t i, Room* out) {
  if (i < 1 || i > CountOf(kRoomType)) return false;
  std::memcpy(out, GetRoomRec(i), sizeof *out);
  return true;
}

// The state test comes after the copy, so out is filled even for a room in range that is not live.
bool LiveRoom(int32_t i, Room* out) { return ReadRoom(i, out) && out->head.state > 0; }

bool RoomSelected(int32_t i) { return IsElemSelFlagged(kRoomType, i); }

bool IsCurvedWall(const Wall& w) { return std::fabs(w.arcAngle) >= kArcEps; }

// The distances of a single-face vertex ride in the empty half as floats, in its wall and unId
// fields.
float HalfFloat(int32_t bits) {
  // The bits are copied, not converted: 0x3F800000 comes out as 1.0, where a cast would give about
  // 1.07e9.
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Leaves part, cornerFlag and changed alone. Distances stored in the half by a single-face vertex
// are lost with it.
void EmptyHalf(RoomEdgeRef* h) {
  h->kind = kRoomRefNone;
  h->wall = 0;
  h->unId = 0;
}

// Writes the entries back over the room's block (which they were read from, so they fit) and renews
// its check value.
void WriteRoomRefs(const Room& room, const std::vector<RoomDataEntry>& refs) {
  // This handle serves only to learn the size of the block and is given up before the data is
  // written through its own pointer.
  tb::Handle h = nullptr;
  if (!GetRoomDataMemo(room.roomData, &h)) return;
  const size_t have = static_cast<size_t>(tb::GetHandleSize(h));
  KillHandle(&h);
  const size_t bytes = refs.size() * sizeof(RoomDataEntry);
  char* data = GetRoomDataMemoData(room.roomData);
  if (data == nullptr || bytes > have) return;
  std::memcpy(data, refs.data(), bytes);
  UpdMemoCheckSum(room.roomData);
}

// The polygon of a room: coords 0..points (0 unused), the contour ends and the arcs; false when the
// block does not match the room's point count or an arc names a point outside it.
struct RoomPoly {
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
};
bool ReadRoomPoly(const Room& room, RoomPoly* p) {
  const int32_t points = room.poly.pointCount;
  if (points < 2 || !ReadPolyMemo(room.poly.poly, &p->coords, &p->ends, &p->arcs)) return false;
  // Index 0 is unused, so a polygon of 5 points needs 6 coordinates.
  if (p->coords.size() < static_cast<size_t>(points) + 1) return false;
  for (const PolyArc& a : p->arcs) {
    if (a.begInd < 1 || a.begInd > points || a.endInd < 1 || a.endInd > points) return false;
  }
  return true;
}

// Copies as many elements as the vectors hold, so they must keep the sizes ReadRoomPoly gave them.
// The contour ends are not written, since recomputing vertices does not change them.
void WriteRoomPoly(const Room& room, const RoomPoly& p) {
  Coord* coords = GetPolyCoords(room.poly.poly);
  if (coords == nullptr) return;
  std::memcpy(coords, p.coords.data(), p.coords.size() * sizeof(Coord));
  if (!p.arcs.empty()) {
    PolyArc* arcs = GetPolyArcs(room.poly.poly);
    if (arcs != nullptr) std::memcpy(arcs, p.arcs.data(), p.arcs.size() * sizeof(PolyArc));
  }
  UpdMemoCheckSum(room.poly.poly);
}

Coord CornerPos(const RoomEdgeRef& h) {
  Coord out{0.0, 0.0};
  const SelItem item{kRoomRefCorner, 0, h.part, h.wall};
  GetElemRefCoord(&out, &item);
  return out;
}

// The place of a single-face vertex that slides along the face of its wall: p and s are its stored
// distances from the wall's begin and end (sweep angles on a curved wall).
Coord SlideAlongFace(const RoomEdgeRef& face, const RoomEdgeRef& values) {
  const Wall w = WallAt(face.wall);
  const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
  const double p = HalfFloat(values.wall), s = HalfFloat(values.unId);
  const double total = p + s;
  const bool firstFace = face.part == kRoomFirstFace;
  if (!IsCurvedWall(w)) {
    const double len = std::hypot(e.x - b.x, e.y - b.y);
    Coord u{1.0, 0.0};
    // A wall of no length keeps the x direction, which avoids a division by zero.
    if (len > 0.0) u = Coord{(e.x - b.x) / len, (e.y - b.y) / len};
    // The wall direction turned a quarter turn to the left; (1, 0) gives (0, 1). Face offsets are
    // measured along it.
    const Coord n{-u.y, u.x};
    Coord foot;
    // Within a tenth of either end the vertex keeps its distance from that end, elsewhere its
    // proportion. With p 2 and s 8 on a wall now 15 long, the foot lies at 2 * 15 / 10 = 3; with p
    // 0.5 and s 9.5 it stays at 0.5. When both distances are practically zero there is no
    // proportion to keep and the middle is taken.
    if (p < 0.1 * total) foot = Coord{b.x + u.x * p, b.y + u.y * p};
    else if (s < 0.1 * total) foot = Coord{e.x - u.x * s, e.y - u.y * s};
    else if (total <= 0.0001) foot = Coord{b.x + u.x * len / 2, b.y + u.y * len / 2};
    else foot = Coord{b.x + u.x * (p * len / total), b.y + u.y * (p * len / total)};
    const double d = firstFace ? w.offset : w.offset + w.thick;
    return Coord{foot.x + n.x * d, foot.y + n.y * d};
  }
  Coord c{};
  CalcArcCenter(&b, &e, w.arcAngle, &c);
  const double radius = std::hypot(b.x - c.x, b.y - c.y);
  const double a0 = CalcAng(&c, &b);
  const double sweep = ArcSweepOfCoords(&c, &b, &e, w.arcAngle < 0.0);
  // The sweeps are signed with the wall's turn; the tenths are taken of their sizes.
  double t;
  if (std::fabs(p) < 0.1 * std::fabs(total)) t = p;
  else if (std::fabs(s) < 0.1 * std::fabs(total)) t = sweep - s;
  else if (std::fabs(total) <= 0.0001) t = sweep / 2;
  else t = p * sweep / total;
  // The faces lie as the wall outline puts them: offsets count towards the centre of a wall that
  // turns left, away from it for one that turns right.
  const double sign = w.arcAngle < 0.0 ? -1.0 : 1.0;
  // With radius 10, offset 0 and thickness 0.3 the second face has radius 9.7 on a wall that turns
  // left and 10.3 on one that turns right.
  const double r = radius - sign * (firstFace ? w.offset : w.offset + w.thick);
  return Coord{c.x + r * std::cos(a0 + t), c.y + r * std::sin(a0 + t)};
}

// Corners 1 and 4 lie at the wall's begin, 2 and 3 at its end. The renumbering in UpdRoomEdgeRef
// relies on this layout.
bool IsBeginSideCorner(int16_t part) { return part == 1 || part == 4; }

// The half of a vertex that is a corner of a live wall and the only one flagged changed; null
// when there is none.
RoomEdgeRef* LoneChangedCorner(RoomDataEntry* e) {
  RoomEdgeRef* pick = nullptr;
  // With both halves flagged neither test holds, so the result is null just as when none is
  // flagged.
  if (e->arrive.changed != 0 && e->leave.changed == 0) pick = &e->arrive;
  if (e->leave.changed != 0 && e->arrive.changed == 0) pick = &e->leave;
  if (pick == nullptr || pick->kind != kRoomRefCorner || !ValidWall(pick->wall)) return nullptr;
  return pick;
}

bool VertexInSelArea(Coord v) {
  const MarqueeRec& m = CurMarquee();
  return ElemHitsSelRect(kAreaModeInside, 1, &v, &m.area);
}

// Sets both changed flags of every vertex of every live room from rule(room, selected, half,
// vertex); writes only the rooms whose flags changed.
template <typename Rule>
void SetRoomFlags(Rule rule) {
  for (int32_t i = 1, n = CountOf(kRoomType); i <= n; ++i) {
    Room room;
    std::vector<RoomDataEntry> refs;
    if (!LiveRoom(i, &room) || !ReadRoomRefs(room, &refs)) continue;
    RoomPoly poly;
    const bool havePoly = ReadRoomPoly(room, &poly);
    const bool sel = RoomSelected(i);
    bool changed = false;
    for (size_t v = 1; v < refs.size(); ++v) {
      // Without a readable polygon the flags are still set, but a rule that looks at the position
      // gets the origin.
      const Coord vertex = havePoly ? poly.coords[v] : Coord{0.0, 0.0};
      for (RoomEdgeRef* h : {&refs[v].arrive, &refs[v].leave}) {
        const uint8_t on = rule(sel, *h, vertex) ? 1 : 0;
        if (h->changed != on) {
          h->changed = on;
          changed = true;
        }
      }
    }
    if (changed) WriteRoomRefs(room, refs);
  }
}

void ClearRoomFlags(int32_t roomInd) {
  Room room;
  std::vector<RoomDataEntry> refs;
  if (!ReadRoom(roomInd, &room) || !ReadRoomRefs(room, &refs)) return;
  bool any = false;
  for (RoomDataEntry& e : refs) {
    // Noted before the flags are reset, so a room without flags is not written and its check value
    // is not renewed.
    any = any || e.arrive.changed != 0 || e.leave.changed != 0;
    e.arrive.changed = 0;
    e.leave.changed = 0;
  }
  if (any) WriteRoomRefs(room, refs);
}

}  // namespace

bool ReadRoomRefs(const Room& room, std::vector<RoomDataEntry>* out) {
  out->clear();
  const int32_t points = room.poly.pointCount;
  if (points < 1 || room.roomData <= 0) return false;
  tb::Handle h = nullptr;
  if (!GetRoomDataMemo(room.roomData, &h)) return false;
  // A room of 5 points needs 6 entries. A larger block is accepted and its excess ignored.
  const size_t want = (static_cast<size_t>(points) + 1) * sizeof(RoomDataEntry);
  bool ok = static_cast<size_t>(tb::GetHandleSize(h)) >= want;
  if (ok) {
    try {
      out->resize(static_cast<size_t>(points) + 1);
      std::memcpy(out->data(), *h, want);
    } catch (const std::bad_alloc&) {
      // Caught here so that the handle is still released below and the caller sees an empty list.
      out->clear();
      ok = false;
    }
  }
  KillHandle(&h);
  return ok;
}

void UpdRoomLinkFlags() {
  const bool stretch = CurEditXform().kind == kXformStretch;
  SetRoomFlags([stretch](bool sel, const RoomEdgeRef& h, Coord vertex) {
    if (h.kind == kRoomRefFace || h.kind == kRoomRefCorner) {
      return sel || (ValidWall(h.wall) && IsElemSelFlagged(kWallType, h.wall));
    }
    // An empty half has no wall to follow. Under a stretch its position decides whether it moves;
    // under other edits it goes with its selected room.
    if (stretch) return sel && VertexInSelArea(vertex);
    return sel;
  });
}

void SetRoomEdgeFlags() {
  SetRoomFlags([](bool sel, const RoomEdgeRef&, Coord) { return sel; });
}

bool RoomEdgesChanged(int32_t roomInd) {
  Room room;
  std::vector<RoomDataEntry> refs;
  if (!LiveRoom(roomInd, &room) || !ReadRoomRefs(room, &refs)) return false;
  for (size_t v = 1; v < refs.size(); ++v) {
    if (refs[v].arrive.changed != 0 || refs[v].leave.changed != 0) return true;
  }
  return false;
}

int32_t PickSplitWall(int32_t splitInd, const Coord* vertex) {
  if (vertex == nullptr || splitInd < 0) return 0;
  const int32_t first = GetSplitPiece(kWallChange, splitInd, true);
  const int32_t second = GetSplitPiece(kWallChange, splitInd, false);
  if (first == 0 || !ValidWall(first)) return 0;
  const Wall w = WallAt(first);
  const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
  const double len = std::hypot(e.x - b.x, e.y - b.y);
  const double toVertex = std::hypot(vertex->x - b.x, vertex->y - b.y);
  // Both lengths are measured from the first piece's begin node. With a first piece 4 long, a
  // vertex 3 away belongs to it, while one 4 or more away goes to the second piece, whose index is
  // returned unchecked and may be 0.
  return len > toVertex ? first : second;
}

void UpdRoomEdgeRef(RoomEdgeRef* h, const Coord* vertex, bool force) {
  if (h == nullptr) return;
  if (h->kind != kRoomRefFace && h->kind != kRoomRefCorner) {
    // An empty half is normal; any other kind is not a reference this block can hold.
    if (h->kind != kRoomRefNone) Beep(1);
    return;
  }
  // Read before the half is re-pointed, because the old wall's skin order is compared with the new
  // one's below. It is -1 when the old index is not valid, which rules out the renumbering.
  const int a = ValidWall(h->wall) ? WallAt(h->wall).skinOrder : -1;
  int32_t b = h->wall > 0 ? IndexMapEntry(kWallType, h->wall) : 0;
  if (b < 0) {
    // A negative map entry names a split wall: -1 stands for entry 0, -3 for entry 2.
    const int32_t entry = -b - 1;
    // A corner knows its end of the wall and so its piece; a face reference has to find its piece
    // from the position of the vertex.
    b = h->kind == kRoomRefCorner ? GetSplitPiece(kWallChange, entry, IsBeginSideCorner(h->part))
                                  : PickSplitWall(entry, vertex);
  }
  // A wall without a map entry gives 0. Normally the half then keeps its wall; with force the 0 is
  // stored and the half is emptied below.
  if (b > 0 || force) h->wall = b;
  if (!ValidWall(h->wall)) {
    EmptyHalf(h);
    return;
  }
  const Wall w = WallAt(h->wall);
  h->unId = w.head.unId;
  const int c = w.skinOrder;
  if (CurEditXform().kind != kXformMirror) {
    // Skin orders 0 and 3 form one group, all others the second. Only a change from one group to
    // the other renumbers the corner.
    const bool classA = a == 0 || a == 3, classC = c == 0 || c == 3;
    if (a >= 0 && !IsCurvedWall(w) && classA != classC && h->kind == kRoomRefCorner) {
      // Swaps 1 with 4 and 2 with 3, so the corner crosses to the other face but stays at its end
      // of the wall.
      h->part = static_cast<int16_t>(5 - h->part);
    }
  } else if (h->kind == kRoomRefCorner && IsCurvedWall(w)) {
    // Swaps 1 with 2 and 3 with 4, which moves the corner to the wall's other end. The flag turns
    // with it because RoomEdgeRefsMeet uses it to choose between the connections at the two ends.
    h->part = static_cast<int16_t>(h->part % 2 == 1 ? h->part + 1 : h->part - 1);
    h->cornerFlag = h->cornerFlag != 0 ? 0 : 1;
  }
}

int32_t UpdRoomBoundary(int32_t roomInd, bool newIds, bool clearRefs, bool force) {
  // Getting the same index back tells UpdRooms that no copy exists, so it recomputes the room in
  // place and neither removes nor logs it.
  if (!IsUndoLogging()) return roomInd;
  Room rec;
  RoomPoly poly;
  std::vector<RoomDataEntry> refs;
  if (!LiveRoom(roomInd, &rec) || !ReadRoomRefs(rec, &refs) || !ReadRoomPoly(rec, &poly)) return 0;
  const int32_t n = NewRoomInd();
  if (n == 0) return 0;
  // The duplicating calls replace the indices in rec, so the old ones are kept to tell a new block
  // from the source's own.
  const int32_t addPar = rec.addPar, polyInd = rec.poly.poly, data = rec.roomData;
  DupAddParMemo(&rec.addPar);
  CopyPoly(&rec.poly.poly);
  DupRoomDataMemo(&rec.roomData);
  const bool failed = MemFullFlag() != 0 || (addPar > 0 && rec.addPar == 0) || rec.poly.poly == 0 ||
                      rec.roomData == 0;
  if (failed) {
    // Only blocks whose index differs from the source's are disposed of; releasing an unchanged
    // index would destroy data the source room still uses.
    if (rec.addPar > 0 && rec.addPar != addPar) DisposeAddParMemo(rec.addPar);
    if (rec.poly.poly > 0 && rec.poly.poly != polyInd) DisposePolyMemo(rec.poly.poly);
    if (rec.roomData > 0 && rec.roomData != data) DisposeRoomDataMemo(rec.roomData);
    return 0;
  }
  for (size_t v = 1; v < refs.size(); ++v) {
    for (RoomEdgeRef* h : {&refs[v].arrive, &refs[v].leave}) {
      if (clearRefs) {
        // Halves that are not flagged keep their walls. The flag itself stays set, since
        // RecalcRoomPoly needs it to visit the vertex.
        if (h->changed != 0) {
          h->kind = kRoomRefNone;
          h->unId = 0;
        }
      } else {
        // Flagged or not, every half is re-pointed, as its wall may have a new record. The vertex
        // still has its position from before the recalculation, by which PickSplitWall chooses the
        // piece.
        UpdRoomEdgeRef(h, &poly.coords[v], force);
      }
    }
  }
  if (newIds) {
    rec.head.index = 0;
    rec.head.unId = GetNewUnId();
  }
  // rec already names the duplicated block, so the source's references remain as they were.
  WriteRoomRefs(rec, refs);
  PutRoomRec(n, &rec);
  SetIndexMapEntry(kRoomType, roomInd, n);
  return n;
}

bool RoomEdgeRefsMeet(const RoomDataEntry* e) {
  if (e == nullptr) return false;
  const RoomEdgeRef& a = e->arrive;
  const RoomEdgeRef& b = e->leave;
  if (a.kind == kRoomRefCorner && b.kind == kRoomRefCorner) {
    const Coord pa = CornerPos(a), pb = CornerPos(b);
    return std::fabs(pa.x - pb.x) <= 0.0001 && std::fabs(pa.y - pb.y) <= 0.0001;
  }
  const RoomEdgeRef* corner = a.kind == kRoomRefCorner ? &a : b.kind == kRoomRefCorner ? &b : nullptr;
  const RoomEdgeRef* face = a.kind == kRoomRefFace ? &a : b.kind == kRoomRefFace ? &b : nullptr;
  // Two faces, or a corner beside an empty half, leave one pointer null and count as not meeting.
  if (corner == nullptr || face == nullptr || !ValidWall(corner->wall)) return false;
  const Wall w = WallAt(corner->wall);
  return (corner->cornerFlag != 0 ? w.conWall1 : w.conWall2) == face->wall;
}

void RecalcRoomArcAng(const RoomDataEntry* entries, PolyArc* arcs, int32_t arcCount, int32_t i) {
  if (entries == nullptr || arcs == nullptr) return;
  // Edge i runs from the leaving half of vertex i to the arriving half of vertex i + 1, so i + 1
  // must be an entry too; RecalcRoomPoly stops one short of the last point for this.
  const RoomEdgeRef& first = entries[i].leave;
  const RoomEdgeRef& second = entries[i + 1].arrive;
  if (first.kind != kRoomRefCorner || second.kind != kRoomRefCorner || first.wall != second.wall) return;
  if (!ValidWall(first.wall) || first.part < 1 || first.part > 4 || second.part < 1 || second.part > 4) return;
  const Wall w = WallAt(first.wall);
  if (!IsCurvedWall(w)) return;
  const bool firstBegin = IsBeginSideCorner(first.part);
  // Two corners at the same end span the wall's thickness, not its curved face.
  if (firstBegin == IsBeginSideCorner(second.part)) return;
  for (int32_t k = 0; k < arcCount; ++k) {
    if (arcs[k].begInd != i) continue;
    const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
    Coord c{};
    CalcArcCenter(&b, &e, w.arcAngle, &c);
    const Coord p1 = CornerPos(first), p2 = CornerPos(second);
    // On a wall with a positive angle an edge from begin to end runs counterclockwise and one from
    // end to begin clockwise; a negative angle reverses both.
    const bool ccw = (w.arcAngle <= 0.0) != firstBegin;
    arcs[k].arcAng = ArcSweepOfCoords(&c, &p1, &p2, !ccw);
    return;
  }
}

// Rewrites the room's polygon and references in place, so a caller that needs the old state must
// pass a copy.
void RecalcRoomPoly(int32_t roomInd, bool moved, bool force) {
  Room room;
  RoomPoly poly;
  std::vector<RoomDataEntry> refs;
  if (!LiveRoom(roomInd, &room) || !ReadRoomRefs(room, &refs) || !ReadRoomPoly(room, &poly)) return;
  const int32_t points = room.poly.pointCount;
  const bool mirror = CurEditXform().kind == kXformMirror;
  // The closing point repeats vertex 1: vertices 1 .. points - 1 are recomputed, then copied.
  for (int32_t i = 1; i < points; ++i) {
    RoomDataEntry& e = refs[static_cast<size_t>(i)];
    if (!force && e.arrive.changed == 0 && e.leave.changed == 0) continue;
    Coord& v = poly.coords[static_cast<size_t>(i)];
    // The number of halves that hold a reference decides the method: none follows the edit's
    // transform, one follows its wall, two must still meet.
    const int k = (e.arrive.kind != kRoomRefNone ? 1 : 0) + (e.leave.kind != kRoomRefNone ? 1 : 0);
    if (k == 0) {
      XformCoord(&v);
    } else if (k == 1) {
      RoomEdgeRef& h = e.arrive.kind != kRoomRefNone ? e.arrive : e.leave;
      // The empty half carries the two distances that SlideAlongFace reads, so it must not be
      // cleared before that call.
      const RoomEdgeRef& values = &h == &e.arrive ? e.leave : e.arrive;
      if (!ValidWall(h.wall)) {
        EmptyHalf(&h);
      } else if (h.kind == kRoomRefCorner) {
        v = CornerPos(h);
      } else if (h.kind == kRoomRefFace && (moved || force)) {
        v = SlideAlongFace(h, values);
      } else {
        // Reached by a face vertex when the room is updated in place without force: it takes the
        // edit's transform and its stored distances are not used.
        XformCoord(&v);
      }
    } else if (!ValidWall(e.arrive.wall) || !ValidWall(e.leave.wall) || !RoomEdgeRefsMeet(&e)) {
      // The walls no longer meet here (a wall moved alone is unlinked from its neighbours): a vertex
      // on the corner of the one wall that changed goes with that corner and drops the other
      // reference; otherwise both references go and the vertex stays.
      RoomEdgeRef* follow = LoneChangedCorner(&e);
      if (follow != nullptr) v = CornerPos(*follow);
      // With follow null both this test and the next hold, and both halves are emptied.
      if (follow != &e.arrive) EmptyHalf(&e.arrive);
      if (follow != &e.leave) EmptyHalf(&e.leave);
    } else if (e.arrive.kind == kRoomRefCorner) {
      v = CornerPos(e.arrive);
    } else if (e.leave.kind == kRoomRefCorner) {
      v = CornerPos(e.leave);
    } else {
      Beep(1);
    }
    if (mirror) {
      for (PolyArc& a : poly.arcs) {
        // Mirroring reverses the turn of an arc. This precedes RecalcRoomArcAng, which replaces
        // the angle outright where the arc runs along a curved wall and would otherwise have its
        // result negated.
        if (a.begInd == i) a.arcAng = -a.arcAng;
      }
    }
    RecalcRoomArcAng(refs.data(), poly.arcs.data(), static_cast<int32_t>(poly.arcs.size()), i);
    e.arrive.changed = 0;
    e.leave.changed = 0;
  }
  // Both the closing point and its references are renewed from vertex 1, or the contour would no
  // longer close.
  poly.coords[static_cast<size_t>(points)] = poly.coords[1];
  refs[static_cast<size_t>(points)] = refs[1];
  WriteRoomPoly(room, poly);
  WriteRoomRefs(room, refs);
  Coord centre{};
  GetPolyBoxCenter(&room.poly, &centre);
  // The stamp keeps its offset from the centre of the polygon's box, so the new polygon has to be
  // stored first. A centre of (5, 3) with offset (1, -0.5) gives (6, 2.5).
  room.pos = Coord{centre.x + room.stampOffset.x, centre.y + room.stampOffset.y};
  CalcRoomWallSurf(&room);
  PutRoomRec(roomInd, &room);
  UpdRoomExtent(roomInd, nullptr);
}

void UpdRooms(bool makeCopies, bool clearRefs, bool followSel, int32_t count) {
  // Fixed before the loop, so copies stored beyond it are not visited by the same pass.
  const int32_t n = std::min(count, CountOf(kRoomType));
  for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
    if (!RoomEdgesChanged(i)) continue;
    const int32_t copy = UpdRoomBoundary(i, makeCopies, clearRefs, followSel && RoomSelected(i));
    if (copy == 0) continue;
    // The source has to be drawn with true while its old polygon still stands, since an update in
    // place overwrites it. With makeCopies the source stays in the plan and needs no redraw.
    if (!makeCopies) DrawDimElem(kRoomType, i, true);
    RecalcRoomPoly(copy, copy != i, false);
    DrawDimElem(kRoomType, copy, false);
    if (copy != i) {
      // The source keeps the bytes it had before the edit: undo restores it as it was.
      ClearRoomFlags(i);
      if (!makeCopies) RmveRoom(i);
      LogElemChange(kRoomChange, copy);
    }
  }
  ClearRoomLinkFlags();
}

void ClearRoomLinkFlags() {
  for (int32_t i = 1, n = CountOf(kRoomType); i <= n; ++i) {
    Room room;
    if (LiveRoom(i, &room)) ClearRoomFlags(i);
  }
}

void UpdStoryRooms(int16_t story) {
  for (int32_t i = 1, n = CountOf(kRoomType); i <= n; ++i) {
    Room room;
    if (!LiveRoom(i, &room) || (story != kNoStory && room.head.story != story)) continue;
    // Force takes in vertices without flags and lets face vertices slide along their walls
    // although the room is no new copy.
    RecalcRoomPoly(i, true, true);
  }
}

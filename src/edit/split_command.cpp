#include "edit/split_command.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/shell_services.h"
#include "base/core_hooks.h"
#include "database/split_log.h"
#include "database/undo_log.h"
#include "database/elem_ind_checks.h"
#include "edit/cut_refs.h"
#include "edit/edit_dim_procs.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "geom/elem_edges.h"
#include "geom/elem_extents.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/polygon_cut.h"
#include "geom/polygon_orient.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/memory.h"
#include "walls/wall2_links.h"

namespace {

constexpr int16_t kSplitStep = 1039;
constexpr int32_t kRoofSideRec = 16;
constexpr int32_t kRoomDataRec = 32;


template <class T>
T SplitReadRec(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

// What the polygon cut needs of each polygon element type.
struct PolyType {
  ElemTypeCode type;
  int16_t code;
  void (*dup)(int32_t, int32_t*, bool);
  void (*rmve)(int32_t);
};

// A room piece is a copy that keeps the room's unique id: its polygon, wall data and parameters
// copied, its label duplicated for it (with an id of its own: each piece owns its label).
void DupRoomPiece(int32_t room, int32_t* newInd, bool /*renew*/) {
  *newInd = 0;
  if (!IsLiveElem(kRoomType, room)) return;
  Room rec = SplitReadRec<Room>(kRoomType, room);
  const int32_t ind = NewRoomInd();
  if (ind == 0) {
    SetMemFullFlag();
    return;
  }
  const int32_t polyBlock = rec.poly.poly, dataBlock = rec.roomData, addPar = rec.addPar;
  CopyPoly(&rec.poly.poly);
  if (dataBlock > 0) DupRoomDataMemo(&rec.roomData);
  DupAddParMemo(&rec.addPar);
  if (MemFullFlag() != 0 || rec.poly.poly == 0 || (dataBlock > 0 && rec.roomData == 0) ||
      (addPar > 0 && rec.addPar == 0)) {
    if (rec.poly.poly > 0 && rec.poly.poly != polyBlock) DisposePolyMemo(rec.poly.poly);
    if (rec.roomData > 0 && rec.roomData != dataBlock) DisposeRoomDataMemo(rec.roomData);
    if (rec.addPar > 0 && rec.addPar != addPar) DisposeAddParMemo(rec.addPar);
    SetMemFullFlag();
    return;
  }
  if (rec.label > 0) rec.label = DupLabel(rec.label, ind, 0, true);
  PutRoomRec(ind, &rec);
  MapElemIndex(kRoomType, room, ind);
  *newInd = ind;
}
void RmveRoomPiece(int32_t room) { RmveRoom(room); }

bool PolyTypeOfKind(uint8_t kind, PolyType* t) {
  switch (kind) {
    case 11: case 12: *t = {kCeilType, kCeilChange, DupCeil, RmveCeil}; return true;
    case 15: case 16: case 17: *t = {kNewRoofType, kNewRoofChange, DupNewRoof, RmveNewRoof}; return true;
    case 22: case 23: *t = {kHatchType, kHatchChange, DupHatch, RmveHatch}; return true;
    case 21: case 55: case 56: *t = {kWall2Type, kWall2Change, DupWall2, RmveWall2}; return true;
    case 18: case 33: case 47: *t = {kRoomType, kRoomChange, DupRoomPiece, RmveRoomPiece}; return true;
    default: return false;
  }
}
PolySubRec* PolyOf(ElemTypeCode type, void* rec) {
  switch (type) {
    case kCeilType: return &static_cast<Ceil*>(rec)->poly;
    case kNewRoofType: return &static_cast<NewRoof*>(rec)->poly;
    case kHatchType: return &static_cast<Hatch*>(rec)->poly;
    case kWall2Type: return &static_cast<Wall2*>(rec)->baseOutline;
    case kRoomType: return &static_cast<Room*>(rec)->poly;
    default: return nullptr;
  }
}

// A straight reference: the only kind along which polygons are cut.
bool IsLineRef(const CutRef& ref) { return !IsCurvedRef(ref) && ref.kind != kCutRefSpline; }

// The element's polygon, checked: ends rise from 0 to the point count, contours have at least three
// entries, arcs begin at a point before a contour's closing point.
struct Polygon {
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
};
bool ReadPolygon(int32_t block, Polygon* p) {
  if (block < 1 || !ReadPolyMemo(block, &p->coords, &p->ends, &p->arcs)) return false;
  if (p->coords.size() < 4 || p->ends.size() < 2 || p->ends[0] != 0) return false;
  const int32_t n = static_cast<int32_t>(p->coords.size()) - 1;
  if (p->ends.back() != n || n > kCutMaxPoints || static_cast<int32_t>(p->ends.size()) - 1 > kCutMaxContours) {
    return false;
  }
  for (size_t k = 1; k < p->ends.size(); ++k) {
    if (p->ends[k] - p->ends[k - 1] < 3) return false;
  }
  for (const PolyArc& a : p->arcs) {
    if (a.begInd < 1 || a.begInd >= n || a.endInd != a.begInd + 1) return false;
  }
  return true;
}

template <typename T>
T* Block(size_t n) {
  return reinterpret_cast<T*>(NewBlockClear(static_cast<int32_t>(n * sizeof(T))));
}
void FreeBlocks(PolyOut* p) {
  for (void* b : {static_cast<void*>(p->polyEnds), static_cast<void*>(p->contourEnds), static_cast<void*>(p->coords),
                  static_cast<void*>(p->arcs), static_cast<void*>(p->edgeMap), static_cast<void*>(p->vertexMap)}) {
    if (b != nullptr) DisposeBlock(static_cast<tb::Ptr>(b));
  }
  *p = PolyOut{};
}

// The cut's input in blocks: the polygon with both point maps the identity (a contour's closing
// point takes its first point's id). False (MemFullFlag) when memory is short.
bool MakeCutInput(const Polygon& poly, PolyOut* in) {
  const size_t n = poly.coords.size();
  *in = PolyOut{};
  in->nPolys = 1;
  in->nContours = static_cast<int32_t>(poly.ends.size()) - 1;
  in->nPoints = static_cast<int32_t>(n) - 1;
  in->nArcs = static_cast<int32_t>(poly.arcs.size());
  in->polyEnds = Block<int32_t>(2);
  in->contourEnds = Block<int32_t>(poly.ends.size());
  in->coords = Block<Coord>(n);
  in->arcs = Block<PolyArc>(poly.arcs.size() + 1);
  in->edgeMap = Block<int32_t>(n);
  in->vertexMap = Block<int32_t>(n);
  if (in->polyEnds == nullptr || in->contourEnds == nullptr || in->coords == nullptr || in->arcs == nullptr ||
      in->edgeMap == nullptr || in->vertexMap == nullptr) {
    FreeBlocks(in);
    SetMemFullFlag();
    return false;
  }
  in->polyEnds[1] = in->nContours;
  std::memcpy(in->contourEnds, poly.ends.data(), poly.ends.size() * sizeof(int32_t));
  std::memcpy(in->coords, poly.coords.data(), n * sizeof(Coord));
  if (!poly.arcs.empty()) std::memcpy(in->arcs, poly.arcs.data(), poly.arcs.size() * sizeof(PolyArc));
  for (int32_t c = 1; c <= in->nContours; ++c) {
    const int32_t first = poly.ends[c - 1] + 1;
    for (int32_t i = first; i <= poly.ends[c]; ++i) in->edgeMap[i] = in->vertexMap[i] = i;
    in->edgeMap[poly.ends[c]] = in->vertexMap[poly.ends[c]] = first;
  }
  return true;
}

// The position point by which an element that was not cut keeps its selection; false for the types
// that have none.
bool PositionPoint(ElemTypeCode type, int32_t ind, Coord* pt) {
  switch (type) {
    case kWallType: {
      const Wall w = SplitReadRec<Wall>(type, ind);
      if (!IsInElemTable(kNodeType, w.begNode)) return false;
      *pt = NodePos(w.begNode);
      return true;
    }
    case kSymbType: case kLightType: case kVirtSyType: {
      const Symb s = SplitReadRec<Symb>(type, ind);
      *pt = Coord{(s.box3D.xMin + s.box3D.xMax) / 2.0, (s.box3D.yMin + s.box3D.yMax) / 2.0};
      return true;
    }
    case kOldRoofType: {
      const OldRoof r = SplitReadRec<OldRoof>(type, ind);
      *pt = Coord{(r.box3D.xMin + r.box3D.xMax) / 2.0, (r.box3D.yMin + r.box3D.yMax) / 2.0};
      return true;
    }
    case kCeilType: case kNewRoofType: case kHatchType: case kRoomType: {
      std::vector<char> rec(static_cast<size_t>(GetElemRecSize(type)));
      std::memcpy(rec.data(), GetElemRec(type, ind), rec.size());
      const PolySubRec* poly = type == kRoomType ? &reinterpret_cast<Room*>(rec.data())->poly
                                                 : PolyOf(type, rec.data());
      return poly->poly >= 1 && GetPolyCoord(poly->poly, 1, pt);
    }
    case kLabelType: *pt = SplitReadRec<Label>(type, ind).pos; return true;
    case kHotType: *pt = SplitReadRec<Hot>(type, ind).pt; return true;
    case kLineType: *pt = SplitReadRec<Line>(type, ind).beg; return true;
    case kArcType: case kCircType: *pt = SplitReadRec<Arc>(type, ind).centre; return true;
    case kSplineType: {
      const Spline s = SplitReadRec<Spline>(type, ind);
      return s.bezier >= 1 && GetBezierMemoNum(s.bezier) >= 1 && (*pt = GetBezierMemoCoords(s.bezier)[0], true);
    }
    case kColuType: *pt = SplitReadRec<Colu>(type, ind).centre; return true;
    case kWall2Type: *pt = SplitReadRec<Wall2>(type, ind).begC; return true;
    default: return false;
  }
}

int32_t EdgeCode(const SelItem& item) {
  return static_cast<int32_t>(item.kind) | (static_cast<int32_t>(static_cast<uint16_t>(item.part)) << 16);
}

// Splits a wall, Wall2 band, line or arc where its edge crosses the reference; false when it does not.
bool SplitAtRef(const CutRef& ref, const SelItem& item, ElemTypeCode type) {
  LineSeg seg{};
  uint8_t isArc = 0;
  ElemEdge edge{};
  GetElemEdge(false, &seg, EdgeCode(item), item.index, nullptr, &isArc, &edge);
  Coord pt;
  uint8_t keepFirst = 0;
  if (!EdgeRefInters(ref, seg, isArc != 0, edge, true, &pt, nullptr, &keepFirst)) return false;
  switch (type) {
    case kWallType: return SplitWallAt(item.index, pt, keepFirst);
    case kLineType: return SplitLineAt(item.index, pt, keepFirst);
    case kArcType: return SplitArcAt(item.index, pt, keepFirst);
    case kWall2Type: return SplitWall2At(item.index, pt, keepFirst);
    default: return false;
  }
}

// An open spline cut where it meets the reference; false when it is closed or does not meet it.
bool SplitSelSpline(const CutRef& ref, int32_t spline) {
  const Spline s = SplitReadRec<Spline>(kSplineType, spline);
  if (s.bytes104[0] != 0 || s.bezier < 1) return false;
  Coord pt;
  double t = 0.0;
  uint8_t keepFirst = 0;
  return SplineRefInters(ref, s.bezier, &pt, &t, &keepFirst) && SplitSplineAt(spline, keepFirst, t);
}

// The rooms of the selection at the end of the command, after the other elements' pieces have taken
// their places in the selection and the dimensions have followed them: a straight reference cuts
// them like slabs (the end of the undo step then carries the selection over to their pieces); a
// room not cut stays selected only when its first polygon point lies on the side point's side.
void SplitSelRooms(const CutRef& ref) {
  bool anyRoom = false;
  for (int32_t i = 1; i <= SelListCount() && !anyRoom; ++i) {
    const SelItem* item = GetSelItemPtr(i);
    anyRoom = item != nullptr && (item->kind == 47 || item->kind == 18 || item->kind == 33);
  }
  if (!anyRoom) return;
  if (MemFullFlag() == 0) {
    if (ParamSettings().assocDims != 0) GetCoreHooks().updAssocDims();
    if (MemFullFlag() == 0) RenumberSelList();
  }
  // Fresh flags, maps and log for the rooms' own split.
  DisposeSelFlags();
  GetCoreHooks().disposeElemIndexMaps();
  NewSelFlags();
  GetCoreHooks().newElemIndexMaps();
  EmptySplitLog();
  const int32_t n = SelListCount();
  for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
    SelItem* item = GetSelItemPtr(i);
    if (item == nullptr || (item->kind != 47 && item->kind != 18 && item->kind != 33)) continue;
    item->inHole = 0;
    const SelItem entry = *item;
    bool split = false;
    if (IsLiveElem(kRoomType, entry.index) && CheckElemEditRight(kRoomType, entry.index, 2, false) == 0 &&
        GetElemTopGroup(kRoomType, entry.index) == 0 && IsLineRef(ref)) {
      split = SplitPolyElem(entry.kind, entry.index, ref.geom, ref.side);
    }
    if (split) continue;
    Coord pt;
    item = GetSelItemPtr(i);
    if (item != nullptr &&
        (!IsLiveElem(kRoomType, entry.index) || !PositionPoint(kRoomType, entry.index, &pt) || !IsSameRefSide(ref, pt, ref.side))) {
      item->kind = 0;
    }
  }
  SetDimsUpdatedInStep(true);
}

}  // namespace

bool CopyPieceCoords(int32_t k, const int32_t* polyEnds, const int32_t* contourEnds, const Coord* coords,
                     int32_t nArcs, const PolyArc* arcs, const int32_t* vertexMap, PolyPiece* piece,
                     const int32_t* edgeMap) {
  *piece = PolyPiece{};
  const int32_t c0 = polyEnds[k - 1] + 1, c1 = polyEnds[k];
  if (c1 < c0) return false;
  const int32_t p0 = contourEnds[c0 - 1] + 1, p1 = contourEnds[c1];
  if (p1 < p0) return false;
  for (int32_t i = p0; i <= p1; ++i) {
    piece->coords.push_back(coords[i]);
    piece->pointIds.push_back(vertexMap != nullptr ? vertexMap[i] : 0);
    piece->edgeIds.push_back(edgeMap != nullptr ? edgeMap[i] : 0);
  }
  for (int32_t c = c0; c <= c1; ++c) piece->ends.push_back(contourEnds[c] - (p0 - 1));
  for (int32_t a = 0; a < nArcs; ++a) {
    if (arcs[a].begInd >= p0 && arcs[a].begInd < p1) {
      piece->arcs.push_back(PolyArc{arcs[a].begInd - (p0 - 1), arcs[a].endInd - (p0 - 1), arcs[a].arcAng});
    }
  }
  return true;
}

namespace {

// One 16- or 32-byte record per point (and slot 0) of a new roof-side or room-data block, copied from
// the old block's record of the vertex (roof sides) or edge (room data) the point comes from; an edge
// that runs the other way gets its record with the two 16-byte halves exchanged.
std::vector<char> PieceVertexData(const PolyPiece& piece, const char* old, int32_t oldCount, int32_t recSize,
                                  bool byEdge) {
  const size_t n = piece.coords.size() - 1;
  std::vector<char> out((n + 1) * static_cast<size_t>(recSize), 0);
  if (old == nullptr) return out;
  for (size_t i = 1; i <= n; ++i) {
    const int32_t id = byEdge ? piece.edgeIds[i] : piece.pointIds[i];
    const int32_t from = id < 0 ? -id : id;
    if (from <= 0 || from >= oldCount) continue;
    char* to = out.data() + i * static_cast<size_t>(recSize);
    const char* rec = old + static_cast<size_t>(from) * static_cast<size_t>(recSize);
    if (id < 0 && byEdge) {
      const size_t half = static_cast<size_t>(recSize) / 2;
      std::memcpy(to, rec + half, half);
      std::memcpy(to + half, rec, half);
    } else {
      std::memcpy(to, rec, static_cast<size_t>(recSize));
    }
  }
  return out;
}

}  // namespace

bool PutPolyPiece(const PolyPiece& piece, PolySubRec* poly, const PieceExtras& extras) {
  const int32_t n = static_cast<int32_t>(piece.coords.size()) - 1;
  const int32_t c = static_cast<int32_t>(piece.ends.size()) - 1;
  const int32_t a = static_cast<int32_t>(piece.arcs.size());
  if (poly->poly < 1 || !WritePolyMemoFromPtrs(poly->poly, piece.coords.data(), piece.ends.data(), piece.arcs.data(),
                                               n, c, a)) {
    return false;
  }
  poly->pointCount = n;
  poly->contourCount = c;
  poly->arcCount = a;
  if (extras.newRoofSide >= 1) {
    const char* old = extras.oldRoofSide >= 1 ? GetRoofSideMemoData(extras.oldRoofSide) : nullptr;
    const int32_t oldCount = old != nullptr ? GetRoofSideMemoCount(extras.oldRoofSide) : 0;
    std::vector<char> oldCopy;
    if (old != nullptr && oldCount > 0) oldCopy.assign(old, old + static_cast<size_t>(oldCount) * kRoofSideRec);
    const std::vector<char> sides =
        PieceVertexData(piece, oldCopy.empty() ? nullptr : oldCopy.data(), oldCount, kRoofSideRec, false);
    if (!ReplaceRoofSideMemo(extras.newRoofSide, sides.data(), n + 1)) return false;
  }
  if (extras.newRoomData >= 1) {
    // The old block's size is checked against the old polygon's point count before it is read.
    tb::Handle h = nullptr;
    std::vector<char> oldCopy;
    if (extras.oldRoomData >= 1 && GetRoomDataMemo(extras.oldRoomData, &h) && h != nullptr &&
        tb::GetHandleSize(h) == (static_cast<int64_t>(extras.oldPointCount) + 1) * kRoomDataRec) {
      oldCopy.assign(*h, *h + tb::GetHandleSize(h));
    }
    if (h != nullptr) KillHandle(&h);
    const int32_t oldCount = static_cast<int32_t>(oldCopy.size() / kRoomDataRec);
    const std::vector<char> data =
        PieceVertexData(piece, oldCopy.empty() ? nullptr : oldCopy.data(), oldCount, kRoomDataRec, true);
    if (!ReplaceRoomDataMemo(extras.newRoomData, data.data(), n)) return false;
  }
  if (extras.wall2 != nullptr && extras.oldWall2 != nullptr) {
    // The face references follow the points they named; the reference edge starts at the piece's
    // point of the old reference start (point 1 when the cut removed it).
    Wall2* w = extras.wall2;
    const Wall2& o = *extras.oldWall2;
    w->refFaceVertex = 1;
    w->faceVertex1 = 0;
    w->faceVertex2 = 0;
    for (int32_t i = 1; i <= n - 1; ++i) {
      const int32_t id = piece.pointIds[static_cast<size_t>(i)];
      if (id <= 0) continue;
      if (o.refFaceVertex == id) w->refFaceVertex = i;
      if (o.faceVertex1 == id) w->faceVertex1 = i;
      if (o.faceVertex2 == id) w->faceVertex2 = i;
    }
    const int32_t start = w->refFaceVertex;
    w->arcAngle = 0.0;
    for (const PolyArc& arc : piece.arcs) {
      if (arc.begInd == start) w->arcAngle = arc.arcAng;
    }
    w->begC = piece.coords[static_cast<size_t>(start)];
    w->endC = piece.coords[static_cast<size_t>(start >= n ? 1 : start + 1)];
  }
  return true;
}

void ClipRoofPivot(LineSeg cut, NewRoof* roof, double a, double b, double c) {
  const LineSeg pivot{roof->pivotBeg, roof->pivotEnd};
  Coord oldDir;
  UnitVect(&oldDir, pivot.end.x - pivot.beg.x, pivot.end.y - pivot.beg.y);
  Coord x;
  if (!LineLineInters(&pivot, &cut, &x)) return;
  const double d1 = a * pivot.beg.x + b * pivot.beg.y - c;
  const double d2 = a * pivot.end.x + b * pivot.end.y - c;
  if (d1 > 0.0) roof->pivotBeg = x;
  if (d2 > 0.0) roof->pivotEnd = x;
  if (d1 > 0.0 && d2 > 0.0) {
    // Both ends on the removed side: the pivot line becomes the piece's extent along it.
    std::vector<Coord> coords;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    if (!ReadPolyMemo(roof->poly.poly, &coords, &ends, &arcs) || coords.size() < 3) {
      SetMemFullFlag();
      return;
    }
    Coord q1, q2;
    ProjToLine(&q1, coords[1], pivot.beg, pivot.end);
    ProjToLine(&q2, coords[2], pivot.beg, pivot.end);
    for (size_t i = 3; i + 1 < coords.size(); ++i) {
      Coord q;
      ProjToLine(&q, coords[i], pivot.beg, pivot.end);
      if (!IsWithinSeg(q, LineSeg{q1, q2}, true)) {
        const Coord oldQ1 = q1;
        q1 = q;
        if (!IsWithinSeg(oldQ1, LineSeg{q, q2}, true)) q2 = oldQ1;
      }
    }
    if (DotVect(Coord{q2.x - q1.x, q2.y - q1.y}, oldDir) < 0.0) std::swap(q1, q2);
    roof->pivotBeg = q1;
    roof->pivotEnd = q2;
  }
  if (DistCoord(&roof->pivotBeg, &roof->pivotEnd) < 0.1) {
    roof->pivotEnd = Coord{roof->pivotBeg.x + 0.1 * oldDir.x, roof->pivotBeg.y + 0.1 * oldDir.y};
  }
}

bool SplitPolyElem(uint8_t kind, int32_t elem, LineSeg cut, Coord side) {
  PolyType t;
  if (!PolyTypeOfKind(kind, &t) || !IsLiveElem(t.type, elem)) return false;
  std::vector<char> old(static_cast<size_t>(GetElemRecSize(t.type)));
  std::memcpy(old.data(), GetElemRec(t.type, elem), old.size());
  if (t.type == kWall2Type && reinterpret_cast<const Wall2*>(old.data())->outlineKind < 2) return false;
  const PolySubRec oldPoly = *PolyOf(t.type, old.data());
  Polygon poly;
  if (!ReadPolygon(oldPoly.poly, &poly)) return false;
  // The normal points away from the side point; the first pass keeps n.p <= c, the side point's side.
  Coord u, n;
  UnitVect(&u, cut.end.x - cut.beg.x, cut.end.y - cut.beg.y);
  PerpVect(&n, u);
  if (DotVect(Coord{side.x - cut.beg.x, side.y - cut.beg.y}, n) > 0.0) n = Coord{-n.x, -n.y};
  double c = DotVect(cut.beg, n);

  DrawElemAs(t.type, elem, true);
  // A Wall2's connections are made again for its pieces; one that stays whole gets them back below.
  if (t.type == kWall2Type) UnlinkWall2(elem);
  // A placeholder entry before the pieces, so that the removal stands before them in the log.
  UndoLogRec& log = CurUndoLog();
  const int32_t countBefore = log.count;
  LogElemChange(0, -elem);
  const int32_t placeholder = countBefore;
  std::vector<int32_t> pieces[2];
  for (int pass = 0; pass < 2 && MemFullFlag() == 0; ++pass) {
    if (pass == 1) {
      n = Coord{-n.x, -n.y};
      c = -c;
    }
    PolyOut in, out{};
    if (!MakeCutInput(poly, &in)) break;
    if (NormPolyOrient(in.nContours, in.contourEnds, in.nPoints, in.coords, in.nArcs, in.arcs, in.edgeMap,
                       in.vertexMap) != 0) {
      FreeBlocks(&in);
      SetMemFullFlag();
      break;
    }
    const int16_t res = SplitPolyByLine(&in, n.x, n.y, c, &out);
    if (res != kCutSomethingLeft) {
      // Nothing on this side, or a refused cut: the blocks came back in out.
      FreeBlocks(&out);
      continue;
    }
    for (int32_t k = 1; k <= out.nPolys && MemFullFlag() == 0; ++k) {
      PolyPiece piece;
      if (!CopyPieceCoords(k, out.polyEnds, out.contourEnds, out.coords, out.nArcs, out.arcs, out.vertexMap, &piece,
                           out.edgeMap)) {
        continue;
      }
      int32_t ne = 0;
      t.dup(elem, &ne, true);
      if (MemFullFlag() != 0 || ne == 0) {
        SetMemFullFlag();
        break;
      }
      std::vector<char> rec(old.size());
      std::memcpy(rec.data(), GetElemRec(t.type, ne), rec.size());
      PolySubRec* sub = PolyOf(t.type, rec.data());
      PieceExtras extras;
      extras.oldPointCount = oldPoly.pointCount;
      if (t.type == kNewRoofType) {
        extras.newRoofSide = reinterpret_cast<NewRoof*>(rec.data())->roofSide;
        extras.oldRoofSide = reinterpret_cast<NewRoof*>(old.data())->roofSide;
      } else if (t.type == kRoomType) {
        extras.newRoomData = reinterpret_cast<Room*>(rec.data())->roomData;
        extras.oldRoomData = reinterpret_cast<Room*>(old.data())->roomData;
      } else if (t.type == kWall2Type) {
        extras.wall2 = reinterpret_cast<Wall2*>(rec.data());
        extras.oldWall2 = reinterpret_cast<const Wall2*>(old.data());
      }
      if (!PutPolyPiece(piece, sub, extras)) {
        GetElemRec(t.type, ne)->state = 0;
        SetMemFullFlag();
        break;
      }
      int32_t label = 0;
      switch (t.type) {
        case kCeilType: {
          Ceil* r = reinterpret_cast<Ceil*>(rec.data());
          UpdCeilExtent(r);
          PutCeilRec(ne, r);
          label = r->label;
          break;
        }
        case kNewRoofType: {
          NewRoof* r = reinterpret_cast<NewRoof*>(rec.data());
          ClipRoofPivot(cut, r, n.x, n.y, c);
          UpdNewRoofExtent(r);
          PutNewRoofRec(ne, r);
          label = r->label;
          break;
        }
        case kWall2Type: {
          Wall2* r = reinterpret_cast<Wall2*>(rec.data());
          UpdWall2Extent(r);
          PutWall2Rec(ne, r);
          label = r->label;
          break;
        }
        case kRoomType: {
          // The stamp goes to the centre of the piece's box; the quantities follow the new polygon.
          Room* r = reinterpret_cast<Room*>(rec.data());
          GetPolyBoxCenter(&r->poly, &r->pos);
          r->stampOffset = Coord{0, 0};
          EditCalcRoomWallSurf(r);
          PutRoomRec(ne, r);
          UpdRoomExtent(ne, nullptr);
          break;
        }
        default: {
          Hatch* h = reinterpret_cast<Hatch*>(rec.data());
          UpdHatchBox(h);
          GetPolyBoxCenter(&h->poly, &h->textPt);
          PutHatchRec(ne, h);
          // The area text stands at the piece's centre and shows the piece's area.
          if (h->areaNote > 0 && IsInElemTable(kNoteType, h->areaNote)) {
            Note note = SplitReadRec<Note>(kNoteType, h->areaNote);
            note.pos = h->textPt;
            PutNoteRec(h->areaNote, &note);
            EditUpdHatchAreaText(ne);
          }
          label = h->label;
          break;
        }
      }
      FollowLabel(label);
      LogElemChange(t.code, ne);
      if (t.type == kWall2Type) UpdWall2Links(ne, 1, elem);
      DrawElemAs(t.type, ne, false);
      pieces[pass].push_back(ne);
    }
    FreeBlocks(&out);
  }
  const bool made = !pieces[0].empty() || !pieces[1].empty();
  if (MemFullFlag() == 0 && made) {
    SetElemSelFlag(t.type, elem, true);
    if (t.type == kWall2Type) SelWall2Openings(elem);
    t.rmve(elem);
    // The removal's entry takes the placeholder's place.
    UndoEntry last{}, ph{};
    if (GetUndoEntry(log.count - 1, &last) && last.code == t.code && last.value == -elem &&
        GetUndoEntry(placeholder, &ph)) {
      ph.code = t.code;
      SetUndoEntry(placeholder, ph);
      --log.count;
    } else {
      SetMemFullFlag();
    }
    if (MemFullFlag() == 0 && SplitLogHdl() != nullptr) {
      const int32_t k = pieces[0].size() == 1 && pieces[1].size() == 1
                            ? AddSplitLogRec(t.code, 1, pieces[0][0], pieces[1][0])
                            : AddSplitLogMulti(t.code, 1, pieces[0], pieces[1]);
      if (k != 0) MapElemIndex(t.type, elem, -k);
    }
  } else if (log.count == countBefore + 1) {
    // Only the placeholder was logged: the element stays as it was.
    log.count = countBefore;
    if (t.type == kWall2Type) UpdWall2Links(elem, 1, 0);
    DrawElemAs(t.type, elem, false);
  }
  return MemFullFlag() == 0 && made;
}

void DoSplitCmd() {
  if (SelListCount() == 0) return;
  CutRef ref;
  if (!InputCutRef(&ref, true)) return;
  if (!NewSplitLog()) return;
  BegUndoStep(kSplitStep);
  const int32_t count = SelListCount();
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    SelItem* at = GetSelItemPtr(i);
    if (at == nullptr) continue;
    SelItem item = *at;
    if (item.kind == 0) continue;
    const ElemTypeCode type = KindToTypeCode(item.kind);
    bool drop = item.kind == 43 || item.kind == 51 || type == 0 || !IsLiveElem(type, item.index) ||
                CheckElemEditRight(type, item.index, 2, false) != 0 || GetElemTopGroup(type, item.index) != 0;
    bool keep = false;
    if (!drop) {
      bool split = false;
      switch (type) {
        case kWallType:
        case kLineType:
        case kArcType:
          split = SplitAtRef(ref, item, type);
          break;
        case kCeilType:
        case kNewRoofType:
        case kHatchType:
          if (!IsLineRef(ref)) {
            keep = true;  // left alone, still selected
          } else {
            at = GetSelItemPtr(i);
            if (at != nullptr) at->inHole = 0;
            split = SplitPolyElem(item.kind, item.index, ref.geom, ref.side);
          }
          break;
        case kWall2Type:
          if (SplitReadRec<Wall2>(kWall2Type, item.index).outlineKind < 2) {
            split = SplitAtRef(ref, item, type);
          } else if (!IsLineRef(ref)) {
            keep = true;  // a polygonal Wall2 is cut only along a line
          } else {
            at = GetSelItemPtr(i);
            if (at != nullptr) at->inHole = 0;
            split = SplitPolyElem(item.kind, item.index, ref.geom, ref.side);
          }
          break;
        case kSplineType:
          split = SplitSelSpline(ref, item.index);
          break;
        case kRoomType: keep = true; break;  // the rooms' turn comes at the end
        default: break;
      }
      if (split) keep = true;
      if (!keep) {
        Coord pt;
        keep = PositionPoint(type, item.index, &pt) && IsSameRefSide(ref, pt, ref.side);
      }
    }
    at = GetSelItemPtr(i);
    if (at != nullptr && (drop || !keep)) at->kind = 0;
  }
  SplitSelRooms(ref);
  EndUndoStep(kSplitStep);
  KillSplitLog();
}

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
#include "database/record_store.h"
#include "database/selection.h"
#include "database/split_log.h"
#include "database/undo_log.h"
#include "edit/cut_refs.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "geom/elem_edges.h"
#include "geom/elem_extents.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/polygon_cut.h"
#include "geom/polygon_orient.h"
#include "plandraw/plan_draw_services.h"

namespace {

constexpr int16_t kSplitStep = 1039;
constexpr int32_t kRoofSideRec = 16;

bool InTable(ElemTypeCode type, int32_t ind) { return ind >= 1 && ind <= GetElemCount(type, nullptr, false); }
bool Live(ElemTypeCode type, int32_t ind) { return InTable(type, ind) && GetElemRec(type, ind)->state > 0; }

template <class T>
T ReadRec(ElemTypeCode type, int32_t ind) {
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
bool PolyTypeOfKind(uint8_t kind, PolyType* t) {
  switch (kind) {
    case 11: case 12: *t = {kCeilType, kCeilChange, DupCeil, RmveCeil}; return true;
    case 15: case 16: case 17: *t = {kNewRoofType, kNewRoofChange, DupNewRoof, RmveNewRoof}; return true;
    case 22: case 23: *t = {kHatchType, kHatchChange, DupHatch, RmveHatch}; return true;
    default: return false;
  }
}
PolySubRec* PolyOf(ElemTypeCode type, void* rec) {
  switch (type) {
    case kCeilType: return &static_cast<Ceil*>(rec)->poly;
    case kNewRoofType: return &static_cast<NewRoof*>(rec)->poly;
    case kHatchType: return &static_cast<Hatch*>(rec)->poly;
    default: return nullptr;
  }
}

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
      const Wall w = ReadRec<Wall>(type, ind);
      if (!InTable(kNodeType, w.begNode)) return false;
      *pt = ReadRec<Node>(kNodeType, w.begNode).pos;
      return true;
    }
    case kSymbType: case kLightType: case kVirtSyType: {
      const Symb s = ReadRec<Symb>(type, ind);
      *pt = Coord{(s.box3D.xMin + s.box3D.xMax) / 2.0, (s.box3D.yMin + s.box3D.yMax) / 2.0};
      return true;
    }
    case kOldRoofType: {
      const OldRoof r = ReadRec<OldRoof>(type, ind);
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
    case kLabelType: *pt = ReadRec<Label>(type, ind).pos; return true;
    case kHotType: *pt = ReadRec<Hot>(type, ind).pt; return true;
    case kLineType: *pt = ReadRec<Line>(type, ind).beg; return true;
    case kArcType: case kCircType: *pt = ReadRec<Arc>(type, ind).centre; return true;
    case kSplineType: {
      const Spline s = ReadRec<Spline>(type, ind);
      return s.bezier >= 1 && GetBezierMemoNum(s.bezier) >= 1 && (*pt = GetBezierMemoCoords(s.bezier)[0], true);
    }
    case kColuType: *pt = ReadRec<Colu>(type, ind).centre; return true;
    case kWall2Type: *pt = ReadRec<Wall2>(type, ind).begC; return true;
    default: return false;
  }
}

int32_t EdgeCode(const SelItem& item) {
  return static_cast<int32_t>(item.kind) | (static_cast<int32_t>(static_cast<uint16_t>(item.part)) << 16);
}

// Splits a wall, line or arc where its edge crosses the reference; false when it does not.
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
    default: return false;
  }
}

// The rooms of the selection at the end of the command. Rooms are not cut: one stays selected only
// when its first polygon point lies on the side point's side.
void SplitSelRooms(const CutRef& ref) {
  const int32_t n = SelListCount();
  for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
    SelItem* item = GetSelItemPtr(i);
    if (item == nullptr || (item->kind != 47 && item->kind != 18 && item->kind != 33)) continue;
    item->inHole = 0;
    Coord pt;
    if (!Live(kRoomType, item->index) || !PositionPoint(kRoomType, item->index, &pt) || !IsSameRefSide(ref, pt, ref.side)) {
      item->kind = 0;
    }
  }
}

}  // namespace

bool CopyPieceCoords(int32_t k, const int32_t* polyEnds, const int32_t* contourEnds, const Coord* coords,
                     int32_t nArcs, const PolyArc* arcs, const int32_t* vertexMap, PolyPiece* piece) {
  *piece = PolyPiece{};
  const int32_t c0 = polyEnds[k - 1] + 1, c1 = polyEnds[k];
  if (c1 < c0) return false;
  const int32_t p0 = contourEnds[c0 - 1] + 1, p1 = contourEnds[c1];
  if (p1 < p0) return false;
  for (int32_t i = p0; i <= p1; ++i) {
    piece->coords.push_back(coords[i]);
    piece->pointIds.push_back(vertexMap != nullptr ? vertexMap[i] : 0);
  }
  for (int32_t c = c0; c <= c1; ++c) piece->ends.push_back(contourEnds[c] - (p0 - 1));
  for (int32_t a = 0; a < nArcs; ++a) {
    if (arcs[a].begInd >= p0 && arcs[a].begInd < p1) {
      piece->arcs.push_back(PolyArc{arcs[a].begInd - (p0 - 1), arcs[a].endInd - (p0 - 1), arcs[a].arcAng});
    }
  }
  return true;
}

bool PutPolyPiece(const PolyPiece& piece, PolySubRec* poly, int32_t newRoofSide, int32_t oldRoofSide) {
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
  if (newRoofSide >= 1) {
    // One 16-byte record per point (and slot 0), copied from the old vertex the point comes from.
    std::vector<char> sides(static_cast<size_t>(n + 1) * kRoofSideRec, 0);
    const char* old = oldRoofSide >= 1 ? GetRoofSideMemoData(oldRoofSide) : nullptr;
    const int32_t oldCount = old != nullptr ? GetRoofSideMemoCount(oldRoofSide) : 0;
    std::vector<char> oldCopy;
    if (old != nullptr && oldCount > 0) oldCopy.assign(old, old + static_cast<size_t>(oldCount) * kRoofSideRec);
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t id = piece.pointIds[static_cast<size_t>(i)];
      if (id > 0 && id < oldCount) {
        std::memcpy(sides.data() + static_cast<size_t>(i) * kRoofSideRec,
                    oldCopy.data() + static_cast<size_t>(id) * kRoofSideRec, kRoofSideRec);
      }
    }
    if (!ReplaceRoofSideMemo(newRoofSide, sides.data(), n + 1)) return false;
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
  if (!PolyTypeOfKind(kind, &t) || !Live(t.type, elem)) return false;
  std::vector<char> old(static_cast<size_t>(GetElemRecSize(t.type)));
  std::memcpy(old.data(), GetElemRec(t.type, elem), old.size());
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
      if (!CopyPieceCoords(k, out.polyEnds, out.contourEnds, out.coords, out.nArcs, out.arcs, out.vertexMap, &piece)) {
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
      const int32_t newSide = t.type == kNewRoofType ? reinterpret_cast<NewRoof*>(rec.data())->roofSide : 0;
      const int32_t oldSide = t.type == kNewRoofType ? reinterpret_cast<NewRoof*>(old.data())->roofSide : 0;
      if (!PutPolyPiece(piece, sub, newSide, oldSide)) {
        GetElemRec(t.type, ne)->state = 0;
        SetMemFullFlag();
        break;
      }
      switch (t.type) {
        case kCeilType:
          UpdCeilExtent(reinterpret_cast<Ceil*>(rec.data()));
          PutCeilRec(ne, reinterpret_cast<Ceil*>(rec.data()));
          break;
        case kNewRoofType:
          ClipRoofPivot(cut, reinterpret_cast<NewRoof*>(rec.data()), n.x, n.y, c);
          UpdNewRoofExtent(reinterpret_cast<NewRoof*>(rec.data()));
          PutNewRoofRec(ne, reinterpret_cast<NewRoof*>(rec.data()));
          break;
        default: {
          Hatch* h = reinterpret_cast<Hatch*>(rec.data());
          UpdHatchBox(h);
          GetPolyBoxCenter(&h->poly, &h->textPt);
          PutHatchRec(ne, h);
          break;
        }
      }
      FollowLabel(t.type == kCeilType    ? reinterpret_cast<Ceil*>(rec.data())->label
                  : t.type == kNewRoofType ? reinterpret_cast<NewRoof*>(rec.data())->label
                                           : reinterpret_cast<Hatch*>(rec.data())->label);
      LogElemChange(t.code, ne);
      DrawElemAs(t.type, ne, false);
      pieces[pass].push_back(ne);
    }
    FreeBlocks(&out);
  }
  const bool made = !pieces[0].empty() || !pieces[1].empty();
  if (MemFullFlag() == 0 && made) {
    SetElemSelFlag(t.type, elem, true);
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
    bool drop = item.kind == 43 || item.kind == 51 || type == 0 || !Live(type, item.index) ||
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
          if (IsCurvedRef(ref) || ref.kind == kCutRefSpline) {
            keep = true;  // left alone, still selected
          } else {
            at = GetSelItemPtr(i);
            if (at != nullptr) at->inHole = 0;
            split = SplitPolyElem(item.kind, item.index, ref.geom, ref.side);
          }
          break;
        case kWall2Type:
          // Polygonal Wall2s are left alone by curved references; their cut along a line and the
          // split of the others are not built, so they count as not cut.
          keep = IsCurvedRef(ref) && ReadRec<Wall2>(kWall2Type, item.index).outlineKind >= 2;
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

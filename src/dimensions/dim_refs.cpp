/*
 * Finds where a dimension point now belongs by following its reference (kind, part and index) to
 * the element's current record. RecalcRefPoint drives this: a negative index is first resolved
 * through the split log to a piece, vertex and net numbers are then moved along with the current
 * edit, and the plan point is read from the record last. The reference is rewritten on the way, so
 * a caller has to store it together with the point. RecalcDimChain separately walks a linear
 * dimension's linked points and pairs neighbours on the two jambs of one opening. Resolving
 * depends on shared edit state: the split log, CurPolyEdit, EditedItem and the strict-absence
 * flag.
 */
#include "dimensions/dim_refs.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/memo_layouts.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_texts.h"
#include "database/split_log.h"
#include "edit/edit_xform.h"
#include "edit/split_at_point.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/elem_ref_points.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "base/core_hooks.h"
#include "platform/toolbox/memory.h"
#include "tools/old_roof_edit.h"
#include "tools/poly_edit_state.h"
#include "tools/point_in_poly.h"

namespace {

bool gStrictAbsence = false;

// One tolerance with several uses: a plan distance in OnArcCircle, the arc angle below which a
// split wall counts as straight, and the cross product of dimension and wall directions in
// MatchOpeningJamb. Changing it shifts them together.
constexpr double kSame = 0.0001;

// The cast is unchecked: T has to be the layout of that table, and the index has to have passed
// Valid or IsInElemTable first.
template <typename T>
const T* RecAt(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<const T*>(GetElemRec(type, ind));
}

// A record of the table that is live.
bool Valid(ElemTypeCode type, int32_t ind) {
  return IsInElemTable(type, ind) && GetElemRec(type, ind)->state > 0;
}

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The pieces the split-log record at 0-based slot `entry` names, in order; a record of another
// element type beeps and names none.
std::vector<int32_t> SplitPieces(int16_t code, int32_t entry) {
  SplitLogRec rec;
  // Log records are numbered from 1 while entry counts from 0, so entry 0 reads record 1.
  // INT32_MAX is refused first because entry + 1 would overflow.
  if (entry < 0 || entry == INT32_MAX || !ReadSplitLogRec(entry + 1, &rec) || rec.changeCode != code) {
    Beep(1);
    return {};
  }
  return SplitLogPieces(entry + 1, nullptr);
}

// The composite skin count of a composite index; false when it cannot be read.
bool CompositeSkins(int16_t comp, int16_t* skins) {
  tb::Ptr copy = nullptr;
  // The block has to be disposed here on both exits, even when GetAttr reports an error and still
  // hands one back.
  if (GetAttr(kAttrComposite, comp, &copy) != 0 || copy == nullptr) {
    if (copy != nullptr) DisposeBlock(copy);
    return false;
  }
  AttrRecHeader head;
  std::memcpy(&head, copy, sizeof head);
  // The block must be long enough for the fixed part and one variation before either is read. Just
  // the first variation is used, and *skins stays untouched on failure.
  bool ok = head.length >= static_cast<int32_t>(sizeof(CompositeRec) + sizeof(CompVariation));
  if (ok) {
    int16_t nVar;
    std::memcpy(&nVar, copy + offsetof(CompositeRec, nVariation), sizeof nVar);
    CompVariation var;
    std::memcpy(&var, copy + sizeof(CompositeRec), sizeof var);
    ok = nVar >= 1 && var.nSkins >= 0 && var.nSkins <= kMaxSkins;
    if (ok) *skins = var.nSkins;
  }
  DisposeBlock(copy);
  return ok;
}

// The number of outline corners of a wall or Wall2 (-1 when its composite cannot be read).
int32_t CornerCount(int16_t fillInd, int32_t plain) {
  // A negative fillInd is a composite index with its sign turned: -5 reads composite 5, and 3
  // skins give 2 * 3 + 2 = 8 corners. Callers have to test for -1 before comparing a part with the
  // result.
  if (fillInd >= 0) return plain;
  int16_t skins = 0;
  if (!CompositeSkins(static_cast<int16_t>(-fillInd), &skins)) return -1;
  return 2 * skins + 2;
}

// Whether pt lies on the circle through beg and end that sweeps arcAng.
bool OnArcCircle(Coord beg, Coord end, double arcAng, Coord pt) {
  Coord c{};
  if (!CalcArcCenter(&beg, &end, arcAng, &c)) return false;
  // Compares radii alone, so a point on the circle but outside the swept part passes too; OnArc is
  // the test that respects the ends.
  return std::fabs(Dist(pt, c) - Dist(beg, c)) <= kSame;
}

// Whether pt lies on the arc from beg to end that sweeps arcAng.
bool OnArc(Coord beg, Coord end, double arcAng, Coord pt) {
  ElemEdge e{};
  if (!CalcArcCenter(&beg, &end, arcAng, &e.centre)) return false;
  e.radius = Dist(beg, e.centre);
  e.begPt = beg;
  e.endPt = end;
  e.begAng = std::atan2(beg.y - e.centre.y, beg.x - e.centre.x);
  e.endAng = std::atan2(end.y - e.centre.y, end.x - e.centre.x);
  // The sign of the sweep gives the direction, negative being clockwise. With the wrong direction
  // the same two ends would describe the complementary arc.
  e.clockwise = arcAng < 0 ? 1 : 0;
  return IsCoordOnArc(&e, &pt);
}

// The polygon (record-heap POLY index) of a piece of the table that a split polygon reference
// names.
int32_t PiecePoly(ElemTypeCode type, int32_t piece) {
  if (!Valid(type, piece)) return 0;
  switch (type) {
    case kCeilType: return RecAt<Ceil>(type, piece)->poly.poly;
    case kNewRoofType: return RecAt<NewRoof>(type, piece)->poly.poly;
    case kHatchType: return RecAt<Hatch>(type, piece)->poly.poly;
    case kWall2Type: return RecAt<Wall2>(type, piece)->workOutline.poly;
    default: return 0;
  }
}

// The polygon vertex of a polygon element; false when it cannot be read.
bool PolyVertex(ElemTypeCode type, int32_t ind, int32_t vertex, Coord* out) {
  const int32_t poly = PiecePoly(type, ind);
  if (poly <= 0 || vertex < 1) return false;
  return GetPolyCoord(poly, vertex, out);
}

// The kind group of a polygon edit: the element kinds that name the same polygon.
uint8_t PolyKindGroup(uint8_t kind) {
  switch (kind) {
    case 12: return 11;
    case 16: return 15;
    case 23: return 22;
    default: return kind;
  }
}

// Kind 0 in the edit record means there is no edit to follow. Kinds are compared by group, so an
// edit recorded as 12 also applies to references of kind 11 on the same element.
bool PolyEditNames(uint8_t kind, int32_t ind) {
  const PolyEditRec& e = CurPolyEdit();
  return e.kind != 0 && PolyKindGroup(e.kind) == PolyKindGroup(kind) && e.elemInd == ind;
}

}  // namespace

// With point 7 merged into point 3, part 7 becomes 3, part 8 becomes 7 and part 5 stays. The part
// comes back unchanged when the edited item is another element or not an old roof.
int16_t NetPointAfterMerge(int32_t roof, int16_t part) {
  const SelItem& e = EditedItem();
  const int16_t gone = RemovedNetPoint();
  if (gone <= 0 || e.index != roof || KindToTypeCode(e.kind) != kOldRoofType || part < gone) return part;
  return part == gone ? e.part : static_cast<int16_t>(part - 1);
}

namespace {

// Point part (0-based) of a record-heap point list of Coords behind a header (OldRoof _NET points,
// spline Bezier points); false when the block does not hold it.
bool NetPoint(int32_t memo, int32_t part, Coord* out) {
  tb::Handle a1 = nullptr, a2 = nullptr, a3 = nullptr, a4 = nullptr;
  if (!GetNetMemo(memo, &a1, &a2, &a3, &a4)) return false;
  bool ok = false;
  if (a1 != nullptr && part >= 0 &&
      static_cast<int64_t>(part + 1) * static_cast<int64_t>(sizeof(Coord)) <= tb::GetHandleSize(a1)) {
    std::memcpy(out, *a1 + static_cast<size_t>(part) * sizeof(Coord), sizeof(Coord));
    ok = true;
  }
  for (tb::Handle* h : {&a1, &a2, &a3, &a4}) KillHandle(h);
  return ok;
}

// Returns false past the last point, which is what ends the loop in FindSplitSplinePoint. Each
// call fetches and releases the memo again, so a scan reloads it for every point.
bool BezierPoint(int32_t memo, int32_t part, Coord* out) {
  tb::Handle pts = nullptr, items = nullptr;
  if (!GetBezierMemo(memo, &pts, &items)) return false;
  bool ok = false;
  // Each point is 16 bytes: its position.
  if (pts != nullptr && part >= 0 &&
      static_cast<int64_t>(part + 1) * static_cast<int64_t>(sizeof(Coord)) <= tb::GetHandleSize(pts)) {
    std::memcpy(out, *pts + static_cast<size_t>(part) * sizeof(Coord), sizeof(Coord));
    ok = true;
  }
  KillHandle(&pts);
  KillHandle(&items);
  return ok;
}

// Tries the pieces in log order, so a point shared by two pieces goes to the earlier one. *part
// receives a number counted from 0; with no match the result is 0 and *part keeps its old value.
int32_t FindSplitSplinePoint(int32_t entry, int16_t* part, Coord point) {
  for (int32_t piece : SplitPieces(kSplineChange, entry)) {
    if (!Valid(kSplineType, piece)) continue;
    const int32_t memo = RecAt<Spline>(kSplineType, piece)->bezier;
    Coord c{};
    for (int32_t j = 0; BezierPoint(memo, j, &c); ++j) {
      if (EqualCoord(&c, &point)) {
        *part = static_cast<int16_t>(j);
        return piece;
      }
    }
  }
  return 0;
}

// Each part listed here has its OpeningMirrorPart outside the list, which is how the two jambs are
// told apart. A new part number has to be added to both functions.
bool IsFirstJambPart(int16_t part) { return part == 0 || part == 3 || part == 21 || part == 22 || part == 23; }

// Any kind but 5 maps to the door table, so the kind has to be known to be 5 or 8 before the call.
ElemTypeCode OpeningTable(uint8_t kind) { return kind == 5 ? kWindType : kDoorType; }

// The plan point of an opening reference.
Coord OpeningPoint(uint8_t kind, int32_t ind, int16_t part) {
  SelItem item{kind, 0, part, ind};
  Coord c{};
  GetElemRefCoord(&c, &item);
  return c;
}

// Side true tests points 0 and 3, side false points 1 and 2. The part of r is not read, so a
// candidate with a dummy part can be passed.
bool IsOnJamb(bool side, const DimRef& r, Coord pt) {
  const Coord a = OpeningPoint(r.kind, r.index, side ? 0 : 1);
  const Coord b = OpeningPoint(r.kind, r.index, side ? 3 : 2);
  return EqualCoord(&a, &pt) || EqualCoord(&b, &pt);
}

// Three tests in turn: p names a part at the other end (r part 0 against p part 2), p names the
// exact mirror part, or p's measured point coincides with a point of the opposite jamb. The last
// one catches a p whose part number does not tell.
bool IsOtherJambOf(const DimElem& p, const DimRef& r) {
  if (p.ref.kind != r.kind || p.ref.index != r.index) return false;
  if (p.ref.part <= 3) {
    const bool pEnd = p.ref.part == 0 || p.ref.part == 3;
    const bool rEnd = r.part == 0 || r.part == 3;
    if (pEnd != rEnd) return true;
  }
  if (OpeningMirrorPart(r.part) == p.ref.part) return true;
  if (r.part >= 3) return false;
  return IsOnJamb(r.part == 1 || r.part == 2, r, p.measuredPt);
}

// Decides whether p can start a jamb pair and leaves in *r the reference the next point is
// compared with. *r is overwritten even when the result is false, so it may be used only after
// true.
bool MatchOpeningJamb(const Dim& dim, const DimElem& p, DimRef* r) {
  *r = p.ref;
  if (r->kind != 5 && r->kind != 8) return false;
  const ElemTypeCode type = OpeningTable(r->kind);
  if (!Valid(type, r->index)) return false;
  const int32_t wall = r->kind == 5 ? GetWindWall(r->index) : GetDoorWall(r->index);
  if (!Valid(kWallType, wall)) return false;
  const Wall* w = RecAt<Wall>(kWallType, wall);
  // The dimension has to run parallel to the wall, otherwise its segment does not measure the
  // opening's width. For a dimension along (1, 0) and a wall along (-1, 0) the cross product is 0
  // and the dot product -1, so forward is false and a point with part 1 or 2 matches at once.
  const double cross = dim.dir.x * w->dirY - dim.dir.y * w->dirX;
  if (std::fabs(cross) > kSame) return false;
  const bool forward = dim.dir.x * w->dirX + dim.dir.y * w->dirY > 0;
  if (forward == IsFirstJambPart(r->part)) return true;
  // Here p lies on the jamb where its own opening ends, seen along the dimension. Another opening
  // of the wall may start at the same spot, so both chains are searched for one. The table counts
  // bound the walk, so even a chain that loops comes to an end.
  const int32_t limit = GetElemCount(kWindType, nullptr, false) + GetElemCount(kDoorType, nullptr, false);
  for (uint8_t kind : {uint8_t{5}, uint8_t{8}}) {
    const ElemTypeCode t = OpeningTable(kind);
    int32_t o = kind == 5 ? w->firstWind : w->firstDoor;
    for (int32_t steps = 0; steps <= limit && IsInElemTable(t, o); ++steps) {
      DimRef cand{kind, 0, 0, o};
      if (GetElemRec(t, o)->state > 0 && IsOnJamb(forward, cand, p.measuredPt)) {
        *r = cand;
        r->part = forward ? 3 : 2;
        return true;
      }
      // Doors are read through the Wind layout too, so nextLink has to sit at the same offset in
      // both records.
      o = RecAt<Wind>(t, o)->nextLink;
    }
  }
  return false;
}

void FreeNote(int32_t note) {
  if (!IsInElemTable(kNoteType, note)) return;
  ElemHead* h = GetNoteRec(note);
  h->state = 0;
}

}  // namespace

// Hands out the flag itself: a caller sets it by assignment, and it stays in force for later
// RecalcRefPoint calls until it is written again.
bool& StrictRefAbsence() { return gStrictAbsence; }

int16_t OpeningMirrorPart(int16_t part) {
  switch (part) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 3;
    case 3: return 2;
    case 21: return 24;
    case 24: return 21;
    case 22: return 25;
    case 25: return 22;
    case 23: return 26;
    case 26: return 23;
    default: return part;
  }
}

// Needs at least two pieces; an entry that names fewer gives 0, which RecalcRefPoint treats as
// detached.
int32_t GetSplitPiece(int16_t code, int32_t entry, bool firstPiece) {
  const std::vector<int32_t> pieces = SplitPieces(code, entry);
  if (pieces.size() < 2) return 0;
  return firstPiece ? pieces[0] : pieces[1];
}

// The second length is measured from the first piece's end node, which relies on the log naming
// the pieces in order along the wall. Both lengths are chords, even for arcs. Lengths 2 and 3 give
// the first piece; equal lengths give the second.
int32_t PickSplitWallPiece(int32_t entry) {
  const std::vector<int32_t> p = SplitPieces(kWallChange, entry);
  if (p.size() < 2 || !Valid(kWallType, p[0]) || !Valid(kWallType, p[1])) return 0;
  const Wall* a = RecAt<Wall>(kWallType, p[0]);
  const Wall* b = RecAt<Wall>(kWallType, p[1]);
  const double la = Dist(NodePos(a->begNode), NodePos(a->endNode));
  const double lb = Dist(NodePos(a->endNode), NodePos(b->endNode));
  return la < lb ? p[0] : p[1];
}

int32_t PickSplitWall2Piece(int32_t entry) {
  const std::vector<int32_t> p = SplitPieces(kWall2Change, entry);
  if (p.size() < 2 || !Valid(kWall2Type, p[0]) || !Valid(kWall2Type, p[1])) return 0;
  const Wall2* a = RecAt<Wall2>(kWall2Type, p[0]);
  const Wall2* b = RecAt<Wall2>(kWall2Type, p[1]);
  return Dist(a->begC, a->endC) < Dist(a->endC, b->endC) ? p[0] : p[1];
}

// Meant for arcs: if either piece has almost no sweep the result is 0 and the reference detaches.
// The second piece is returned whenever the first arc lacks the point, without a test of its own.
int32_t FindSplitWallPiece(int32_t entry, const Coord* point) {
  const std::vector<int32_t> p = SplitPieces(kWallChange, entry);
  if (p.size() < 2 || !Valid(kWallType, p[0]) || !Valid(kWallType, p[1])) return 0;
  const Wall* a = RecAt<Wall>(kWallType, p[0]);
  const Wall* b = RecAt<Wall>(kWallType, p[1]);
  if (std::fabs(a->arcAngle) < kSame || std::fabs(b->arcAngle) < kSame) return 0;
  return OnArc(NodePos(a->begNode), NodePos(a->endNode), a->arcAngle, *point) ? p[0] : p[1];
}

int32_t FindSplitWall2Piece(int32_t entry, const Coord* point) {
  const std::vector<int32_t> p = SplitPieces(kWall2Change, entry);
  if (p.size() < 2 || !Valid(kWall2Type, p[0]) || !Valid(kWall2Type, p[1])) return 0;
  const Wall2* a = RecAt<Wall2>(kWall2Type, p[0]);
  const Wall2* b = RecAt<Wall2>(kWall2Type, p[1]);
  if (std::fabs(a->arcAngle) < kSame || std::fabs(b->arcAngle) < kSame) return 0;
  return OnArc(a->begC, a->endC, a->arcAngle, *point) ? p[0] : p[1];
}

int32_t FindSplitSlabPiece(const Coord* point, int32_t entry) { return FindSlabPieceAt(*point, entry); }

// Vertex kinds look for a polygon vertex equal to point; the other kinds look for an arc whose
// circle runs through it and return that arc's begin vertex. Straight edges are not examined, so a
// point that fits no arc gives 0. *part is written only on success.
int32_t ResolveSplitPolyRef(uint8_t kind, int32_t entry, Coord point, int32_t* part) {
  ElemTypeCode type;
  int16_t code;
  bool vertices;
  switch (kind) {
    case 11: case 12: type = kCeilType; code = kCeilChange; vertices = kind == 11; break;
    case 15: case 16: type = kNewRoofType; code = kNewRoofChange; vertices = kind == 15; break;
    case 21: case 55: case 56: type = kWall2Type; code = kWall2Change; vertices = kind != 21; break;
    case 22: case 23: type = kHatchType; code = kHatchChange; vertices = kind == 22; break;
    default: Beep(1); return 0;
  }
  for (int32_t piece : SplitPieces(code, entry)) {
    const int32_t poly = PiecePoly(type, piece);
    if (poly <= 0) continue;
    if (vertices) {
      const int32_t n = GetPolyPointCount(poly);
      Coord c{};
      for (int32_t i = 1; i <= n - 1; ++i) {
        if (GetPolyCoord(poly, i, &c) && EqualCoord(&c, &point)) {
          *part = i;
          return piece;
        }
      }
    } else {
      const int32_t arcs = GetPolyArcCount(poly);
      const PolyArc* a = GetPolyArcs(poly);
      for (int32_t k = 0; a != nullptr && k < arcs; ++k) {
        PolyArc arc;
        std::memcpy(&arc, a + k, sizeof arc);
        Coord b{}, e{};
        if (!GetPolyCoord(poly, arc.begInd, &b) || !GetPolyCoord(poly, arc.endInd, &e)) continue;
        if (OnArcCircle(b, e, arc.arcAng, point)) {
          *part = arc.begInd;
          return piece;
        }
      }
    }
  }
  return 0;
}

// A renumbering table takes precedence and can also move the vertex to another element; without
// one, numbers from firstVertex on shift by countChange. A vertex that is gone comes back as true
// with index 0, so callers have to check the index as well as the result.
bool ShiftPolyVertexRef(DimRef* ref) {
  const PolyEditRec& e = CurPolyEdit();
  if (e.hasTable) {
    if (ref->part < 1 || ref->part > static_cast<int32_t>(e.table.size())) return false;
    const PolyRenumber& r = e.table[static_cast<size_t>(ref->part - 1)];
    if (r.vertex == 0) {
      ref->index = 0;
    } else {
      ref->part = static_cast<int16_t>(r.vertex);
      ref->index = r.elemInd;
    }
    return true;
  }
  const int16_t c = e.countChange, v = e.firstVertex;
  if (c != 0 && ref->part >= v) {
    // With firstVertex 5 and countChange -2, vertices 5 and 6 are gone because 3 and 4 fall below
    // 5, vertex 7 becomes 5 and vertex 4 stays.
    if (c < 0 && ref->part + c < v) ref->index = 0;
    else ref->part = static_cast<int16_t>(ref->part + c);
  }
  return true;
}

bool RecalcRefPoint(DimRef* ref, uint32_t* unId, Coord* point, DimElem* p) {
  if (ref == nullptr || point == nullptr) return false;
  // Index 0 stands for an absent element. A null unId or an id of 0 detaches the point just as the
  // strict flag does; otherwise it stays where it is and nothing is recalculated.
  if (ref->kind != 0 && ref->index == 0) {
    return unId != nullptr && *unId != 0 && !gStrictAbsence;
  }
  const ElemTypeCode type = DimRefTableType(ref->kind);
  if (ref->kind == 0 || type == 0) return true;  // a free point or a kind that supplies nothing
  bool detached = false;
  // Guards the record reads below: a dead or out-of-range record sets detached and the case body
  // is skipped.
  auto need = [&](ElemTypeCode t, int32_t ind) {
    if (!Valid(t, ind)) detached = true;
    return !detached;
  };
  // The shift can change ref->index, so code after it has to use ref->index and not the earlier
  // copy in ind.
  auto polyShift = [&]() {
    if (PolyEditNames(ref->kind, ref->index) && !ShiftPolyVertexRef(ref)) detached = true;
  };
  // Splits name pieces by a negative index.
  if (ref->index < 0) {
    // Index -1 means entry 0 and index -3 means entry 2.
    const int32_t entry = -ref->index - 1;
    int32_t piece = 0, part = ref->part;
    switch (ref->kind) {
      // Part 1 is the wall's begin and goes with the first piece, the end with the second. Without
      // p the first piece is taken for either end.
      case 1: piece = GetSplitPiece(kWallChange, entry, ref->part == 1 || p == nullptr); break;
      case 2: piece = p != nullptr ? PickSplitWallPiece(entry) : FindSplitWallPiece(entry, point); break;
      case 3: {
        // Up to number 4, corners 1 and 4 go with the first piece; above 4 the odd numbers do, so
        // 7 takes the first piece and 8 the second.
        const bool first = ref->part > 4 ? (ref->part % 2) == 1 : (ref->part == 1 || ref->part == 4);
        piece = GetSplitPiece(kWallChange, entry, first);
        break;
      }
      case 21: piece = p != nullptr ? PickSplitWall2Piece(entry) : FindSplitWall2Piece(entry, point); break;
      case 55:
        if (p != nullptr) {
          piece = ResolveSplitPolyRef(55, entry, *point, &part);
          // The found vertex is the piece's begin or its end.
          if (piece != 0) part = EqualCoord(&RecAt<Wall2>(kWall2Type, piece)->begC, point) ? 1 : 2;
        } else {
          piece = GetSplitPiece(kWall2Change, entry, true);
        }
        break;
      case 11: case 12: case 15: case 16: case 22: case 23: case 56:
        piece = ResolveSplitPolyRef(ref->kind, entry, *point, &part);
        break;
      case 25:
        // Part 3 is the midpoint, and a cut line's midpoint is not the midpoint of either piece,
        // so the point detaches.
        if (ref->part == 3) detached = true;
        else if (ref->part < 3) piece = GetSplitPiece(kLineChange, entry, ref->part == 1 || p == nullptr);
        break;
      case 44: {
        int16_t sp = ref->part;
        piece = FindSplitSplinePoint(entry, &sp, *point);
        part = sp;
        break;
      }
      default: break;
    }
    // Written back even when no piece was found: the reference then holds index 0, and a later
    // call leaves through the check at the top instead of reading the log again.
    ref->index = piece;
    ref->part = static_cast<int16_t>(part);
    if (piece == 0) detached = true;
  }

  // Starts from the old position, so a part number without a case or a vertex that cannot be read
  // leaves the point in place and still attached.
  Coord pt = *point;
  if (!detached) {
    const int32_t ind = ref->index;
    switch (ref->kind) {
      case 1:
        if (need(kWallType, ind)) {
          const Wall* w = RecAt<Wall>(kWallType, ind);
          pt = NodePos(ref->part == 1 ? w->begNode : w->endNode);
        }
        break;
      case 2:
        if (need(kWallType, ind)) {
          GetWallFaceMid(ind, ref->part != 10 ? 1 : 0, &pt);
          if (p != nullptr && IsInElemTable(kDimType, p->dim)) {
            const Wall* w = RecAt<Wall>(kWallType, ind);
            const Coord d = RecAt<Dim>(kDimType, p->dim)->dir;
            // A wall face can be measured only by a dimension at right angles to the wall. For
            // unit directions the limit of 0.001 allows about 0.06 degrees of deviation.
            if (std::fabs(d.x * w->dirX + d.y * w->dirY) > 0.001) detached = true;
          }
        }
        break;
      case 3:
      case 56:
        if (need(type, ind)) {
          // The corner limit follows the composite's current skins: going from 3 skins to 2 lowers
          // it from 8 to 6, so a reference to corner 7 detaches.
          const int32_t corners = ref->kind == 3
                                      ? CornerCount(RecAt<Wall>(kWallType, ind)->fillInd, 4)
                                      : CornerCount(RecAt<Wall2>(kWall2Type, ind)->fillInd,
                                                    RecAt<Wall2>(kWall2Type, ind)->workOutline.pointCount);
          if (corners < 0) {
            SetMemFullFlag();
            detached = true;
            break;
          }
          if (ref->kind == 56) polyShift();
          if (detached || ref->index == 0 || ref->part > corners) {
            detached = true;
            break;
          }
          SelItem item{ref->kind, 0, ref->part, ref->index};
          GetElemRefCoord(&pt, &item);
        }
        break;
      case 5:
      case 8:
        if (need(type, ind)) {
          if ((ref->kind == 5 ? GetWindWall(ind) : GetDoorWall(ind)) <= 0) {
            detached = true;
            break;
          }
          pt = OpeningPoint(ref->kind, ind, ref->part);
          // Overwrites the stored value with -1, which no measured length can equal.
          if (p != nullptr && IsInElemTable(kNoteType, p->note2) && p->note2 > 0) p->lastValue = -1.0;
        }
        break;
      case 10:
      case 39:
      case 45:
        if (need(type, ind)) {
          // The start value marks a coordinate that was not filled in: if x is still above 1e9
          // after the call, the element's own position is used.
          Coord c{2e9, 2e9};
          SelItem item{ref->kind, 0, ref->part, ind};
          GetElemRefCoord(&c, &item);
          pt = c.x > 1e9 ? RecAt<Symb>(type, ind)->pos : c;
        }
        break;
      case 11:
      case 12:
      case 15:
      case 16:
      case 22:
      case 23:
        if (need(type, ind)) {
          polyShift();
          if (ref->index == 0) detached = true;
          if (detached) break;
          // Negative parts refer to the fill's text point and not to a vertex. With textPt (3, 4)
          // and value205 at 0, part -2 gives (4, 4), one unit along the text direction; a hidden
          // area text detaches them.
          if ((ref->kind == 22 || ref->kind == 23) && ref->part < 0) {
            const Hatch* h = RecAt<Hatch>(kHatchType, ref->index);
            if (h->hideArea != 0) {
              detached = true;
              break;
            }
            pt = h->textPt;
            if (ref->part == -2) {
              pt.x += std::cos(h->value205);
              pt.y += std::sin(h->value205);
            }
            break;
          }
          Coord c{};
          if (PolyVertex(type, ref->index, ref->part, &c)) pt = c;
        }
        break;
      case 13:
        if (need(kOldRoofType, ind)) {
          // A merge of two points of the roof's net removed the higher number of the two: a reference
          // to it goes to the kept point, the references above it move down by one.
          ref->part = NetPointAfterMerge(ind, ref->part);
          Coord c{};
          if (NetPoint(RecAt<OldRoof>(kOldRoofType, ind)->pointBlock, ref->part, &c)) pt = c;
        }
        break;
      case 21:
        if (need(kWall2Type, ind)) {
          GetWall2FaceMid(ind, ref->part != 10 ? 1 : 0, &pt);
          if (p != nullptr && IsInElemTable(kDimType, p->dim)) {
            const Wall2* w = RecAt<Wall2>(kWall2Type, ind);
            const Coord d = RecAt<Dim>(kDimType, p->dim)->dir;
            const double len = Dist(w->begC, w->endC);
            // The direction comes from the two end points here, so it is divided by the length to
            // make the limit comparable with the one for walls. A zero length skips the test and
            // avoids the division.
            if (len > 0 && std::fabs((d.x * (w->endC.x - w->begC.x) + d.y * (w->endC.y - w->begC.y)) / len) > 0.001) {
              detached = true;
            }
          }
        }
        break;
      case 25:
        if (need(kLineType, ind)) {
          const Line* l = RecAt<Line>(kLineType, ind);
          if (ref->part == 1) pt = l->beg;
          else if (ref->part == 2) pt = l->end;
          else if (ref->part == 3) pt = Coord{(l->beg.x + l->end.x) / 2, (l->beg.y + l->end.y) / 2};
        }
        break;
      case 27:
      case 28:
        if (need(kArcType, ind)) {
          const Arc* a = RecAt<Arc>(kArcType, ind);
          if (ref->part == 1) pt = a->centre;
          else if (ref->part == 2) pt = a->beg;
          else if (ref->part == 3) pt = a->end;
        }
        break;
      case 29:
      case 30:
        if (need(kCircType, ind)) {
          const Circ* c = RecAt<Circ>(kCircType, ind);
          const double r = c->radius;
          // Part 0 is the centre and 1 to 4 are the quadrant points, counter-clockwise from +x:
          // centre (5, 5) with radius 2 gives (7, 5) for part 1 and (5, 7) for part 2.
          switch (ref->part) {
            case 0: pt = c->centre; break;
            case 1: pt = Coord{c->centre.x + r, c->centre.y}; break;
            case 2: pt = Coord{c->centre.x, c->centre.y + r}; break;
            case 3: pt = Coord{c->centre.x - r, c->centre.y}; break;
            case 4: pt = Coord{c->centre.x, c->centre.y - r}; break;
            default: break;
          }
        }
        break;
      case 32:
        if (need(kHotType, ind)) pt = RecAt<Hot>(kHotType, ind)->pt;
        break;
      case 44:
        if (need(kSplineType, ind)) {
          const PolyEditRec& e = CurPolyEdit();
          // The same shift as in ShiftPolyVertexRef, but by count alone; a renumbering table is
          // not consulted for splines.
          if (e.kind == 44 && e.elemInd == ind && e.countChange != 0 && ref->part >= e.firstVertex) {
            if (e.countChange < 0 && ref->part + e.countChange < e.firstVertex) {
              ref->index = 0;
              detached = true;
              break;
            }
            ref->part = static_cast<int16_t>(ref->part + e.countChange);
          }
          Coord c{};
          if (BezierPoint(RecAt<Spline>(kSplineType, ind)->bezier, ref->part, &c)) pt = c;
        }
        break;
      case 52:
        if (need(kColuType, ind)) {
          SelItem item{52, 0, ref->part, ind};
          GetElemRefCoord(&pt, &item);
        }
        break;
      case 55:
        if (need(kWall2Type, ind)) {
          polyShift();
          if (ref->index == 0) detached = true;
          if (detached) break;
          const Wall2* w = RecAt<Wall2>(kWall2Type, ref->index);
          pt = ref->part == 1 ? w->begC : w->endC;
        }
        break;
      default: break;
    }
  }
  // The id is refreshed from the rewritten reference even when the point detaches, whereas *point
  // changes only on success.
  if (unId != nullptr) {
    const SelItem item{ref->kind, 0, ref->part, ref->index};
    *unId = static_cast<uint32_t>(GetSelElemUnId(&item));
  }
  if (!detached) *point = pt;
  return !detached;
}

double GetOpeningSecondValue(const Wind& opening, bool useRecordHeight, double measuredWidth) {
  const double height = opening.height;
  if (useRecordHeight) return height;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  GetCoreHooks().libPartSizes(opening.libInd, &opening, &s1, &s2, &s3, &s4);
  (void)measuredWidth;
  return height + s3 + s4;
}

void RecalcDimChain(int32_t dimInd) {
  if (!Valid(kDimType, dimInd)) return;
  Dim dim;
  std::memcpy(&dim, GetDimRec(dimInd), sizeof dim);
  const bool jambMode = dim.dimKind == 1 && dim.chainMode == 0;
  const int32_t count = GetElemCount(kDimElemType, nullptr, false);
  bool prevMatched = false;
  DimRef r{};
  int32_t prev = 0;
  int32_t e = dim.firstDimElem;
  // The step limit ends a chain that loops, and a point that is not live ends the walk early.
  for (int32_t steps = 0; steps < count && IsInElemTable(kDimElemType, e); ++steps) {
    DimElem p;
    std::memcpy(&p, GetDimElemRec(e), sizeof p);
    if (p.head.state <= 0) break;
    bool reattached = false;
    double value = 0.0;
    // r still describes the previous point here, so this test has to come before MatchOpeningJamb
    // overwrites r. The rewritten p.ref is then what decides whether this point can start the next
    // pair.
    if (jambMode && prevMatched && IsOtherJambOf(p, r)) {
      p.ref = r;
      p.ref.part = OpeningMirrorPart(r.part);
      reattached = true;
      const ElemTypeCode t = OpeningTable(r.kind);
      Wind opening;
      std::memcpy(&opening, GetElemRec(t, r.index), sizeof opening);
      value = GetOpeningSecondValue(opening, dim.openingHeightSrc != 0, p.lastValue);
    }
    prevMatched = MatchOpeningJamb(dim, p, &r);
    if (!IsInElemTable(kNoteType, p.note2)) p.note2 = 0;
    // A new Note is made only where none exists; a pair that already has one keeps it unchanged.
    // It starts as a copy of the first Note to take over its style, then gets its own id, owner
    // and text.
    if (p.note2 == 0 && reattached && prev != 0 && IsInElemTable(kNoteType, p.note1)) {
      const int32_t ni = NewNoteInd();
      if (ni == 0) {
        Beep(1);
      } else {
        Note n;
        std::memcpy(&n, GetNoteRec(p.note1), sizeof n);
        n.head.unId = GetNewUnId();
        std::memset(n.text, 0, sizeof n.text);
        std::memcpy(n.text, "???", 3);
        std::memset(n.suffix, 0, sizeof n.suffix);
        n.owner = e;
        DimStandard std;
        GetCurDimStandard(&std);
        double w = 0.0;
        FormatDimValue(&std.entries[kDimUseLinear], &std.angle, value, &n, &w);
        const Coord pf = RecAt<DimElem>(kDimElemType, prev)->pt;
        const double k = CurDrawScale().factor;
        const Coord perp{-dim.dir.y, dim.dir.x};
        const double below = 1.2 * n.size * k;
        // Centres the text under the segment. With points (0, 0) and (4, 0), direction (1, 0),
        // width 1 and below 0.6, pos is (1.5, -0.6), so the text runs from 1.5 to 2.5 around the
        // middle at 2.
        n.pos = Coord{(pf.x + p.pt.x - w * dim.dir.x) / 2 - perp.x * below,
                      (pf.y + p.pt.y - w * dim.dir.y) / 2 - perp.y * below};
        n.angle = WrapAng2Pi(std::atan2(dim.dir.y, dim.dir.x));
        PutNoteRec(ni, &n);
        p.note2 = ni;
      }
    } else if (p.note2 != 0 && !reattached) {
      // The Note is released before the link is cleared, otherwise it would stay live with no
      // point referring to it.
      FreeNote(p.note2);
      p.note2 = 0;
    }
    PutDimElemRec(e, &p);
    prev = e;
    e = p.nextLink;
  }
}

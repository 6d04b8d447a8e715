/*
 * Brings an element back in line with its polygon after an offset has rewritten it, and makes new
 * elements of the pieces that broke off. Both steps live on tables the offset left behind: the
 * new-to-old vertex map, the split tables, the renumbering pairs and the roof side data kept from
 * before the edit. FinishPolyEdit must run before SplitPolyOwner, which empties the kept side data
 * and the split tables at its end. Pairs with element 0 are given the edited element by the first
 * step; those marked -1 are given a new piece by the second.
 */
#include "tools/poly_edit_finish.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/misc.h"
#include "tools/elem_edit_hooks.h"
#include "tools/poly_edit_hooks.h"
#include "tools/poly_edit_state.h"
#include "tools/poly_elem_edit.h"
#include "walls/wall2_links.h"
#include "walls/wall2_services.h"

namespace {

constexpr int32_t kRoomDataBytes = 32;
// Side tables have one such entry per polygon point plus entry 0, so a polygon of n points needs
// (n + 1) * 16 bytes.
constexpr int32_t kSideBytes = 16;

// Roof side data numbered by the vertices before the edit. It is filled through KeptRoofSideTable
// and emptied by SplitPolyOwner.
std::vector<uint8_t> gKeptSides;

// The range is checked before the record is fetched; a record whose state is not positive counts
// as deleted.
bool Live(ElemTypeCode type, int32_t ind) {
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  const ElemHead* h = GetElemRec(type, ind);
  return h != nullptr && h->state > 0;
}

// Gives a copy that does not hang on the store's pointer. There is no null check, so the index
// must have passed Live or a test as strong.
template <class T>
T Read(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

Coord BoxCentre(const PolySubRec& poly) {
  Coord c{};
  GetPolyBoxCenter(&poly, &c);
  return c;
}

// The new vertex whose origin (new -> old) is old; def when none.
int32_t NewOfOld(const std::vector<int32_t>& newToOld, int32_t old, int32_t def) {
  // Origin 0 means that a new vertex comes from no old one, so it must not be searched for. When
  // several new vertices share an origin the first wins: in 0, 3, 1, 2 the old vertex 1 is found
  // at 2.
  if (old <= 0) return def;
  for (size_t i = 1; i < newToOld.size(); ++i) {
    if (newToOld[i] == old) return static_cast<int32_t>(i);
  }
  return def;
}

// The Wall2's three outline vertex numbers through the map (defaults 1, 0, 0).
void MapWall2Verts(Wall2* w, const std::vector<int32_t>& newToOld) {
  w->refFaceVertex = NewOfOld(newToOld, w->refFaceVertex, 1);
  w->faceVertex1 = NewOfOld(newToOld, w->faceVertex1, 0);
  w->faceVertex2 = NewOfOld(newToOld, w->faceVertex2, 0);
}

// Side data for a polygon of n points from the kept table through the map (entry 0 the old entry 0);
// empty when nothing was kept.
std::vector<uint8_t> MappedSides(const std::vector<int32_t>& newToOld, int32_t n) {
  std::vector<uint8_t> out;
  // The count includes entry 0: 96 kept bytes are 6 entries, for old vertices 1 to 5, hence the
  // strict comparison with oldCount below.
  const int32_t oldCount = static_cast<int32_t>(gKeptSides.size()) / kSideBytes;
  if (oldCount <= 0) return out;
  // A vertex without an old one, such as a new crossing point, keeps this zeroed entry.
  out.assign(static_cast<size_t>(n + 1) * kSideBytes, 0);
  std::memcpy(out.data(), gKeptSides.data(), kSideBytes);
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t old = i < static_cast<int32_t>(newToOld.size()) ? newToOld[i] : 0;
    if (old >= 1 && old < oldCount) {
      std::memcpy(out.data() + static_cast<size_t>(i) * kSideBytes, gKeptSides.data() + static_cast<size_t>(old) * kSideBytes,
                  kSideBytes);
    }
  }
  return out;
}

// The label's anchor moved to pt, its other points with it.
void LabelTo(int32_t label, Coord pt) {
  if (label <= 0 || !Live(kLabelType, label)) return;
  const Label l = Read<Label>(kLabelType, label);
  // The shift is measured from pointerPt1, so that point lands on pt and the rest keeps its place
  // relative to it.
  MoveLabelBy(label, Coord{pt.x - l.pointerPt1.x, pt.y - l.pointerPt1.y}, true, true);
}

void PivotOf(NewRoof* r, const PolyBufs& p, Coord centre) {
  Coord pivot[2] = {r->pivotBeg, r->pivotEnd};
  FitPivotLineToPoly(p.ends.size() > 1 ? p.ends[1] : 0, p.arcs, pivot, centre, p.coords);
  r->pivotBeg = pivot[0];
  r->pivotEnd = pivot[1];
}

// The arc of an edge as a circle and the sweep from a to b.
bool ArcCircle(Coord a, Coord b, double ang, Coord* centre, double* r) {
  if (!CalcArcCenter(&a, &b, ang, centre)) return false;
  *r = DistCoord(centre, &a);
  // A zero radius is refused, as no angle could be taken on such a circle.
  return *r > 0.0;
}

// Whether pt on the circle lies on the arc from a sweeping ang about centre.
bool OnArc(Coord centre, Coord a, double ang, Coord pt) {
  // The angle from a to pt is first brought into the turn that runs the way of the sweep, then
  // compared with it. For a sweep of 1.57 a point at -0.1 becomes 6.18 and lies off the arc; for a
  // negative sweep the same is done downward.
  const double a0 = std::atan2(a.y - centre.y, a.x - centre.x);
  double d = std::atan2(pt.y - centre.y, pt.x - centre.x) - a0;
  constexpr double kTwoPi = 6.283185307179586;
  if (ang >= 0) {
    while (d < 0) d += kTwoPi;
    while (d >= kTwoPi) d -= kTwoPi;
    return d <= ang + 1e-9;
  }
  while (d > 0) d -= kTwoPi;
  while (d <= -kTwoPi) d += kTwoPi;
  return d >= ang - 1e-9;
}

}  // namespace

std::vector<uint8_t>& KeptRoofSideTable() { return gKeptSides; }

// Without the hook the label stays where it is.
void MoveLabelBy(int32_t label, Coord vector, bool moveAnchor, bool moveRest) {
  PolyEditHooks& hooks = PolyEditRoutines();
  if (hooks.moveLabelBy != nullptr) hooks.moveLabelBy(label, vector, moveAnchor, moveRest);
}

// Keeps the line's direction but moves and stretches it to span the outline. Its base is the foot
// of point on the line, and each crossing is measured as a signed distance t from there. In a 10
// by 10 square at the origin, a pivot from (2,5) to (4,5) with point (5,8) has its foot at (5,5),
// t from -5 to 5, and becomes (0,5) to (10,5).
void FitPivotLineToPoly(int32_t firstContourEnd, const std::vector<PolyArc>& arcs, Coord pivot[2], Coord point,
                        const std::vector<Coord>& coords) {
  Coord u{pivot[1].x - pivot[0].x, pivot[1].y - pivot[0].y};
  const double len = std::hypot(u.x, u.y);
  // A pivot of no length has no direction, so the x axis is taken and pivot[0] serves as the base.
  u = len > 0.0 ? Coord{u.x / len, u.y / len} : Coord{1.0, 0.0};
  Coord f{};
  if (len > 0.0) ProjToLine(&f, point, pivot[0], pivot[1]);
  else f = pivot[0];
  const LineSeg line{{f.x - 1e9 * u.x, f.y - 1e9 * u.y}, {f.x + 1e9 * u.x, f.y + 1e9 * u.y}};
  double tMin = 1e300, tMax = -1e300;
  auto take = [&](Coord x) {
    const double t = (x.x - f.x) * u.x + (x.y - f.y) * u.y;
    // Keeping just the extremes makes the line span a concave outline from its first crossing to
    // its last, gaps included.
    tMin = std::min(tMin, t);
    tMax = std::max(tMax, t);
  };
  // Edge k needs point k + 1, so the loop stops before the closing point; the minimum guards
  // against an end beyond the array.
  const int32_t last = std::min<int32_t>(firstContourEnd, static_cast<int32_t>(coords.size()) - 1);
  for (int32_t k = 1; k < last; ++k) {
    const Coord a = coords[k], b = coords[k + 1];
    const auto arc = std::find_if(arcs.begin(), arcs.end(), [&](const PolyArc& x) { return x.begInd == k; });
    Coord c{};
    double r = 0.0;
    if (arc != arcs.end() && ArcCircle(a, b, arc->arcAng, &c, &r)) {
      // The line against the arc's circle, the crossings kept where they lie on the arc.
      const double s = (c.x - f.x) * u.x + (c.y - f.y) * u.y;
      const Coord foot{f.x + s * u.x, f.y + s * u.y};
      // Half the chord squared: with radius 5 and the centre 3 away from the line, h is 4 and the
      // crossings lie 4 either side of the foot. A negative value means that the line misses the
      // circle.
      const double h2 = r * r - ((c.x - foot.x) * (c.x - foot.x) + (c.y - foot.y) * (c.y - foot.y));
      if (h2 < 0.0) continue;
      const double h = std::sqrt(h2);
      for (double sign : {-1.0, 1.0}) {
        const Coord x{foot.x + sign * h * u.x, foot.y + sign * h * u.y};
        if (OnArc(c, a, arc->arcAng, x)) take(x);
      }
      continue;
    }
    const LineSeg edge{a, b};
    Coord x{};
    if (SegSegInters(&line, &edge, &x)) take(x);
  }
  if (tMax >= tMin && tMax - tMin >= 1.0) {
    pivot[0] = {f.x + tMin * u.x, f.y + tMin * u.y};
    pivot[1] = {f.x + tMax * u.x, f.y + tMax * u.y};
  } else {
    pivot[0] = {f.x - u.x, f.y - u.y};
    pivot[1] = {f.x + u.x, f.y + u.y};
  }
}

// Works on the element at its present index, since the edit may have renumbered it since oldIndex
// was taken. A polygon that is gone or cannot be read leaves the record as it is.
void FinishPolyEdit(const PolySubRec& poly, PolyEditStatus status, ElemTypeCode type, int32_t oldIndex) {
  const int32_t index = MappedStepIndex(type, oldIndex);
  if (status == kPolyEditGone || index <= 0 || !Live(type, index)) return;
  PolyBufs p;
  if (!ReadPolyBufs(poly, &p)) return;
  const Coord centre = BoxCentre(poly);
  const std::vector<int32_t>& newToOld = PolyNewToOld();
  const bool split = status == kPolyEditSplit;
  switch (type) {
    case kWall2Type: {
      Wall2 w = Read<Wall2>(kWall2Type, index);
      // An empty map means that no vertex was renumbered. The numbers are mapped before the
      // reference line and extent are derived, so that those steps see a record fitting the new
      // outline.
      if (!newToOld.empty()) MapWall2Verts(&w, newToOld);
      SetWall2RefFromOutline(&w);
      UpdWall2Extent(&w);
      PutWall2Rec(index, &w);
      // The label moves only when the polygon fell apart, as its old place may now belong to
      // another piece.
      if (split) LabelTo(w.label, centre);
      break;
    }
    case kCeilType:
      if (split) LabelTo(Read<Ceil>(kCeilType, index).label, centre);
      break;
    case kNewRoofType: {
      NewRoof r = Read<NewRoof>(kNewRoofType, index);
      if (r.roofSide > 0 && !newToOld.empty()) {
        const std::vector<uint8_t> sides = MappedSides(newToOld, p.PointCount());
        // The table is replaced whole, since its length must follow the new point count. A failure
        // raises the flag, and the remaining steps still run.
        if (!sides.empty() && !ReplaceRoofSideMemo(r.roofSide, sides.data(), p.PointCount())) SetMemFullFlag();
      }
      if (split) {
        // The pivot is refitted before the extent is computed and the record stored, so both take
        // in the new line.
        PivotOf(&r, p, centre);
        UpdNewRoofExtent(&r);
        PutNewRoofRec(index, &r);
        LabelTo(r.label, centre);
      }
      break;
    }
    case kRoomType: {
      // The offset moved the vertices off the walls they stood on: the room's vertex data start anew.
      Room r = Read<Room>(kRoomType, index);
      const std::vector<uint8_t> zero(static_cast<size_t>(p.PointCount() + 1) * kRoomDataBytes, 0);
      if (r.roomData > 0) {
        if (!ReplaceRoomDataMemo(r.roomData, zero.data(), p.PointCount())) SetMemFullFlag();
      }
      StampAt(&r, centre);
      PutRoomRec(index, &r);
      // This works on the stored record, so it has to come after PutRoomRec.
      UpdRoomExtent(index, reinterpret_cast<Room*>(GetElemRec(kRoomType, index)));
      break;
    }
    case kHatchType:
      if (split) {
        LabelTo(Read<Hatch>(kHatchType, index).label, centre);
        SetHatchField(index, 1204, &centre);
        PolyEditHooks& hooks = PolyEditRoutines();
        if (hooks.updHatchAreaText != nullptr) hooks.updHatchAreaText(index);
      }
      break;
    default: break;
  }
  for (PolyRenumber& r : EditVertexMap()) {
    // Pairs with -1 are left for SplitPolyOwner. A vertex that is gone gets the index too, and its
    // vertex number 0 still tells that it is gone.
    if (r.elemInd == 0) r.elemInd = index;
  }
}

void SplitPolyOwner(ElemTypeCode type, PolyEditStatus status, const PolySubRec& poly, int32_t oldIndex) {
  (void)poly;
  SplitTablesRec& split = SplitTables();
  const int32_t edited = MappedStepIndex(type, oldIndex);
  // The tables are dropped on this way out too, so that a later edit cannot pick up pieces of this
  // one.
  if (status != kPolyEditSplit || !split.valid || edited <= 0 || !Live(type, edited)) {
    split = SplitTablesRec{};
    gKeptSides.clear();
    return;
  }
  const PolyBufs& all = split.poly;
  const int32_t contours = all.ContourCount();
  auto flagged = [&](int32_t c) { return c >= 2 && c < static_cast<int32_t>(split.separate.size()) && split.separate[c] != 0; };
  // The closing point stands for the whole contour in the nesting tests, which suffices as long as
  // contours do not cross.
  auto closing = [&](int32_t c) { return all.coords[all.ends[c]]; };
  std::vector<int32_t> pieceOf(static_cast<size_t>(contours) + 1, 0);
  PolyEditHooks& hooks = PolyEditRoutines();
  for (int32_t c = 2; c <= contours; ++c) {
    if (!flagged(c)) continue;
    // A flagged contour inside another flagged one is that piece's hole.
    bool inner = false;
    for (int32_t o = 2; o <= contours && !inner; ++o) {
      if (o != c && flagged(o) && PtInContour(all.ends[o - 1] + 1, all.ends[o], all, closing(c)) == 1) inner = true;
    }
    if (inner) continue;
    // The outline goes in first, because the first contour of a polygon is its outline and the
    // following ones are its holes.
    std::vector<int32_t> members{c};
    for (int32_t o = 2; o <= contours; ++o) {
      if (o != c && flagged(o) && PtInContour(all.ends[c - 1] + 1, all.ends[c], all, closing(o)) != 0) members.push_back(o);
    }
    PolyBufs piece;
    std::vector<int32_t> pieceToOld{0};
    std::vector<std::pair<int32_t, int32_t>> numbering;  // (vertex in all, vertex in the piece)
    for (int32_t m : members) {
      const int32_t first = all.ends[m - 1] + 1, last = all.ends[m];
      // Taken before the contour's points are added. Points 11 to 15 put into an empty piece give
      // base -10, so 11 becomes 1; a hole 21 to 25 added next gives 5 - 21 + 1 = -15, so 21
      // becomes 6.
      const int32_t base = piece.PointCount() - first + 1;
      for (int32_t k = first; k <= last; ++k) {
        piece.coords.push_back(all.coords[k]);
        // Runs through the offset's own map, so the piece's vertices lead straight back to those
        // before the edit.
        pieceToOld.push_back(k < static_cast<int32_t>(split.newToOld.size()) ? split.newToOld[k] : 0);
        numbering.emplace_back(k, k + base);
      }
      piece.ends.push_back(piece.PointCount());
      for (const PolyArc& a : all.arcs) {
        if (a.begInd >= first && a.begInd < last) piece.arcs.push_back({a.begInd + base, a.endInd + base, a.arcAng});
      }
    }
    int32_t recSize = 0;
    const ElemHead* src = GetElemRecSized(type, edited, &recSize);
    if (src == nullptr || recSize <= 0) continue;
    // The source record is copied out before the new element is made, so the piece does not rely
    // on a pointer that creation could shift.
    std::vector<uint8_t> rec(reinterpret_cast<const uint8_t*>(src), reinterpret_cast<const uint8_t*>(src) + recSize);
    const int32_t ind = NewElemIndOfType(type);
    if (ind <= 0) {
      SetMemFullFlag();
      break;
    }
    PolySubRec ref{};
    if (!WritePoly(&ref, piece)) {
      // A block that was begun is given back, and the element just made is marked as deleted; the
      // other pieces are still tried.
      if (ref.poly > 0) DisposePolyMemo(ref.poly);
      GetElemRec(type, ind)->state = 0;
      continue;
    }
    const Coord centre = BoxCentre(ref);
    ElemHead* head = reinterpret_cast<ElemHead*>(rec.data());
    head->unId = GetNewUnId();
    int32_t* label = nullptr;
    switch (type) {
      case kWall2Type: {
        Wall2* w = reinterpret_cast<Wall2*>(rec.data());
        w->baseOutline = ref;
        MapWall2Verts(w, pieceToOld);
        std::memset(&w->workOutline, 0, sizeof w->workOutline);
        std::memset(w->conn, 0, sizeof w->conn);
        // The copied record still names the original wall's chains and connections. They stay with
        // that wall, so the piece starts with none.
        w->firstGable = w->firstDoor = w->firstWind = 0;
        SetWall2RefFromOutline(w);
        UpdWall2Extent(w);
        label = &w->label;
        break;
      }
      case kCeilType: {
        Ceil* k = reinterpret_cast<Ceil*>(rec.data());
        k->poly = ref;
        UpdCeilExtent(k);
        label = &k->label;
        break;
      }
      case kNewRoofType: {
        NewRoof* r = reinterpret_cast<NewRoof*>(rec.data());
        r->poly = ref;
        // Cleared first, so that the piece does not share the original's table; it stays 0 when no
        // side data were kept or no block could be had.
        r->roofSide = 0;
        const std::vector<uint8_t> sides = MappedSides(pieceToOld, piece.PointCount());
        if (!sides.empty()) {
          const int32_t memo = NewPolyMemoInd();
          if (memo > 0 && PutRoofSideMemoFrom(memo, sides.data(), piece.PointCount())) r->roofSide = memo;
        }
        PivotOf(r, piece, centre);
        UpdNewRoofExtent(r);
        label = &r->label;
        break;
      }
      case kRoomType: {
        Room* r = reinterpret_cast<Room*>(rec.data());
        r->poly = ref;
        StampAt(r, centre);
        // The piece needs its own copy of this block, or two rooms would name the same one.
        if (r->addPar > 0) {
          int32_t par = r->addPar;
          DupAddParMemo(&par);
          r->addPar = par > 0 ? par : 0;
        }
        if (hooks.calcRoomWallSurf != nullptr) hooks.calcRoomWallSurf(r);
        const std::vector<uint8_t> zero(static_cast<size_t>(piece.PointCount() + 1) * kRoomDataBytes, 0);
        const int32_t memo = NewPolyMemoInd();
        r->roomData = memo > 0 && PutRoomDataMemoFrom(memo, zero.data(), piece.PointCount()) ? memo : 0;
        label = &r->label;
        break;
      }
      case kHatchType: {
        Hatch* h = reinterpret_cast<Hatch*>(rec.data());
        h->poly = ref;
        h->textPt = centre;
        UpdHatchBox(h);
        label = &h->label;
        break;
      }
      default: break;
    }
    // label points into rec, so this must happen before rec is copied into the store. Without the
    // hook the piece gets no label rather than sharing the original's.
    if (label != nullptr && *label > 0) *label = hooks.dupLabel != nullptr ? hooks.dupLabel(*label, ind, head->unId) : 0;
    // From here on the stored record is the one that counts; changes to rec would be lost.
    std::memcpy(GetElemRec(type, ind), rec.data(), rec.size());
    if (type == kRoomType) UpdRoomExtent(ind, reinterpret_cast<Room*>(GetElemRec(kRoomType, ind)));
    if (type == kHatchType) {
      // The piece's own area text, a copy of the fill's at the piece's centre.
      Hatch* h = reinterpret_cast<Hatch*>(GetElemRec(kHatchType, ind));
      const int32_t note = h->areaNote;
      // Cleared at once, so that the piece has no text rather than the original's if no copy can
      // be made.
      h->areaNote = 0;
      if (note > 0 && Live(kNoteType, note)) {
        const int32_t copy = NewNoteInd();
        if (copy > 0) {
          Note n = Read<Note>(kNoteType, note);
          n.head.unId = GetNewUnId();
          n.owner = ind;
          PutNoteRec(copy, &n);
          // The record is fetched again, because making the note may have moved it since h was
          // taken.
          reinterpret_cast<Hatch*>(GetElemRec(kHatchType, ind))->areaNote = copy;
          if (hooks.updHatchAreaText != nullptr) hooks.updHatchAreaText(ind);
        }
      }
    }
    if (label != nullptr) {
      int32_t l = 0;
      switch (type) {
        case kWall2Type: l = reinterpret_cast<Wall2*>(GetElemRec(type, ind))->label; break;
        case kCeilType: l = reinterpret_cast<Ceil*>(GetElemRec(type, ind))->label; break;
        case kNewRoofType: l = reinterpret_cast<NewRoof*>(GetElemRec(type, ind))->label; break;
        case kRoomType: l = reinterpret_cast<Room*>(GetElemRec(type, ind))->label; break;
        case kHatchType: l = reinterpret_cast<Hatch*>(GetElemRec(type, ind))->label; break;
        default: break;
      }
      LabelTo(l, centre);
    }
    switch (type) {
      case kWall2Type: LogElemChange(kWall2Change, ind); break;
      case kCeilType: LogElemChange(kCeilChange, ind); break;
      case kNewRoofType: LogElemChange(kNewRoofChange, ind); break;
      case kRoomType: LogElemChange(kRoomChange, ind); break;
      case kHatchType: LogElemChange(kHatchChange, ind); break;
      default: break;
    }
    // The piece's connections were cleared above, so they are worked out anew from its place in
    // the plan, once the record is stored.
    if (type == kWall2Type) UpdWall2Links(ind, 0, 0);
    DrwElem(type, ind);
    pieceOf[c] = ind;
    // The vertices of the piece's contours live in the new element now.
    for (PolyRenumber& r : EditVertexMap()) {
      if (r.elemInd != -1) continue;
      for (const auto& [inAll, inPiece] : numbering) {
        // A marked pair holds the vertex number in the whole result: with the piece made from
        // points 11 to 15, vertex 12 becomes vertex 2 of the new element.
        if (r.vertex == inAll) {
          r.elemInd = ind;
          r.vertex = inPiece;
          break;
        }
      }
    }
  }
  // Vertices of pieces that could not be made name no element.
  for (PolyRenumber& r : EditVertexMap()) {
    if (r.elemInd == -1) r = PolyRenumber{0, 0};
  }
  split = SplitTablesRec{};
  gKeptSides.clear();
}

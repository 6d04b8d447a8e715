/*
 * Cuts a line, arc, wall, Wall2 or open spline in two at a point. A split makes two full copies of
 * the element, enters the pair in the split log, trims one copy to end and the other to begin at
 * the cut, then removes the old element, logs the copies as changes and draws them. Failures up to
 * the log entry free both copies and leave the old element in place; after it the split runs to
 * its end. Walls also share out their openings, gables and labels between the pieces. The command
 * at the end takes a point from the user and wraps a wall split in one undo step, with a split log
 * that lives just as long.
 */
#include "edit/split_at_point.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/sounds.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/split_log.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/elem_ind_checks.h"
#include "edit/elem_dup.h"
#include "edit/edit_xform.h"
#include "edit/wall_ends.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/elem_extents.h"
#include "geom/polynomials.h"
#include "geom/points_boxes.h"
#include "geom/splines.h"
#include "geom/wall_geometry.h"
#include "plandraw/plan_draw_services.h"
#include "shell/edit_right_notes.h"
#include "shell/point_input.h"
#include "tools/input_services.h"
#include "tools/point_in_poly.h"
#include "tools/tool_dispatch.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"
#include "platform/toolbox/memory.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kSplitWallStep = 1037;
constexpr int16_t kSplitAtPointPromptList = 527;
// One tolerance serves both for lengths, in the opening and Wall2 measures, and for angles in
// radians, when deciding whether gables must turn.
constexpr double kSplitAtPointEps = 0.0001;


// Takes a snapshot of a table record and tells whether it is in use. Changes to the snapshot reach
// the table only when it is put back, and a record with a state of 0 or less still overwrites out
// before false is returned.
template <class T>
bool ReadRec(ElemTypeCode type, int32_t ind, T* out) {
  if (!IsInElemTable(type, ind)) return false;
  std::memcpy(out, GetElemRec(type, ind), sizeof *out);
  return out->head.state > 0;
}

// Erasing redraws the element from its table record, so it has to come before that record is
// removed.
void Erase(ElemTypeCode type, int32_t ind) { DrawElemAs(type, ind, true); }
void Draw(ElemTypeCode type, int32_t ind) { DrawElemAs(type, ind, false); }

// Two renewed copies of an element; false (the first freed again) when either cannot be made.
bool TwoCopies(int32_t elem, void (*dup)(int32_t, int32_t*, bool), void (*freeCopy)(int32_t), int32_t* a,
               int32_t* b) {
  *a = 0;
  *b = 0;
  dup(elem, a, true);
  // The memory flag is tested as well as the index, because a copy can have an index and still be
  // incomplete; such a copy is freed too.
  if (MemFullFlag() != 0 || *a == 0) {
    if (*a != 0) freeCopy(*a);
    *a = 0;
    return false;
  }
  dup(elem, b, true);
  if (MemFullFlag() != 0 || *b == 0) {
    // The first copy is whole here but is freed as well, so after false the caller has nothing to
    // clean up and both indices are 0.
    freeCopy(*a);
    if (*b != 0) freeCopy(*b);
    *a = *b = 0;
    return false;
  }
  return true;
}

// Releases what the spline record owns, its Bezier memo and arrow, and then clears the links with
// the state, so the free record no longer refers to them.
void FreeSpline(int32_t ind) {
  Spline s;
  if (!IsInElemTable(kSplineType, ind)) return;
  std::memcpy(&s, GetElemRec(kSplineType, ind), sizeof s);
  if (s.bezier > 0) DisposeBezierMemo(s.bezier);
  FreeArrow(s.arrow);
  s.head.state = 0;
  s.bezier = 0;
  s.arrow = 0;
  PutSplineRec(ind, &s);
}

// These wrappers give the wall free functions the one-argument form that TwoCopies takes.
void FreeWallCopy(int32_t ind) { FreeWall(ind, true); }
void FreeWall2Copy(int32_t ind) { FreeWall2(ind, true); }

void FreeLabelRec(int32_t label) {
  if (IsInElemTable(kLabelType, label)) GetElemRec(kLabelType, label)->state = 0;
}


// A copy of an opening that stays in a piece only for the part that reaches into it: its window
// dimension and label go and it shows no library part.
void MakePlainOpening(int32_t ind, int16_t kind) {
  const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
  Wind o;
  std::memcpy(&o, GetElemRec(type, ind), sizeof o);
  if (o.winDim > 0) FreeWinDim(o.winDim);
  FreeLabelRec(o.label);
  // The links are cleared in the snapshot before it is stored, so the opening that stays does not
  // point at the freed label and window dimension.
  o.label = 0;
  o.libInd = 0;
  o.winDim = 0;
  PutWindDoorRec(ind, &o, kind);
}

// Walks the old wall's chain of one opening kind with the two pieces' copies (same order) and keeps
// each opening in the piece that holds it; l1 is the first piece's length along the wall.
void SplitOpenings(int32_t oldFirst, int32_t firstA, int32_t firstB, double l1, int16_t kind) {
  const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
  // The number of openings in the table bounds the walk, so a chain that loops back on itself
  // still ends.
  const int32_t steps = GetElemCount(type, nullptr, false);
  int32_t o = oldFirst, a = firstA, b = firstB;
  for (int32_t n = 0; n < steps && IsInElemTable(type, o) && IsInElemTable(type, a) && IsInElemTable(type, b); ++n) {
    Wind old, ca, cb;
    std::memcpy(&old, GetElemRec(type, o), sizeof old);
    std::memcpy(&ca, GetElemRec(type, a), sizeof ca);
    std::memcpy(&cb, GetElemRec(type, b), sizeof cb);
    // The three next links are taken now because either copy may be freed below, and its record
    // can then no longer lead onward.
    const int32_t nextO = old.nextLink, nextA = ca.nextLink, nextB = cb.nextLink;
    // Positions in the second piece count from the cut. With l1 = 4, an opening at 5 gets position
    // 1, and one at 3.8 gets -0.2, which puts its centre in the first piece.
    const double p = cb.pos - l1;
    const double w = cb.width;
    cb.pos = p;
    PutWindDoorRec(b, &cb, kind);
    if (p < 0.0) {
      // The centre lies in the first piece, so the second keeps a plain copy only if the opening
      // reaches past the cut. At p = -0.2 and width 1 the far edge is at 0.3 and the copy stays;
      // at p = -1 it is at -0.5 and the copy is freed.
      if (p + w / 2.0 >= kSplitAtPointEps) MakePlainOpening(b, kind);
      else FreeOpening(b, true, kind);
      // References to the old opening are led to the copy that keeps its label and library part,
      // not to the plain one.
      MapElemIndex(type, o, a);
    } else {
      // The mirrored case, which also takes a centre exactly on the cut. At p = 0.3 and width 1
      // the near edge is at -0.2, so the first piece keeps a plain copy; at p = 0.6 it is at 0.1
      // and that copy is freed.
      if (p - w / 2.0 > -kSplitAtPointEps) FreeOpening(a, true, kind);
      else MakePlainOpening(a, kind);
      MapElemIndex(type, o, b);
    }
    o = nextO;
    a = nextA;
    b = nextB;
  }
}

}  // namespace

// Rebuilds the stored box as the union of the boxes of the curve's segments. It reads the record
// and memo from the tables, so both must be stored before the call.
void UpdSplineBox(int32_t ind) {
  Spline s;
  std::memcpy(&s, GetElemRec(kSplineType, ind), sizeof s);
  tb::Handle ptsH = nullptr, dirsH = nullptr;
  if (!GetBezierMemo(s.bezier, &ptsH, &dirsH)) return;
  // The smaller of the two counts is used, so neither array is read past its end if their sizes
  // differ.
  const int32_t n = std::min(tb::GetHandleSize(ptsH) / static_cast<int32_t>(sizeof(Coord)),
                             tb::GetHandleSize(dirsH) / static_cast<int32_t>(sizeof(SplineDir)));
  // The box starts inside out, so the first union replaces it entirely.
  Box box{1e25, 1e25, -1e25, -1e25};
  const Coord* pts = reinterpret_cast<const Coord*>(*ptsH);
  const SplineDir* dirs = reinterpret_cast<const SplineDir*>(*dirsH);
  // A closed spline has one more segment, from the last point back to the first, which the modulo
  // below provides. Five points give 5 segments when closed and 4 when open.
  const int32_t segs = n < 2 ? 0 : (s.bytes104[0] != 0 ? n : n - 1);
  for (int32_t i = 0; i < segs; ++i) {
    Coord c[4];
    GetSplineSegCtrlArr(pts, dirs, i, (i + 1) % n, c);
    Box seg;
    CalcBezierBox(&seg, c[0], c[1], c[2], c[3], 0.0, 1.0);
    UnionBox(&seg, &box);
  }
  // A single point has no segment to measure, so the box shrinks to that point.
  if (n == 1) SetBoxToCoord(&pts[0], &box);
  KillHandle(&ptsH);
  KillHandle(&dirsH);
  // Without points the box is still inside out and must not be stored; the record keeps its old
  // one.
  if (n < 1) return;
  s.box = box;
  PutSplineRec(ind, &s);
}

// The previous erase mode is put back afterwards, so a call made while erasing does not change the
// mode for its caller.
void DrawElemAs(ElemTypeCode type, int32_t ind, bool erase) {
  const uint8_t was = EraseMode();
  EraseMode() = erase ? 1 : 0;
  DrwElem(type, ind);
  EraseMode() = was;
}

// Enters the pair in the split log and maps the old index to minus the record number; the sign
// tells a split apart from a plain replacement by one element. Without a log there is nothing to
// record and the call succeeds. On false nothing has been mapped, so the caller can still free the
// copies and back out.
bool LogTwoPieces(ElemTypeCode type, int16_t code, int32_t elem, uint8_t keepFirst, int32_t a, int32_t b) {
  if (SplitLogHdl() == nullptr) return true;
  const int32_t k = AddSplitLogRec(code, keepFirst, a, b);
  if (k == 0) return false;
  MapElemIndex(type, elem, -k);
  return true;
}

void ShiftGableChain(int32_t firstGable, double along) {
  ForEachChainGable(firstGable, [along](int32_t g, const Gable& copy) {
    Gable* rec = reinterpret_cast<Gable*>(GetElemRec(kGableType, g));
    // Moving the origin by along on the wall's own axis changes the plane's constant by plane[0]
    // times that distance. With plane[0] = 0.5 and along = 4, plane[3] goes down by 2.
    rec->plane[3] = copy.plane[3] - copy.plane[0] * along;
    // The gable is edited in place in its table, so its checksum has to be renewed here.
    UpdElemCheckSum(rec, false);
  });
}

// Gives a piece its share of the old arc: same centre, same turning sense, and the sweep between
// its own nodes. The nodes must already be at their new positions, and the caller must store the
// record.
void SetWallPieceArc(Wall* w, Coord centre, double oldAngle) {
  const Coord b = LiveNodePos(w->begNode), e = LiveNodePos(w->endNode);
  w->arcAngle = CalcArcSweep(&centre, &b, &e, oldAngle < 0.0);
  Coord u;
  UnitVect(&u, e.x - b.x, e.y - b.y);
  w->dirX = u.x;
  w->dirY = u.y;
}

void UpdArcBox(Arc* r) {
  // The box function expects the ends in one turning direction, so a clockwise arc passes them
  // swapped.
  if (r->clockwise != 0) CalcArcBox(&r->box, &r->end, &r->beg, &r->centre);
  else CalcArcBox(&r->box, &r->beg, &r->end, &r->centre);
}

int32_t FindSlabPieceAt(Coord pt, int32_t slot) {
  // Slots count from 0 while split log records count from 1, hence the slot + 1 below. A return of
  // 0 means no piece.
  if (SplitLogHdl() == nullptr || SplitLogCount() == 0 || slot < 0 || slot >= SplitLogCount()) return 0;
  SplitLogRec rec;
  if (!ReadSplitLogRec(slot + 1, &rec)) return 0;
  if (rec.changeCode != kCeilChange) {
    Beep(1);
    return 0;
  }
  const std::vector<int32_t> pieces = SplitLogPieces(slot + 1, nullptr);
  for (int32_t piece : pieces) {
    // A point on the contour counts as inside, since only kPtOutside is rejected. Where two pieces
    // share that edge, the first in the list wins.
    Ceil c;
    if (ReadRec(kCeilType, piece, &c) && PtInPolyRef(&c.poly, pt, nullptr) != kPtOutside) return piece;
  }
  // None holds it: the piece whose first contour's mean vertex is nearest.
  int32_t best = 0;
  double bestDist = 1e25;
  for (int32_t piece : pieces) {
    Ceil c;
    std::vector<Coord> coords;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    if (!ReadRec(kCeilType, piece, &c) || !ReadPolyMemo(c.poly.poly, &coords, &ends, &arcs)) continue;
    // Coordinates are used from index 1, and ends[1] is the index of the first contour's closing
    // point. With ends[1] = 5 the distinct vertices are 1 to 4. Contours too short, or ending
    // beyond the array, are passed over.
    if (ends.size() < 2 || ends[1] < 2 || static_cast<size_t>(ends[1]) >= coords.size()) continue;
    Coord mean{0, 0};
    const int32_t n = ends[1] - 1;  // the distinct vertices: the closing point repeats the first
    for (int32_t i = 1; i <= n; ++i) {
      mean.x += coords[i].x / n;
      mean.y += coords[i].y / n;
    }
    const double d = DistCoord(&mean, &pt);
    if (d < bestDist) {
      bestDist = d;
      best = piece;
    }
  }
  // Still 0 if no piece had a readable contour.
  return best;
}

// Moves a label by the distance between its stored position and the present middle of its owner.
// It must run after the owner's new geometry is in the table, since the owner is read from there.
void FollowLabel(int32_t label) {
  Label l;
  if (label <= 0 || !ReadRec(kLabelType, label, &l)) return;
  Coord ref;
  switch (l.ownerKind) {
    case kWallType: {
      Wall w;
      if (!ReadRec(kWallType, l.owner, &w)) return;
      GetWallMidCoord(&w, &ref);
      break;
    }
    case kWall2Type: {
      Wall2 w;
      if (!ReadRec(kWall2Type, l.owner, &w)) return;
      GetWall2MidCoord(&w, &ref);
      break;
    }
    case kCeilType: {
      Ceil c;
      if (!ReadRec(kCeilType, l.owner, &c)) return;
      GetPolyBoxCenter(&c.poly, &ref);
      break;
    }
    case kNewRoofType: {
      NewRoof r;
      if (!ReadRec(kNewRoofType, l.owner, &r)) return;
      GetPolyBoxCenter(&r.poly, &ref);
      break;
    }
    case kHatchType: {
      Hatch h;
      if (!ReadRec(kHatchType, l.owner, &h)) return;
      GetPolyBoxCenter(&h.poly, &ref);
      break;
    }
    // Labels with other kinds of owner stay where they are.
    default: return;
  }
  OffsetLabelParts(label, Coord{ref.x - l.pos.x, ref.y - l.pos.y}, true, true);
}

// The point is used as given and not projected onto the line, so the caller must supply one that
// lies on it. False means the old line is still there and both copies are gone.
bool SplitLineAt(int32_t line, Coord pt, uint8_t keepFirst) {
  int32_t a = 0, b = 0;
  if (!IsInElemTable(kLineType, line) || !TwoCopies(line, DupLine, FreeLine, &a, &b)) return false;
  // Logging comes before the old line is touched, so a failure here needs no more than freeing the
  // copies.
  if (!LogTwoPieces(kLineType, kLineChange, line, keepFirst, a, b)) {
    FreeLine(a);
    FreeLine(b);
    return false;
  }
  Erase(kLineType, line);
  Line r;
  std::memcpy(&r, GetElemRec(kLineType, a), sizeof r);
  r.end = pt;
  PutLineRec(a, &r);
  std::memcpy(&r, GetElemRec(kLineType, b), sizeof r);
  r.beg = pt;
  PutLineRec(b, &r);
  SetElemSelFlag(kLineType, line, true);
  RmveLine(line);
  LogElemChange(kLineChange, a);
  LogElemChange(kLineChange, b);
  Draw(kLineType, a);
  Draw(kLineType, b);
  return true;
}

bool SplitArcAt(int32_t arc, Coord pt, uint8_t keepFirst) {
  int32_t a = 0, b = 0;
  if (!IsInElemTable(kArcType, arc) || !TwoCopies(arc, DupArc, FreeArc, &a, &b)) return false;
  if (!LogTwoPieces(kArcType, kArcChange, arc, keepFirst, a, b)) {
    FreeArc(a);
    FreeArc(b);
    return false;
  }
  Erase(kArcType, arc);
  Arc r;
  std::memcpy(&r, GetElemRec(kArcType, a), sizeof r);
  r.end = pt;
  // An arc stores its end both as a point and as an angle, so the two change together, and the box
  // is derived after them. The centre stays the same, so pt must lie on the arc.
  r.endAng = CalcAng(&r.centre, &pt);
  UpdArcBox(&r);
  PutArcRec(a, &r);
  std::memcpy(&r, GetElemRec(kArcType, b), sizeof r);
  r.beg = pt;
  r.begAng = CalcAng(&r.centre, &pt);
  UpdArcBox(&r);
  PutArcRec(b, &r);
  SetElemSelFlag(kArcType, arc, true);
  RmveArc(arc);
  LogElemChange(kArcChange, a);
  LogElemChange(kArcChange, b);
  Draw(kArcType, a);
  Draw(kArcType, b);
  return true;
}

bool SplitWallAt(int32_t wall, Coord pt, uint8_t keepFirst) {
  Wall old;
  if (!ReadRec(kWallType, wall, &old)) return false;
  // A wall's ends live in its nodes, so they are read before the wall is unlinked; the lengths and
  // chord angles below depend on these old positions.
  const Coord beg = LiveNodePos(old.begNode), end = LiveNodePos(old.endNode);
  const bool curved = !(std::fabs(old.arcAngle) < CoordEps);
  Coord centre{0, 0};
  if (curved) CalcArcCenter(&beg, &end, old.arcAngle, &centre);
  int32_t a = 0, b = 0;
  if (!TwoCopies(wall, DupWall, FreeWallCopy, &a, &b)) return false;
  if (!LogTwoPieces(kWallType, kWallChange, wall, keepFirst, a, b)) {
    FreeWall(a, true);
    FreeWall(b, true);
    return false;
  }
  Erase(kWallType, wall);
  // The old wall gives up its connections before the pieces are joined to the neighbours in the
  // last loop.
  UnlinkWall(wall);
  Wall wa, wb;
  std::memcpy(&wa, GetElemRec(kWallType, a), sizeof wa);
  std::memcpy(&wb, GetElemRec(kWallType, b), sizeof wb);
  // The cut ends are moved first, because the arc of each piece is computed from its node
  // positions.
  SetNodePos(wa.endNode, pt);
  SetNodePos(wb.begNode, pt);
  double l1 = DistCoord(&beg, &pt);
  if (curved) {
    SetWallPieceArc(&wa, centre, old.arcAngle);
    SetWallPieceArc(&wb, centre, old.arcAngle);
    // Opening positions run along the arc, so the length is radius times sweep: radius 5 and sweep
    // 0.8 give 4, more than the chord. Straight walls keep the plain distance.
    l1 = DistCoord(&beg, &centre) * std::fabs(wa.arcAngle);
    PutWallRec(a, &wa);
    PutWallRec(b, &wb);
  }
  SplitOpenings(old.firstWind, wa.firstWind, wb.firstWind, l1, kWindKind);
  SplitOpenings(old.firstDoor, wa.firstDoor, wb.firstDoor, l1, kDoorKind);
  // The chains' first links may have changed with freed openings.
  std::memcpy(&wa, GetElemRec(kWallType, a), sizeof wa);
  std::memcpy(&wb, GetElemRec(kWallType, b), sizeof wb);
  if (!curved) {
    // The first piece begins where the old wall did, so only the second piece's gables need a new
    // origin.
    ShiftGableChain(wb.firstGable, l1);
  } else {
    // On a curved wall each piece has its own chord direction, so its gables turn by the
    // difference from the old chord. With ends (0,0) and (10,0) and a cut at (5,5), phi is 0, phi1
    // about 0.785 and phi2 about -0.785. The second piece also passes the offset of its beginning,
    // here (5,5).
    const double phi = SafeArcTan2(end.y - beg.y, end.x - beg.x);
    const double phi1 = SafeArcTan2(pt.y - beg.y, pt.x - beg.x);
    const double phi2 = SafeArcTan2(end.y - pt.y, end.x - pt.x);
    if (std::fabs(phi - phi1) > kSplitAtPointEps) RotateGables(wa.firstGable, phi1, phi1 - phi, 0.0, 0.0);
    if (std::fabs(phi - phi2) > kSplitAtPointEps) RotateGables(wb.firstGable, phi2, phi2 - phi, pt.x - beg.x, pt.y - beg.y);
  }
  SetElemSelFlag(kWallType, wall, true);
  SelWallOpenings(wall);
  RmveWall(wall);
  for (int32_t piece : {a, b}) {
    LogElemChange(kWallChange, piece);
    // Joining comes before the extent and the drawing, so both use the joined wall, and the record
    // is read afresh after it.
    JoinWallNodes(piece, 1, false);
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, piece), sizeof w);
    FollowLabel(w.label);
    UpdWallExtentInd(piece);
    Draw(kWallType, piece);
  }
  return true;
}

// Cuts the curve at parameter t, whose whole part names the segment and whose fraction the place
// in it, and writes the halves into two existing memos. If the second write fails the first has
// already been done, so on false the caller must discard both.
bool SplitBezierMemo(int32_t bezier, int32_t first, int32_t second, double t) {
  tb::Handle ptsH = nullptr, dirsH = nullptr;
  if (!GetBezierMemo(bezier, &ptsH, &dirsH)) return false;
  const int32_t n = tb::GetHandleSize(ptsH) / static_cast<int32_t>(sizeof(Coord));
  const int32_t nDirs = tb::GetHandleSize(dirsH) / static_cast<int32_t>(sizeof(SplineDir));
  // Each point needs its own direction entry and a segment needs two points; the copies below rely
  // on equal counts.
  bool ok = n >= 2 && nDirs == n && std::isfinite(t);
  if (ok) {
    std::vector<Coord> pts(static_cast<size_t>(n));
    std::vector<SplineDir> dirs(static_cast<size_t>(n));
    std::memcpy(pts.data(), *ptsH, pts.size() * sizeof(Coord));
    std::memcpy(dirs.data(), *dirsH, dirs.size() * sizeof(SplineDir));
    // The segment from the integer part of t, bounded to the segments there are.
    const double tc = std::fmin(std::fmax(t, 0.0), static_cast<double>(n - 1));
    int32_t k = static_cast<int32_t>(std::floor(tc));
    // The last point belongs to the last segment: with 4 points, t = 3 gives k = 2 and f = 1. This
    // also makes sure that point k + 1 exists.
    if (k > n - 2) k = n - 2;
    const double f = tc - k;
    std::vector<Coord> p1(pts.begin(), pts.begin() + k + 1), p2;
    std::vector<SplineDir> d1(dirs.begin(), dirs.begin() + k + 1), d2;
    // A cut inside a segment adds a new point to both halves. With 4 points and t = 1.25, the
    // first half gets points 0, 1 and the cut, the second the cut, 2 and 3. A fraction up to 0.001
    // counts as a cut at point k itself, which both halves then share.
    if (f > 0.001) {
      Coord p, tan;
      EvalSplineCoord(reinterpret_cast<Coord**>(ptsH), reinterpret_cast<SplineDir**>(dirsH), &p, k + f);
      EvalSplineTangent(reinterpret_cast<Coord**>(ptsH), reinterpret_cast<SplineDir**>(dirsH), &tan, k + f,
                        false, false);
      const double len = std::hypot(tan.x, tan.y);
      const double ang = SafeArcTan2(tan.y, tan.x);
      // Cutting a cubic Bezier segment scales its outer handles by the share of the segment each
      // half keeps: f here and 1 - f for the next point below.
      d1.back().lenNext *= f;
      p1.push_back(p);
      // A cubic's handle is a third of its derivative, scaled to the part kept. With a tangent
      // length of 12 and f = 0.25 the handles at the cut are 1 and 3 long. Both halves take the
      // same angle, so the curve keeps its direction across the cut.
      d1.push_back(SplineDir{len * f / 3.0, 0.0, ang});
      p2.push_back(p);
      d2.push_back(SplineDir{0.0, len * (1.0 - f) / 3.0, ang});
      p2.insert(p2.end(), pts.begin() + k + 1, pts.end());
      d2.insert(d2.end(), dirs.begin() + k + 1, dirs.end());
      // After the insert, entry 1 is the old point k + 1, whose incoming handle now spans only the
      // rest of the segment.
      d2[1].lenPrev *= 1.0 - f;
    } else {
      p2.assign(pts.begin() + k, pts.end());
      d2.assign(dirs.begin() + k, dirs.end());
    }
    auto bytes = [](size_t count, size_t size) { return static_cast<int32_t>(count * size); };
    ok = PutBezierMemoPtrs(first, p1.data(), d1.data(), bytes(p1.size(), sizeof(Coord)),
                           bytes(d1.size(), sizeof(SplineDir))) &&
         PutBezierMemoPtrs(second, p2.data(), d2.data(), bytes(p2.size(), sizeof(Coord)),
                           bytes(d2.size(), sizeof(SplineDir)));
  }
  KillHandle(&ptsH);
  KillHandle(&dirsH);
  return ok;
}

bool SplitSplineAt(int32_t spline, uint8_t keepFirst, double t) {
  Spline old;
  // Closed splines are refused, as are splines without a Bezier memo.
  if (!ReadRec(kSplineType, spline, &old) || old.bytes104[0] != 0 || old.bezier < 1) return false;
  int32_t a = 0, b = 0;
  if (!TwoCopies(spline, DupSpline, FreeSpline, &a, &b)) return false;
  Spline sa, sb;
  std::memcpy(&sa, GetElemRec(kSplineType, a), sizeof sa);
  std::memcpy(&sb, GetElemRec(kSplineType, b), sizeof sb);
  // The log entry is last in the chain, so nothing is mapped to the pieces unless both memos were
  // written.
  if (sa.bezier < 1 || sb.bezier < 1 || !SplitBezierMemo(old.bezier, sa.bezier, sb.bezier, t) ||
      !LogTwoPieces(kSplineType, kSplineChange, spline, keepFirst, a, b)) {
    FreeSpline(a);
    FreeSpline(b);
    return false;
  }
  Erase(kSplineType, spline);
  for (int32_t piece : {a, b}) {
    Spline s;
    std::memcpy(&s, GetElemRec(kSplineType, piece), sizeof s);
    s.bytes104[1] = 0;
    // The record is stored before the box update, which reads it back from the table and would
    // otherwise lose this change.
    PutSplineRec(piece, &s);
    UpdSplineBox(piece);
  }
  SetElemSelFlag(kSplineType, spline, true);
  RmveSpline(spline);
  LogElemChange(kSplineChange, a);
  LogElemChange(kSplineChange, b);
  Draw(kSplineType, a);
  Draw(kSplineType, b);
  return true;
}

// Length along the wall's axis from its beginning to pt, which must lie on the axis. For a curved
// wall it is radius times sweep, so radius 5 and sweep 0.6 give 3.
double Wall2LengthTo(const Wall2& w, Coord pt) {
  if (std::fabs(w.arcAngle) < CoordEps) return DistCoord(&w.begC, &pt);
  // Coincident points are answered here, so no sweep is asked for between two equal directions.
  if (EqualCoord(&pt, &w.begC)) return 0.0;
  Coord centre;
  CalcArcCenter(&w.begC, &w.endC, w.arcAngle, &centre);
  return DistCoord(&w.begC, &centre) * std::fabs(CalcArcSweep(&centre, &w.begC, &pt, w.arcAngle < 0.0));
}

// Fills a piece from the old wall's values, passed separately because the piece's own are
// overwritten on the way. False means the outline could not be stored; the ends, widths and extent
// are set even then.
bool SetWall2PieceEnds(Wall2* piece, const Wall2& old, Coord beg, Coord end) {
  const double whole = Wall2LengthTo(old, old.endC);
  auto widthsAt = [&](Coord pt, double* thick, double* offset) {
    // Thickness and offset run linearly along the length. With a thickness of 0.3 to 0.5 over
    // length 10, a cut at 4 gives k = 0.4 and 0.38, the same for both pieces, so their faces meet.
    // A wall of almost no length uses its beginning values.
    const double k = whole > kSplitAtPointEps ? Wall2LengthTo(old, pt) / whole : 0.0;
    *thick = old.begThick + (old.endThick - old.begThick) * k;
    *offset = old.begOffset + (old.endOffset - old.begOffset) * k;
  };
  widthsAt(beg, &piece->begThick, &piece->begOffset);
  widthsAt(end, &piece->endThick, &piece->endOffset);
  piece->begC = beg;
  piece->endC = end;
  if (!(std::fabs(old.arcAngle) < CoordEps)) {
    Coord centre;
    CalcArcCenter(&old.begC, &old.endC, old.arcAngle, &centre);
    piece->arcAngle = CalcArcSweep(&centre, &beg, &end, old.arcAngle < 0.0);
  }
  // The band outline is made anew from the piece's own ends and widths.
  const bool stored = StoreWall2BandOutline(piece);
  UpdWall2Extent(piece);
  return stored;
}

void TurnWall2PieceGables(const Wall2& old, const Wall2& piece) {
  const double phi = SafeArcTan2(old.endC.y - old.begC.y, old.endC.x - old.begC.x);
  const double phiPiece = SafeArcTan2(piece.endC.y - piece.begC.y, piece.endC.x - piece.begC.x);
  if (std::fabs(phi - phiPiece) > kSplitAtPointEps) {
    // The shift is the piece's beginning relative to the old one, so it is zero for the first
    // piece.
    RotateGables(piece.firstGable, phiPiece, phiPiece - phi, piece.begC.x - old.begC.x, piece.begC.y - old.begC.y);
  }
}

bool SplitWall2At(int32_t wall2, Coord pt, uint8_t keepFirst) {
  Wall2 old;
  // Walls with an outlineKind of 2 or more are refused before anything is copied.
  if (!ReadRec(kWall2Type, wall2, &old) || old.outlineKind >= 2) return false;
  const bool curved = !(std::fabs(old.arcAngle) < CoordEps);
  int32_t a = 0, b = 0;
  if (!TwoCopies(wall2, DupWall2, FreeWall2Copy, &a, &b)) return false;
  if (!LogTwoPieces(kWall2Type, kWall2Change, wall2, keepFirst, a, b)) {
    FreeWall2Copy(a);
    FreeWall2Copy(b);
    return false;
  }
  Erase(kWall2Type, wall2);
  Wall2 wa, wb;
  std::memcpy(&wa, GetElemRec(kWall2Type, a), sizeof wa);
  std::memcpy(&wb, GetElemRec(kWall2Type, b), sizeof wb);
  if (!SetWall2PieceEnds(&wa, old, old.begC, pt) || !SetWall2PieceEnds(&wb, old, pt, old.endC)) SetMemFullFlag();
  // Both records are stored before the openings are shared out. Storing these copies afterwards
  // would bring back chain heads that may since have been freed.
  PutWall2Rec(a, &wa);
  PutWall2Rec(b, &wb);
  const double l1 = Wall2LengthTo(old, pt);
  SplitOpenings(old.firstWind, wa.firstWind, wb.firstWind, l1, kWindKind);
  SplitOpenings(old.firstDoor, wa.firstDoor, wb.firstDoor, l1, kDoorKind);
  // The chains' first links may have changed with freed openings.
  std::memcpy(&wa, GetElemRec(kWall2Type, a), sizeof wa);
  std::memcpy(&wb, GetElemRec(kWall2Type, b), sizeof wb);
  if (!curved) {
    ShiftGableChain(wb.firstGable, l1);
  } else {
    TurnWall2PieceGables(old, wa);
    TurnWall2PieceGables(old, wb);
  }
  UnlinkWall2(wall2);
  SetElemSelFlag(kWall2Type, wall2, true);
  SelWall2Openings(wall2);
  RmveWall2(wall2);
  for (int32_t piece : {a, b}) {
    LogElemChange(kWall2Change, piece);
    UpdWall2ExtentInd(piece);
    UpdWall2Links(piece, 1, 0);
    // Read again because the link update works on the table's record, not on a local copy.
    Wall2 w;
    std::memcpy(&w, GetElemRec(kWall2Type, piece), sizeof w);
    FollowLabel(w.label);
    Draw(kWall2Type, piece);
  }
  return true;
}

// Grouped walls are refused with a beep and a note, and a point on either end is ignored because
// it would leave a piece without length.
void SplitWallUndoable(int32_t wall, Coord pt) {
  Wall w;
  if (!ReadRec(kWallType, wall, &w)) return;
  if (GetRecTopGroup(&w.head) != 0) {
    Beep(1);
    ShowNoEditNote();
    return;
  }
  const Coord beg = LiveNodePos(w.begNode), end = LiveNodePos(w.endNode);
  if (EqualCoord(&pt, &beg) || EqualCoord(&pt, &end)) return;
  // The log must exist before the split, since LogTwoPieces records nothing without one. The undo
  // step is closed and the log dropped whether or not the wall was split.
  if (!NewSplitLog()) return;
  BegUndoStep(kSplitWallStep);
  SplitWallAt(wall, pt, 1);
  EndUndoStep(kSplitWallStep);
  KillSplitLog();
  PlaySnd(0);
}

void SplitWall2Undoable(int32_t wall2, Coord pt) {
  Wall2 w;
  if (!ReadRec(kWall2Type, wall2, &w)) return;
  if (GetRecTopGroup(&w.head) != 0) {
    Beep(1);
    ShowNoEditNote();
    return;
  }
  // A Wall2 holds its ends in its own record, so no node lookup is needed for this test.
  if (EqualCoord(&pt, &w.begC) || EqualCoord(&pt, &w.endC)) return;
  if (!NewSplitLog()) return;
  BegUndoStep(kSplitWallStep);
  SplitWall2At(wall2, pt, 1);
  EndUndoStep(kSplitWallStep);
  KillSplitLog();
}

void DoSplitWallCmd() {
  SetInputIndicators(0, 1);
  PushPrompt(kSplitAtPointPromptList, 10, 1);
  Coord pt{};
  SnapInfo snap{};
  const bool done = GetInputPoint(&pt, &snap) != 0;
  // The prompt and indicators are reset before the cancel test, so both ways out leave them as
  // they were set up to be left.
  PopPrompt();
  SetInputIndicators(0, 0);
  if (!done) return;
  // The point must lie on a wall's or a Wall2's body: the cursor's hit names it.
  const SelItem hit = CursorHit();
  // A zero result from the edit right check lets the split go ahead. A wall that may not be edited
  // falls through to the beep at the end, as does a click that hit neither kind.
  if (hit.kind == 2 && CheckElemEditRight(kWallType, hit.index, 2, true) == 0) {
    SplitWallUndoable(hit.index, pt);
    return;
  }
  if (hit.kind == 21 && CheckElemEditRight(kWall2Type, hit.index, 2, true) == 0) {
    SplitWall2Undoable(hit.index, pt);
    return;
  }
  Beep(1);
}

/*
 * Cuts away the part of a clicked line, arc, circle, wall or Wall2 between the nearest crossings
 * with other elements on both sides of the click. DoTrimCmd finds the element and searches cells
 * of the snap grid; the Collect functions compute the crossings and the Keep functions hold the
 * nearest one on each side in a TrimNeighbours. One Trim function per type then works inside a
 * single undo step. It makes duplicates for the parts that remain, gives them their new ends and
 * removes the old element. The crossings must be collected before that, because the search relies
 * on the old element's entries in the grid.
 */
#include "edit/trim_command.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "base/sounds.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/split_log.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/elem_ind_checks.h"
#include "edit/cut_refs.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/spline_intersections.h"
#include "geom/splines.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/memory.h"
#include "shell/edit_right_notes.h"
#include "shell/point_input.h"
#include "tools/edge_snap.h"
#include "tools/tool_dispatch.h"
#include "edit/wall_ends.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kTrimStep = 1049;
// Serves both as a length in model units and as an angle in radians: an arcAngle smaller than this
// counts as straight.
constexpr double kEps = 0.0001;
constexpr int16_t kMaxRing = 36;  // 37 rings at most

// Gives a local copy of the record; changes to it take effect only when a Put call stores them.
template <class T>
T ReadRec(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}
double Dist(Coord a, Coord b) { return DistCoord(&a, &b); }

// The cell's pixel rectangle widened by one pixel, in model coordinates.
Box CellBox(int16_t row, int16_t col) {
  const SnapGridMapRec* m = GetSnapGridMap();
  Box box{0, 0, 0, 0};
  // Without a snap grid the box stays at zero size.
  if (m == nullptr) return box;
  // With rect.left 0, 16 pixels per column and column 2, the range is 31 to 49 instead of 32 to
  // 48. Neighbouring boxes overlap, so a crossing on their common border is not lost to rounding;
  // meeting it twice does no harm, as the Keep functions hold the nearest point only.
  const double left = m->rect.left + col * m->pixPerCol - 1, right = m->rect.left + (col + 1) * m->pixPerCol + 1;
  const double top = m->rect.top + row * m->pixPerRow - 1, bottom = m->rect.top + (row + 1) * m->pixPerRow + 1;
  const ScreenMappingRec& s = ScreenMapping();
  const double x1 = left * s.scaleH + s.originX, x2 = right * s.scaleH + s.originX;
  // Screen rows grow downwards and model y upwards, hence the subtraction; the minima and maxima
  // below put the corners in order.
  const double y1 = s.originY - top * s.scaleV, y2 = s.originY - bottom * s.scaleV;
  SetBox(&box, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  return box;
}

// The circle intersections know nothing of an arc's ends, so callers use this to drop points on
// the missing part of the circle.
bool OnArcOf(const Circle& c, const LineSeg& seg, Coord pt) {
  ElemEdge e;
  MakeSnapArcEdge(&c, &seg, &e);
  return IsCoordOnArc(&e, &pt);
}

// The points where segment other.sub + 1 of the spline other.index meets the line (circle null) or the
// circle; none when its data cannot be read or the result list cannot be had.
std::vector<Coord> SplineSegHits(const SnapRef& other, const LineSeg* line, const Circle* circle) {
  std::vector<Coord> out;
  if (!IsLiveElem(kSplineType, other.index)) return out;
  const Spline sp = ReadRec<Spline>(kSplineType, other.index);
  tb::Handle pts = nullptr, dirs = nullptr;
  // The two handles are tested and freed one by one, since a failed read may have left just one of
  // them.
  if (sp.bezier < 1 || !GetBezierMemo(sp.bezier, &pts, &dirs) || pts == nullptr || dirs == nullptr) {
    if (pts != nullptr) KillHandle(&pts);
    if (dirs != nullptr) KillHandle(&dirs);
    return out;
  }
  Coord** p = reinterpret_cast<Coord**>(pts);
  SplineDir** d = reinterpret_cast<SplineDir**>(dirs);
  // Starts with size zero; the intersection call stores the curve parameters of its hits in it.
  double** params = reinterpret_cast<double**>(tb::NewHandle(0));
  if (params != nullptr) {
    // Snap references number the segments from 0, the intersection routines from 1.
    const int32_t seg = other.sub + 1;
    const int32_t n = circle != nullptr ? SplineSegCircleInters(p, d, seg, circle, params)
                                        : SplineSegLineInters(p, d, seg, line, params);
    // The reported count is not trusted beyond the handle's size: with n = 3 and a handle of 16
    // bytes, two points are returned.
    const int32_t have = static_cast<int32_t>(tb::GetHandleSize(reinterpret_cast<tb::Handle>(params)) / sizeof(double));
    for (int32_t i = 0; i < n && i < have; ++i) {
      Coord at;
      EvalSplineCoord(p, d, &at, (*params)[i]);
      out.push_back(at);
    }
    tb::DisposeHandle(reinterpret_cast<tb::Handle>(params));
  }
  KillHandle(&pts);
  KillHandle(&dirs);
  return out;
}

// The cells of a pixel box, column by column, each from the top row down.
void CollectBoxCells(const Box& model, Coord p, const SnapRef& own, TrimNeighbours* nb) {
  // The upper left model corner has the largest y, so it gives the lowest row and column and both
  // loops run upwards.
  const tb::Point a = CoordToPt(Coord{model.xMin, model.yMax});
  const tb::Point b = CoordToPt(Coord{model.xMax, model.yMin});
  const int16_t c0 = SnapGridCol(a.h), c1 = SnapGridCol(b.h);
  const int16_t r0 = SnapGridRow(a.v), r1 = SnapGridRow(b.v);
  // Inner cells are visited too: columns 2 to 4 and rows 1 to 3 make nine cells.
  for (int16_t c = c0; c <= c1; ++c) {
    for (int16_t r = r0; r <= r1; ++r) CollectCellInters(r, c, p, own, nb);
  }
}

// Piece copies with renewed ids; false (the first freed again) when either cannot be made.
template <class Free>
bool Copies(int32_t elem, void (*dup)(int32_t, int32_t*, bool), Free freeCopy, bool two, int32_t* a, int32_t* b) {
  *a = *b = 0;
  dup(elem, a, true);
  if (MemFullFlag() != 0 || *a == 0) return false;
  // With a single piece b stays 0, and the callers skip a piece with index 0.
  if (!two) return true;
  dup(elem, b, true);
  if (MemFullFlag() != 0 || *b == 0) {
    freeCopy(*a);
    *a = 0;
    return false;
  }
  return true;
}

// Walks the old wall's chain with the pieces' copies: an opening stays only in the piece that holds
// it whole. u is N's shift, r O's shift in the only-second case, l O's length.
void TrimOpenings(int32_t oldFirst, int32_t firstO, int32_t firstN, bool onlySecond, double l, double u, double r,
                  int16_t kind) {
  // The chains of the old wall and of its copies are walked in step, because the copies' openings
  // stand in the same order as the originals. Take a wall of length 10 cut at 4 and 6, and an
  // opening at 8 of width 2. O has l = 4 and drops it, since 8 + 1 lies beyond 4; N has u = 6 and
  // keeps it at position 2, with its near edge at 1.
  const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
  // The number of records of this type limits the walk, so a chain that closes on itself still
  // ends.
  const int32_t steps = GetElemCount(type, nullptr, false);
  int32_t o = oldFirst, co = firstO, cn = firstN;
  for (int32_t n = 0; n < steps && IsInElemTable(type, o) && IsInElemTable(type, co); ++n) {
    // The next links are read before anything is freed, as a freed record can no longer be relied
    // on for its link.
    const int32_t nextO = ReadRec<Wind>(type, o).nextLink;
    const int32_t nextCo = ReadRec<Wind>(type, co).nextLink;
    const int32_t nextCn = IsInElemTable(type, cn) ? ReadRec<Wind>(type, cn).nextLink : 0;
    bool nKept = false;
    if (IsInElemTable(type, cn)) {
      Wind w = ReadRec<Wind>(type, cn);
      // Positions count from the piece's own begin, which for N lies u further along than the old
      // one.
      w.pos -= u;
      PutWindDoorRec(cn, &w, kind);
      nKept = !(w.pos - w.width / 2.0 < kEps);
      if (!nKept) FreeOpening(cn, true, kind);
    }
    Wind w = ReadRec<Wind>(type, co);
    if (onlySecond) {
      // The only piece starts at the second crossing, so its openings shift back by r and those
      // that reach over its new begin go.
      w.pos -= r;
      PutWindDoorRec(co, &w, kind);
      if (w.pos - w.width / 2.0 < kEps) {
        FreeOpening(co, true, kind);
        MapElemIndex(type, o, 0);
      }
    } else if (w.pos + w.width / 2.0 > l - kEps) {
      // An opening from 3 to 5 in a wall cut at 4 and 6 fits neither piece: both copies are freed
      // and the old index is mapped to 0. If N kept its copy, the old index leads there instead.
      FreeOpening(co, true, kind);
      MapElemIndex(type, o, nKept ? cn : 0);
    }
    o = nextO;
    co = nextCo;
    cn = nextCn;
  }
}

}  // namespace

double AngleOnCircle(Coord pt, Coord centre, double radius) {
  // Rounding can push the quotient slightly past 1 or -1, where acos has no value, so it is
  // clamped. acos covers just the upper half: for (0,-1) on the unit circle it gives a quarter
  // turn, which the next line turns into three quarters. The radius must not be zero.
  const double a = std::acos(std::clamp((pt.x - centre.x) / radius, -1.0, 1.0));
  return pt.y < centre.y ? kTwoPi - a : a;
}

// Orders points on the segment by their distance from its begin b. With the click at 5 and
// crossings at 2, 9, 4 and 7, first ends up at 4 and second at 7. A crossing exactly at the click
// counts as second.
void KeepStraightInters(Coord p, Coord b, Coord x, TrimNeighbours* nb) {
  const double dx = Dist(x, b);
  if (Dist(p, b) > dx) {
    if (nb->hasFirst == 0 || dx > Dist(nb->first, b)) {
      nb->first = x;
      nb->hasFirst = 1;
    }
  } else if (nb->hasSecond == 0 || dx < Dist(nb->second, b)) {
    nb->second = x;
    nb->hasSecond = 1;
  }
}

// Each point is expressed as its angle u counter-clockwise from the click. First keeps the
// smallest u and second the largest, so they are the neighbours of the click in the two
// directions. An arc also has a gap between its ends, which a search must not cross.
void KeepCircularInters(bool arcLike, TrimNeighbours* nb, Coord p, Coord centre, double radius, Coord segBeg,
                        Coord segEnd, Coord x) {
  const double ap = AngleOnCircle(p, centre, radius);
  auto u = [&](Coord q) { return AngDiff(AngleOnCircle(q, centre, radius), ap); };
  const double ux = u(x), uB = u(segBeg), uE = u(segEnd);
  const bool isCircle = !arcLike;
  if (nb->hasFirst == 0 && nb->hasSecond == 0) {
    // For an arc from 0 to 180 degrees clicked at 90, the end has u = 90 and the begin u = 270. A
    // crossing at 30 degrees has u = 300 and lies on the begin side, so it becomes second; one at
    // 120 has u = 30 and becomes first.
    if (arcLike && ux > uB) {
      nb->second = x;
      nb->hasSecond = 1;
    } else {
      nb->first = x;
      nb->hasFirst = 1;
    }
  } else if (nb->hasSecond == 0) {
    if (u(nb->first) > ux) {
      // On a full circle the former first is now the farther of two crossings and so serves as
      // second: clicked at 0, crossings at 100 and then 40 give first 40 and second 100. On an arc
      // both lie on the end side and the farther one is dropped.
      if (isCircle) {
        nb->second = nb->first;
        nb->hasSecond = 1;
      }
      nb->first = x;
    } else if (!(arcLike && ux <= uB)) {
      nb->second = x;
      nb->hasSecond = 1;
    }
  } else if (nb->hasFirst == 0) {
    if (u(nb->second) >= ux) {
      // The mirrored case: beyond uE the crossing lies on the begin side behind the known second,
      // so an arc ignores it.
      if (!(arcLike && ux >= uE)) {
        nb->first = x;
        nb->hasFirst = 1;
      }
    } else {
      if (isCircle) {
        nb->first = nb->second;
        nb->hasFirst = 1;
      }
      nb->second = x;
    }
  } else if (ux < u(nb->first)) {
    // With both sides known, a crossing whose u lies between the two is farther from the click
    // either way and changes nothing.
    nb->first = x;
  } else if (ux > u(nb->second)) {
    nb->second = x;
  }
}

void CollectCellInters(int16_t row, int16_t col, Coord p, const SnapRef& own, TrimNeighbours* nb) {
  // The cells are stored row by row, kSnapCols to a row.
  const SnapRef* slots = SnapCellSegs(row * kSnapCols + col);
  if (slots == nullptr) return;
  int ownSlot = -1;
  for (int i = 0; i < kSnapCellSlots; ++i) {
    if (slots[i].kind == own.kind && slots[i].index == own.index) {
      ownSlot = i;
      break;
    }
  }
  // The own element has no entry in this cell, so it cannot be crossed here.
  if (ownSlot < 0) return;
  LineSeg ownSeg;
  Circle ownCircle;
  const int16_t ownShape = GetSnapEdge(slots[ownSlot], &ownSeg, &ownCircle);
  if (ownShape != kEdgeStraight && ownShape != kEdgeArc) return;
  const Box cell = CellBox(row, col);
  // These kinds have two ends even when curved, unlike the full circle of kind 30.
  const bool arcLike = own.kind == 2 || own.kind == 21 || own.kind == 28;
  const bool ownIsCircle = own.kind == 30;
  for (int i = 0; i < kSnapCellSlots; ++i) {
    const SnapRef& other = slots[i];
    // Other entries of the own element are passed over as well, so it is not cut by itself.
    if (other.kind == 0 || (other.kind == own.kind && other.index == own.index)) continue;
    LineSeg seg;
    Circle circle;
    const int16_t shape = GetSnapEdge(other, &seg, &circle);
    const bool otherIsCircle = other.kind == 30;
    if (ownShape == kEdgeStraight) {
      if (shape == kEdgeStraight) {
        Coord x;
        // Only crossings inside this cell count. Otherwise a far crossing met from a near cell
        // could end the ring search in DoTrimCmd before a nearer one had been seen.
        if (SegSegInters(&ownSeg, &seg, &x) && CoordInBoxEps(&x, &cell)) KeepStraightInters(p, ownSeg.beg, x, nb);
      } else if (shape == kEdgeArc) {
        LineSeg two;
        // Bit 0 tells that two.beg is a crossing, bit 1 that two.end is.
        const int bits = SegCircleInters(&circle, &ownSeg, &two);
        for (int k = 0; k < 2; ++k) {
          const Coord x = k == 0 ? two.beg : two.end;
          if ((bits & (1 << k)) == 0 || !CoordInBoxEps(&x, &cell)) continue;
          if (!otherIsCircle && !OnArcOf(circle, seg, x)) continue;
          KeepStraightInters(p, ownSeg.beg, x, nb);
        }
      } else if (shape == kEdgeSpline) {
        Box ownBox;
        LineSegBox(&ownSeg, &ownBox);
        for (const Coord& x : SplineSegHits(other, &ownSeg, nullptr)) {
          // The segment's own box drops hits beyond its ends, the cell box those that belong to
          // other cells.
          if (CoordInBoxEps(&x, &ownBox) && CoordInBoxEps(&x, &cell)) KeepStraightInters(p, ownSeg.beg, x, nb);
        }
      }
      continue;
    }
    // The own element is a circle or an arc.
    LineSeg two;
    int bits = 0;
    if (shape == kEdgeStraight) {
      bits = SegCircleInters(&ownCircle, &seg, &two);
    } else if (shape == kEdgeArc) {
      // The circle test answers yes or no for both points together, hence the mask 3 with both
      // bits set.
      bits = CircleCircleInters(&ownCircle, &circle, &two) ? 3 : 0;
    } else if (shape == kEdgeSpline) {
      for (const Coord& x : SplineSegHits(other, nullptr, &ownCircle)) {
        if (!CoordInBoxEps(&x, &cell) || (!ownIsCircle && !OnArcOf(ownCircle, ownSeg, x))) continue;
        KeepCircularInters(arcLike, nb, p, ownCircle.centre, ownCircle.radius, ownSeg.beg, ownSeg.end, x);
      }
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      const Coord x = k == 0 ? two.beg : two.end;
      if ((bits & (1 << k)) == 0 || !CoordInBoxEps(&x, &cell)) continue;
      if (!ownIsCircle && !OnArcOf(ownCircle, ownSeg, x)) continue;
      // Between two arcs a point must lie on both of them, so the other arc's span is tested after
      // the own one.
      if (shape == kEdgeArc && !otherIsCircle && !OnArcOf(circle, seg, x)) continue;
      KeepCircularInters(arcLike, nb, p, ownCircle.centre, ownCircle.radius, ownSeg.beg, ownSeg.end, x);
    }
  }
}

void CollectRingInters(int16_t d, int16_t row, int16_t col, Coord p, const SnapRef& own, TrimNeighbours* nb) {
  for (int r = row - d; r <= row + d; ++r) {
    if (r < 0 || r >= kSnapRows) continue;
    for (int c = col - d; c <= col + d; ++c) {
      if (c < 0 || c >= kSnapCols) continue;
      // Keeps the border of the square and skips its inside, which smaller d have covered: d = 1
      // visits 8 cells, d = 2 visits 16, and d = 0 just the cell itself.
      if (r != row - d && r != row + d && c != col - d && c != col + d) continue;
      CollectCellInters(static_cast<int16_t>(r), static_cast<int16_t>(c), p, own, nb);
    }
  }
}

void TrimLine(int32_t line, TrimNeighbours nb) {
  if (!IsLiveElem(kLineType, line)) return;
  const Line old = ReadRec<Line>(kLineType, line);
  // A crossing at the line's own end leaves no piece on that side. For a line from 0 to 10 with
  // crossings at 0 and 6, only the piece from 6 to 10 remains. nb is a copy, so the caller's flags
  // stay as they are.
  if (nb.hasFirst != 0 && EqualCoord(&nb.first, &old.beg)) nb.hasFirst = 0;
  if (nb.hasSecond != 0 && EqualCoord(&nb.second, &old.end)) nb.hasSecond = 0;
  DrawElemAs(kLineType, line, true);
  // No crossing is left inside the line, so the click takes away the whole of it.
  if (nb.hasFirst == 0 && nb.hasSecond == 0) {
    SetElemSelFlag(kLineType, line, true);
    RmveLine(line);
    return;
  }
  const bool both = nb.hasFirst != 0 && nb.hasSecond != 0;
  int32_t a = 0, b = 0;
  if (!Copies(line, DupLine, FreeLine, both, &a, &b)) {
    SetMemFullFlag();
    return;
  }
  // One old element with two successors needs an entry of its own; if it cannot be made, both
  // copies are freed and the old line stays.
  if (both && !LogTwoPieces(kLineType, kLineChange, line, 1, a, b)) {
    FreeLine(a);
    FreeLine(b);
    return;
  }
  Line r = ReadRec<Line>(kLineType, a);
  // Piece a reaches from the old begin to first whenever there is a first; otherwise it is the end
  // piece that starts at second.
  if (both || nb.hasSecond == 0) r.end = nb.first;
  else r.beg = nb.second;
  PutLineRec(a, &r);
  if (both) {
    r = ReadRec<Line>(kLineType, b);
    r.beg = nb.second;
    PutLineRec(b, &r);
  }
  SetElemSelFlag(kLineType, line, true);
  RmveLine(line);
  for (int32_t piece : {a, b}) {
    if (piece == 0) continue;
    LogElemChange(kLineChange, piece);
    DrawElemAs(kLineType, piece, false);
  }
}

void TrimArc(int32_t arc, TrimNeighbours nb) {
  if (!IsLiveElem(kArcType, arc)) return;
  const bool both = nb.hasFirst != 0 && nb.hasSecond != 0;
  if (nb.hasFirst == 0 && nb.hasSecond == 0) return;
  int32_t a = 0, b = 0;
  if (!Copies(arc, DupArc, FreeArc, both, &a, &b)) {
    SetMemFullFlag();
    return;
  }
  if (both && !LogTwoPieces(kArcType, kArcChange, arc, 1, a, b)) {
    FreeArc(a);
    FreeArc(b);
    return;
  }
  // The neighbours are counter-clockwise and clockwise of the click: a clockwise arc record keeps
  // its counter-clockwise begin in its end point.
  auto setCcw = [](int32_t ind, bool begin, Coord pt) {
    Arc r = ReadRec<Arc>(kArcType, ind);
    const bool cw = r.clockwise != 0;
    // With begin true and a counter-clockwise record the point goes to beg, with a clockwise
    // record to end; for begin false it is the other way round.
    if (begin != cw) {
      r.beg = pt;
      r.begAng = CalcAng(&r.centre, &pt);
    } else {
      r.end = pt;
      r.endAng = CalcAng(&r.centre, &pt);
    }
    UpdArcBox(&r);
    PutArcRec(ind, &r);
  };
  DrawElemAs(kArcType, arc, true);
  // First lies counter-clockwise of the click, so the part that remains there begins at first. The
  // part on the other side ends at second.
  if (nb.hasFirst != 0) setCcw(a, true, nb.first);
  else setCcw(a, false, nb.second);
  if (both) setCcw(b, false, nb.second);
  SetElemSelFlag(kArcType, arc, true);
  RmveArc(arc);
  for (int32_t piece : {a, b}) {
    if (piece == 0) continue;
    LogElemChange(kArcChange, piece);
    DrawElemAs(kArcType, piece, false);
  }
}

void TrimCirc(int32_t circ, TrimNeighbours nb) {
  // A single crossing cannot open a circle, so both are needed.
  if (!IsLiveElem(kCircType, circ) || nb.hasFirst == 0 || nb.hasSecond == 0) return;
  int32_t arc = 0;
  CircToArc(circ, &arc, true);
  if (arc == 0) {
    SetMemFullFlag();
    return;
  }
  // No log record and no negative map slot (with the split log present the selection would read it
  // as one): the circle simply leaves the selection.
  MapElemIndex(kCircType, circ, 0);
  Arc r = ReadRec<Arc>(kArcType, arc);
  // Running counter-clockwise from first to second leaves out the click: clicked at 0 degrees with
  // crossings at 40 and 300, the arc from 40 to 300 stays and the 100 degrees around the click
  // vanish.
  r.beg = nb.first;
  r.begAng = CalcAng(&r.centre, &nb.first);
  r.end = nb.second;
  r.endAng = CalcAng(&r.centre, &nb.second);
  r.clockwise = 0;
  UpdArcBox(&r);
  PutArcRec(arc, &r);
  DrawElemAs(kCircType, circ, true);
  SetElemSelFlag(kCircType, circ, true);
  RmveCirc(circ);
  // The list items that name the circle are voided, because its successor is an arc and has
  // another type.
  for (int32_t i = 1; i <= SelListCount(); ++i) {
    SelItem* s = GetSelItemPtr(i);
    if (s != nullptr && s->kind != 0 && KindToTypeCode(s->kind) == kCircType && s->index == circ) s->kind = 0;
  }
  LogElemChange(kArcChange, arc);
  DrawElemAs(kArcType, arc, false);
}

void TrimWall(int32_t wall, TrimNeighbours nb) {
  if (!IsLiveElem(kWallType, wall)) return;
  const Wall old = ReadRec<Wall>(kWallType, wall);
  const Coord b = NodePos(old.begNode), e = NodePos(old.endNode);
  // A negative arcAngle runs clockwise, so there the counter-clockwise neighbour already lies
  // towards the begin. After the swap for positive angles, first means the begin side and second
  // the end side for the rest of the method.
  const bool curved = !(std::fabs(old.arcAngle) < kEps);
  if (curved && old.arcAngle >= kEps) {
    // Collected counter-clockwise from the click: first lies towards the end node.
    std::swap(nb.first, nb.second);
    std::swap(nb.hasFirst, nb.hasSecond);
  }
  if (nb.hasFirst != 0 && EqualCoord(&nb.first, &b)) nb.hasFirst = 0;
  if (nb.hasSecond != 0 && EqualCoord(&nb.second, &e)) nb.hasSecond = 0;
  DrawElemAs(kWallType, wall, true);
  if (nb.hasFirst == 0 && nb.hasSecond == 0) {
    // The joins are undone and the openings selected while the wall's record can still be used;
    // the removal comes last.
    UnlinkWall(wall);
    SetElemSelFlag(kWallType, wall, true);
    SelWallOpenings(wall);
    RmveWall(wall);
    return;
  }
  const bool both = nb.hasFirst != 0 && nb.hasSecond != 0;
  const bool onlySecond = nb.hasFirst == 0;
  int32_t o = 0, n = 0;
  if (!Copies(wall, DupWall, [](int32_t i) { FreeWall(i, true); }, both, &o, &n)) {
    SetMemFullFlag();
    return;
  }
  if (both && !LogTwoPieces(kWallType, kWallChange, wall, 1, o, n)) {
    FreeWall(o, true);
    FreeWall(n, true);
    return;
  }
  // Placed after the last early return, so a failed copy or log entry leaves the old wall joined
  // as it was.
  UnlinkWall(wall);
  Wall wo = ReadRec<Wall>(kWallType, o);
  // Without a first crossing the single piece O is the end piece and gets a new begin; otherwise O
  // is the begin piece and gets a new end.
  if (onlySecond) SetNodePos(wo.begNode, nb.second);
  else SetNodePos(wo.endNode, nb.first);
  Wall wn{};
  if (both) {
    wn = ReadRec<Wall>(kWallType, n);
    SetNodePos(wn.begNode, nb.second);
  }
  // Lengths along the wall from the old begin.
  double l = 0, u = 0, r = 0;
  Coord centre{0, 0};
  if (!curved) {
    // For a wall of length 10 cut at 4 and 7, l = 4, u = 7 and r = 0. With just the crossing at 7,
    // l = 3, r = 7 and u = 0.
    l = Dist(NodePos(wo.begNode), NodePos(wo.endNode));
    u = both ? Dist(nb.second, b) : 0.0;
    r = onlySecond ? Dist(nb.second, b) : 0.0;
  } else {
    CalcArcCenter(&b, &e, old.arcAngle, &centre);
    const double radius = Dist(b, centre);
    // Both pieces take the old centre and so stay on the old circle. This has to precede the
    // computation of l, which uses the piece's new arcAngle.
    SetWallPieceArc(&wo, centre, old.arcAngle);
    PutWallRec(o, &wo);
    if (both) {
      SetWallPieceArc(&wn, centre, old.arcAngle);
      PutWallRec(n, &wn);
    }
    l = radius * std::fabs(wo.arcAngle);
    auto along = [&](Coord pt) {
      // Equal points are answered with 0 directly, since the sweep between them could as well be
      // taken for a full turn.
      return EqualCoord(&pt, &b) ? 0.0 : radius * std::fabs(CalcArcSweep(&centre, &b, &pt, old.arcAngle < 0.0));
    };
    u = both ? along(nb.second) : 0.0;
    r = onlySecond ? along(nb.second) : 0.0;
  }
  TrimOpenings(old.firstWind, wo.firstWind, both ? wn.firstWind : 0, onlySecond, l, u, r, kWindKind);
  TrimOpenings(old.firstDoor, wo.firstDoor, both ? wn.firstDoor : 0, onlySecond, l, u, r, kDoorKind);
  // Read again, because freeing openings may have changed the stored record.
  wo = ReadRec<Wall>(kWallType, o);
  if (!curved) {
    // Gables are placed relative to the begin, so just a piece with a new begin has them shifted,
    // O by r and N by u.
    if (r > 0.0) ShiftGableChain(wo.firstGable, r);
    if (both) ShiftGableChain(ReadRec<Wall>(kWallType, n).firstGable, u);
  } else {
    // A curved piece's frame runs along its own chord from its own begin: its gables are turned by
    // the change of the chord's direction and moved by the shift of the begin (none for a begin piece
    // that keeps the old begin).
    const double phi = SafeArcTan2(e.y - b.y, e.x - b.x);
    for (int32_t piece : {o, n}) {
      if (piece == 0) continue;
      const Wall w = ReadRec<Wall>(kWallType, piece);
      const Coord pb = NodePos(w.begNode), pe = NodePos(w.endNode);
      const double phiPiece = SafeArcTan2(pe.y - pb.y, pe.x - pb.x);
      // For a quarter arc from (10,0) to (0,10) about the origin, the chord points to 135 degrees.
      // The piece over its second half begins at (7.07,7.07) and has a chord at 157.5, so its
      // gables turn by 22.5 degrees and move by (-2.93,7.07).
      if (std::fabs(phiPiece - phi) > kEps) RotateGables(w.firstGable, phiPiece, phiPiece - phi, pb.x - b.x, pb.y - b.y);
    }
  }
  SetElemSelFlag(kWallType, wall, true);
  SelWallOpenings(wall);
  RmveWall(wall);
  for (int32_t piece : {o, n}) {
    if (piece == 0) continue;
    LogElemChange(kWallChange, piece);
    // Joined after the old wall is gone, so that a piece cannot join to it. Label and extent
    // follow the join, and drawing comes last.
    JoinWallNodes(piece, 1, false);
    FollowLabel(ReadRec<Wall>(kWallType, piece).label);
    UpdWallExtentInd(piece);
    DrawElemAs(kWallType, piece, false);
  }
}

void TrimWall2(int32_t wall2, TrimNeighbours nb) {
  if (!IsLiveElem(kWall2Type, wall2)) return;
  const Wall2 old = ReadRec<Wall2>(kWall2Type, wall2);
  if (old.outlineKind >= 2) return;  // polygonal Wall2s are left alone
  const bool curved = !(std::fabs(old.arcAngle) < kEps);
  if (curved && old.arcAngle >= kEps) {
    // Collected counter-clockwise from the click: first lies towards the end.
    std::swap(nb.first, nb.second);
    std::swap(nb.hasFirst, nb.hasSecond);
  }
  // From here on first belongs to the begin side and second to the end side, as in TrimWall, and a
  // crossing at the Wall2's own end is dropped.
  if (nb.hasFirst != 0 && EqualCoord(&nb.first, &old.begC)) nb.hasFirst = 0;
  if (nb.hasSecond != 0 && EqualCoord(&nb.second, &old.endC)) nb.hasSecond = 0;
  DrawElemAs(kWall2Type, wall2, true);
  if (nb.hasFirst == 0 && nb.hasSecond == 0) {
    UnlinkWall2(wall2);
    SetElemSelFlag(kWall2Type, wall2, true);
    SelWall2Openings(wall2);
    RmveWall2(wall2);
    return;
  }
  const bool both = nb.hasFirst != 0 && nb.hasSecond != 0;
  const bool onlySecond = nb.hasFirst == 0;
  int32_t o = 0, n = 0;
  if (!Copies(wall2, DupWall2, [](int32_t i) { FreeWall2(i, true); }, both, &o, &n)) {
    SetMemFullFlag();
    return;
  }
  if (both && !LogTwoPieces(kWall2Type, kWall2Change, wall2, 1, o, n)) {
    FreeWall2(o, true);
    FreeWall2(n, true);
    return;
  }
  UnlinkWall2(wall2);
  // O runs from the old begin to first (or from second to the old end); N from second to the end.
  Wall2 wo = ReadRec<Wall2>(kWall2Type, o);
  // The old record is passed along for both pieces, so they are derived from the uncut Wall2 and
  // not from each other.
  const bool storedO = onlySecond ? SetWall2PieceEnds(&wo, old, nb.second, old.endC)
                                  : SetWall2PieceEnds(&wo, old, old.begC, nb.first);
  PutWall2Rec(o, &wo);
  Wall2 wn{};
  bool storedN = true;
  if (both) {
    wn = ReadRec<Wall2>(kWall2Type, n);
    storedN = SetWall2PieceEnds(&wn, old, nb.second, old.endC);
    PutWall2Rec(n, &wn);
  }
  if (!storedO || !storedN) SetMemFullFlag();
  // l is measured on the new piece, u and r on the old Wall2 from its begin, which is what
  // TrimOpenings expects.
  const double l = Wall2LengthTo(wo, wo.endC);
  const double u = both ? Wall2LengthTo(old, nb.second) : 0.0;
  const double r = onlySecond ? Wall2LengthTo(old, nb.second) : 0.0;
  TrimOpenings(old.firstWind, wo.firstWind, both ? wn.firstWind : 0, onlySecond, l, u, r, kWindKind);
  TrimOpenings(old.firstDoor, wo.firstDoor, both ? wn.firstDoor : 0, onlySecond, l, u, r, kDoorKind);
  wo = ReadRec<Wall2>(kWall2Type, o);
  if (!curved) {
    if (r > 0.0) ShiftGableChain(wo.firstGable, r);
    if (both) ShiftGableChain(ReadRec<Wall2>(kWall2Type, n).firstGable, u);
  } else {
    // Curved pieces have new chords, so their gables are turned relative to the old Wall2 instead
    // of being shifted along it.
    TurnWall2PieceGables(old, wo);
    if (both) TurnWall2PieceGables(old, ReadRec<Wall2>(kWall2Type, n));
  }
  SetElemSelFlag(kWall2Type, wall2, true);
  SelWall2Openings(wall2);
  RmveWall2(wall2);
  for (int32_t piece : {o, n}) {
    if (piece == 0) continue;
    LogElemChange(kWall2Change, piece);
    UpdWall2ExtentInd(piece);
    UpdWall2Links(piece, 1, 0);
    FollowLabel(ReadRec<Wall2>(kWall2Type, piece).label);
    DrawElemAs(kWall2Type, piece, false);
  }
}

void DoTrimCmd(bool pointGiven, Coord pt) {
  if (!pointGiven) {
    PushPrompt(527, 20, 1);
    SnapInfo snap{};
    const bool done = GetInputPoint(&pt, &snap) != 0;
    // The prompt is removed before the result is looked at, so a cancelled input does not leave it
    // standing.
    PopPrompt();
    if (!done) {
      Beep(1);
      return;
    }
  }
  const tb::Point pix = CoordToPt(pt);
  const int16_t row = SnapGridRow(pix.v), col = SnapGridCol(pix.h);
  // The clicked element: the cursor's hit, else the first trimmable edge registered in the clicked
  // cell that passes through the point.
  SelItem hit = CursorHit();
  auto trimmable = [](uint8_t k) { return k == 2 || k == 21 || k == 26 || k == 28 || k == 30 || k == 9; };
  if (!trimmable(hit.kind)) {
    hit = SelItem{};
    const SnapRef* slots = SnapCellSegs(row * kSnapCols + col);
    for (int i = 0; slots != nullptr && i < kSnapCellSlots && hit.kind == 0; ++i) {
      LineSeg seg;
      Circle circle;
      const int16_t shape = GetSnapEdge(slots[i], &seg, &circle);
      if (!trimmable(slots[i].kind) || shape == kEdgeNone) continue;
      Coord foot;
      bool on = false;
      if (shape == kEdgeStraight) {
        ProjToLine(&foot, pt, seg.beg, seg.end);
        on = SnapPixDist(foot, pt) <= 1 && IsWithinSeg(pt, seg, true);
      } else {
        // For a circular edge the foot is the point of the circle in the direction of the click;
        // the click counts as a hit when it lies within one pixel of it.
        PolarCoord(&circle.centre, &foot, circle.radius, CalcAng(&circle.centre, &pt));
        on = SnapPixDist(foot, pt) <= 1;
      }
      // Copies the raw bytes, as does the step that fills own below, so SnapRef and SelItem must
      // keep the same layout.
      if (on) std::memcpy(&hit, &slots[i], sizeof hit);
    }
  }
  const ElemTypeCode type = KindToTypeCode(hit.kind);
  // The element must be live before its edit right is asked for, so the order of these tests
  // counts.
  if (!trimmable(hit.kind) || type == 0 || !IsLiveElem(type, hit.index) || CheckElemEditRight(type, hit.index, 2, true) != 0) {
    Beep(1);
    return;
  }
  if (GetElemTopGroup(type, hit.index) != 0) {
    // A grouped element: the "cannot be edited" note while the button is still down.
    Beep(1);
    ShowNoEditNote();
    return;
  }
  SnapRef own{};
  std::memcpy(&own, &hit, sizeof own);
  TrimNeighbours nb;
  bool straight = hit.kind == 26;
  // Walls and Wall2s can be straight or curved, so the record decides which search is used, not
  // the kind.
  if (type == kWallType) straight = std::fabs(ReadRec<Wall>(kWallType, hit.index).arcAngle) < kEps;
  if (type == kWall2Type) straight = std::fabs(ReadRec<Wall2>(kWall2Type, hit.index).arcAngle) < kEps;
  if (straight) {
    // Going outwards along a straight element the ring number never falls, so once both sides have
    // a crossing, later rings could offer only farther ones. With crossings in rings 1 and 4 the
    // search ends after ring 4.
    for (int16_t d = 0; d <= kMaxRing && !(nb.hasFirst != 0 && nb.hasSecond != 0); ++d) {
      CollectRingInters(d, row, col, pt, own, &nb);
    }
  } else {
    LineSeg seg;
    Circle circle;
    if (GetSnapEdge(own, &seg, &circle) == kEdgeArc) {
      Box box;
      // A curved element can leave the neighbourhood of the click and come back, so rings would
      // not meet the crossings in order; the cells of the circle's whole box are searched instead.
      SetBox(&box, circle.centre.x - circle.radius, circle.centre.y - circle.radius, circle.centre.x + circle.radius,
             circle.centre.y + circle.radius);
      CollectBoxCells(box, pt, own, &nb);
    }
  }
  // Turned down before the undo step is opened, so a click without crossings leaves no empty step
  // behind.
  if (nb.hasFirst == 0 && nb.hasSecond == 0) {
    Beep(1);
    return;
  }
  // A spline is never trimmed.
  if (type != kWallType && type != kWall2Type && type != kLineType && type != kArcType && type != kCircType) {
    Beep(1);
    return;
  }
  // The log has to exist before the Trim functions record two pieces in it, and it is dropped
  // after the step has ended, provided it was created here.
  const bool logged = NewSplitLog();
  BegUndoStep(kTrimStep);
  switch (type) {
    case kWallType: TrimWall(hit.index, nb); break;
    case kWall2Type: TrimWall2(hit.index, nb); break;
    case kLineType: TrimLine(hit.index, nb); break;
    case kArcType: TrimArc(hit.index, nb); break;
    // The type test above leaves just the circle for this case.
    default: TrimCirc(hit.index, nb); break;
  }
  EndUndoStep(kTrimStep);
  if (logged) KillSplitLog();
  PlaySnd(0);
}

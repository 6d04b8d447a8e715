/*
 * Finds where openings and columns interrupt the loaded wall's faces and draws the segments that
 * remain. Gaps are kept in the shared WallGeom() work data as neighbouring begin and end entries,
 * with positions as fractions of the wall. BuildGapList adds the pairs and SortGapPairs orders
 * them, which has to happen before DrwThinFace walks them from begin to end. DrawFaceSegs does
 * similar work from a caller's own interval list. DrwSegList finally sends the collected segments
 * to the screen, the display list or another drawing target.
 */
#include "walls/wall_gaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "geom/elem_record_fields.h"
#include "geom/wall_geometry.h"
#include "base/core_hooks.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "platform/toolbox/quickdraw.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

namespace ef = elemfields;

namespace {

// Changed from outside through the reference that OpeningDispMode returns; the value -1 gives each
// opening added afterwards a jamb pen.
int16_t gOpeningDispMode = 1;

constexpr double kParamEps = 0.00001;
constexpr double kSnapEps = 0.0001;

// The reference holds until the next call, which may move the vector's storage, so an entry is
// filled at once.
GapEntry& NewGap() {
  std::vector<GapEntry>& g = WallGeom().gapList;
  if (g.empty()) g.push_back(GapEntry{});  // entry 0 is never used
  g.push_back(GapEntry{});
  return g.back();
}

bool DrawsIntoPort() { return IsScreenTarget() || gDrawTarget() == kTargetLtSample; }

void PixLine(int16_t width, tb::Point a, tb::Point b) {
  if (width <= 1) {
    tb::MoveTo(a.h, a.v);
    tb::LineTo(b.h, b.v);
  } else {
    DrwPenLine(width, a, b);
  }
}

// One run of segments first..last (0-based, inclusive) in one pen: drawn, and while recording kept as
// one display-list record of their pixel ends.
void DrwSegRun(int32_t wallInd, int32_t first, int32_t last, int16_t pen, int16_t mode, int16_t key) {
  // Ends that pass clipping are collected while drawing, so the record holds the same pixels that
  // were put on screen. Segments with pen 0 and those outside the window are left out of both.
  const std::vector<LineSegRec>& segs = WallGeom().segList;
  SetPenFore(pen);
  const int16_t width = mode == 3 ? 1 : GetPenPixWidth(pen);
  std::vector<tb::Point> pix;
  pix.reserve(static_cast<size_t>(last - first + 1) * 2);
  for (int32_t i = first; i <= last; ++i) {
    const LineSegRec& s = segs[static_cast<size_t>(i)];
    if (s.pen == 0) continue;
    tb::Point a = CoordToPt(s.beg), b = CoordToPt(s.end);
    if (ClipSegToWinRect(&s.beg, &s.end, &a, &b)) continue;
    PixLine(width, a, b);
    pix.push_back(a);
    pix.push_back(b);
  }
  // A run with nothing visible leaves no record, and neither does drawing done while removing.
  if (pix.empty() || gRecording() == 0 || gRemoving() != 0) return;
  // The count passed is in points, two for each segment.
  AddDispSegs(static_cast<uint8_t>(key), mode == 3 ? 3 : 0, pen, width, wallInd, pix.data(), static_cast<int32_t>(pix.size()));
}

}  // namespace

int16_t& OpeningDispMode() { return gOpeningDispMode; }

void BuildGapList(int32_t wallInd) {
  const WallGeomWork& w = WallGeom();
  // The gaps are measured with the loaded wall's data, so a request for another wall adds nothing.
  // The list is neither cleared nor sorted here.
  if (w.wallInd != wallInd) return;
  ForEachChainOpening(kDoorType, w.work.firstDoor, [](int32_t, const Wind& rec) {
    if (rec.head.state > 0) AddOpeningGaps(&rec, 1);
  });
  ForEachChainOpening(kWindType, w.work.firstWind, [](int32_t, const Wind& rec) {
    if (rec.head.state > 0) AddOpeningGaps(&rec, 2);
  });
  for (int32_t i = 1; i <= w.coluConnCount; ++i) AddColumnGaps(i);
}

bool AddOpeningGaps(const Wind* opening, int16_t kind) {
  const WallGeomWork& w = WallGeom();
  double t0 = 0.0, t1 = 1.0;
  if (w.isStraight) {
    double a = 0.0, b = 0.0;
    GetCoreHooks().libPartSizes(opening->libInd, opening, &a, &b, nullptr, nullptr);
    const double c = opening->pos, half = opening->width / 2.0;
    // The two extra widths a and b swap sides depending on whether the mirror and side flags
    // agree. With position 3, width 1, a = 0.1, b = 0.2 and length 10, agreement gives 0.23 to
    // 0.36 and disagreement 0.24 to 0.37.
    if (ef::Read<uint8_t>(opening, ef::kOpeningMirror) == ef::Read<uint8_t>(opening, ef::kOpeningSide)) {
      t0 = (c - half - b) * w.invLen;
      t1 = (c + half + a) * w.invLen;
    } else {
      t0 = (c - half - a) * w.invLen;
      t1 = (c + half + b) * w.invLen;
    }
  } else {
    CalcOpeningPos(opening, &w.work, &t0, &t1, nullptr, true);
  }
  // Nothing has been added yet at this point, so an opening without a usable width leaves the
  // pairing of the list intact.
  if (!std::isfinite(t0) || !std::isfinite(t1) || std::fabs(t0 - t1) < kParamEps) return false;

  const int16_t flags = ef::Read<int16_t>(opening, kOpeningFlagWord);
  GapEntry beg{};
  beg.kind = static_cast<uint8_t>(kind);
  beg.t = t0;
  // Values read from a plan file: a reveal or a step that is not a number counts as none.
  beg.reveal = std::isfinite(opening->revealDepth) ? opening->revealDepth : 0.0;
  beg.shift = std::isfinite(opening->jambStep) ? opening->jambStep : 0.0;
  beg.winVal = kind == 2 ? ef::Read<double>(opening, kOpeningWinValue) : 0.0;
  if (!std::isfinite(beg.winVal)) beg.winVal = 0.0;
  // The wall's contour pen is used when the display mode or the opening's own flag asks for it; a
  // negative pen becomes 0 before it is narrowed to a byte.
  const bool penned = gOpeningDispMode == -1 || (flags & kOpeningGapPenFlag) != 0;
  beg.jambPen = penned ? static_cast<uint8_t>(std::max<int8_t>(w.work.contourPen(), 0)) : 0;
  const bool stepped = ef::Read<uint8_t>(opening, ef::kOpeningReveal) != 0;
  // The end starts as a copy, so both entries share kind, reveal, step and pen and differ in
  // position alone.
  GapEntry end = beg;
  end.t = t1;
  // A stepped opening has a second, narrower width: t2 moves inwards by the step at both ends.
  // With length 10 and step 0.5, a gap from 0.2 to 0.4 has t2 at 0.25 and 0.35. Without a step t2
  // equals t.
  if (stepped) {
    beg.twoParams = end.twoParams = 1;
    beg.swapped = end.swapped = ef::Read<uint8_t>(opening, ef::kOpeningRevealSide) != 0 ? 1 : 0;
    beg.t2 = t0 + beg.shift * w.invLen;
    end.t2 = t1 - beg.shift * w.invLen;
  } else {
    beg.twoParams = end.twoParams = 0;
    beg.swapped = end.swapped = 1;
    beg.t2 = t0;
    end.t2 = t1;
  }
  // The two entries must follow each other directly, as the sorting and drawing code takes odd
  // entries as begins and the next ones as ends.
  NewGap() = beg;
  NewGap() = end;
  return true;
}

bool AddColumnGaps(int32_t connInd) {
  const WallGeomWork& w = WallGeom();
  ColuConn conn;
  if (!GetColuConn(connInd, &conn)) return false;
  double lo = conn.tMin, hi = conn.tMax;
  // Written as a negated comparison so that a limit that is not a number is rejected too.
  if (!(std::fabs(hi - lo) >= kParamEps)) return false;
  // Reaching either face's begin or end is enough for the flag, because the two faces can stop at
  // different parameters.
  if (lo <= w.begParamA + kSnapEps || lo <= w.begParamB + kSnapEps) conn.flags |= kConnAtBegin;
  if (hi >= w.endParamA - kSnapEps || hi >= w.endParamB - kSnapEps) conn.flags |= kConnAtEnd;
  // Stored before the limits are widened below, so the connection keeps the column's own range.
  PutColuConn(connInd, &conn);
  // A column lying wholly past an end is stretched back to the shorter face: with ends at 1.0 and
  // 0.98, a gap from 1.02 to 1.1 begins at 0.98. The next line does the same for the begin.
  lo = std::min(lo, std::min(w.endParamA, w.endParamB));
  hi = std::max(hi, std::max(w.begParamA, w.begParamB));
  GapEntry e{};
  e.connInd = connInd;
  e.kind = 0;
  e.swapped = 0;
  e.t = e.t2 = lo;
  NewGap() = e;
  e.t = e.t2 = hi;
  NewGap() = e;
  return true;
}

void SortGapPairs() {
  std::vector<GapEntry>& g = WallGeom().gapList;
  const int32_t n = GapCount();
  // Neighbours closer than 0.0001 are made equal, so no sliver of face is drawn between them:
  // 0.30000 followed by 0.30005 becomes 0.30005. t2 is not adjusted.
  auto snap = [&]() {
    for (int32_t i = 1; i < n; ++i) {
      if (std::fabs(g[static_cast<size_t>(i)].t - g[static_cast<size_t>(i) + 1].t) < kSnapEps) {
        g[static_cast<size_t>(i)].t = g[static_cast<size_t>(i) + 1].t;
      }
    }
  };
  snap();
  // A selection sort over the begin entries that swaps whole pairs, so each end stays behind its
  // begin. Sorting single entries would mix the ends of overlapping gaps.
  for (int32_t a = 1; a + 1 <= n; a += 2) {
    int32_t best = a;
    for (int32_t b = a + 2; b + 1 <= n; b += 2) {
      if (g[static_cast<size_t>(b)].t < g[static_cast<size_t>(best)].t) best = b;
    }
    if (best != a) {
      std::swap(g[static_cast<size_t>(a)], g[static_cast<size_t>(best)]);
      std::swap(g[static_cast<size_t>(a) + 1], g[static_cast<size_t>(best) + 1]);
    }
  }
  // Sorting creates new neighbours, so they are snapped again.
  snap();
}

// Leaves ascending intervals that do not touch: {0.5, 0.3, 0.4, 0.7, 0.8, 0.9} becomes {0.3, 0.7,
// 0.8, 0.9}. Pairs with a value that is not finite and a last value without a partner are dropped.
void MergeIntervals(std::vector<double>* list) {
  if (list == nullptr) return;
  std::vector<std::pair<double, double>> pairs;
  for (size_t i = 0; i + 1 < list->size(); i += 2) {
    const double a = (*list)[i], b = (*list)[i + 1];
    if (!std::isfinite(a) || !std::isfinite(b)) continue;
    pairs.emplace_back(std::min(a, b), std::max(a, b));
  }
  std::sort(pairs.begin(), pairs.end());
  list->clear();
  for (const auto& p : pairs) {
    if (!list->empty() && p.first <= list->back()) {
      list->back() = std::max(list->back(), p.second);
    } else {
      list->push_back(p.first);
      list->push_back(p.second);
    }
  }
}

Coord FaceParamPoint(Coord facePt, double t) {
  const WallGeomWork& w = WallGeom();
  // refDir is multiplied by a fraction of the wall, so it has to carry the wall's length and is no
  // unit vector.
  if (w.isStraight) return Coord{facePt.x + w.refDir.x * t, facePt.y + w.refDir.y * t};
  Coord out;
  ArcFacePoint(&facePt, false, &out, t);
  return out;
}

void ArcChordPoints(Coord from, double sweep, std::vector<Coord>* pts) {
  ArcChordPointsAbout(WallGeom().arcCentre, from, sweep, pts);
}

// Points are appended to whatever pts already holds. The window scale goes into the division of
// the arc, so the chords depend on the zoom.
void ArcChordPointsAbout(Coord centre, Coord from, double sweep, std::vector<Coord>* pts) {
  tb::Handle h = nullptr;
  int32_t n = 0;
  if (ArcToCoords(centre, from, sweep, &h, &n, WinScaleX()) == 0 && h != nullptr) {
    for (int32_t i = 0; i < n; ++i) {
      Coord c;
      std::memcpy(&c, *h + static_cast<int64_t>(i) * static_cast<int64_t>(sizeof(Coord)), sizeof c);
      pts->push_back(c);
    }
  }
  // Released outside the success branch, so a handle that came with an error is freed as well.
  if (h != nullptr) DisposeHdl(h);
}

namespace {

// The face from facePt between parameters a < b as segments.
void CollectFacePiece(Coord facePt, double a, double b, int16_t pen) {
  const WallGeomWork& w = WallGeom();
  const Coord p = FaceParamPoint(facePt, a);
  if (w.isStraight) {
    const Coord q = FaceParamPoint(facePt, b);
    AddLineSeg(&p, &q, pen);
    return;
  }
  std::vector<Coord> pts;
  // The sweep keeps the sign of the wall's arc angle: from 0.25 to 0.75 of an angle of -2 it is
  // -1, so the piece follows the wall's own turning sense.
  ArcChordPoints(p, (b - a) * w.arcAng, &pts);
  for (size_t i = 1; i < pts.size(); ++i) AddLineSeg(&pts[i - 1], &pts[i], pen);
}

}  // namespace

// Adds the parts of t0 to t1 that the intervals leave open. With 0 to 1 and {0.2, 0.3, 0.6, 1.2}
// these are 0 to 0.2 and 0.3 to 0.6. The caller's list is merged in place, and the walk relies on
// its ascending order.
void DrawFaceSegs(Coord faceBeg, std::vector<double>* list, double t0, double t1, int16_t pen) {
  if (!(t0 < t1) || list == nullptr) return;
  MergeIntervals(list);
  double from = t0;
  for (size_t i = 0; i + 1 < list->size(); i += 2) {
    const double lo = (*list)[i], hi = (*list)[i + 1];
    if (hi <= from) continue;
    if (lo >= t1) break;
    if (lo > from) CollectFacePiece(faceBeg, from, lo, pen);
    from = std::max(from, hi);
    if (from >= t1) return;
  }
  if (from < t1) CollectFacePiece(faceBeg, from, t1, pen);
}

double GapParam(int32_t i, int16_t kind, double x) {
  const WallGeomWork& w = WallGeom();
  if (i < 1 || i > GapCount()) return 0.0;
  const GapEntry& g = w.gapList[static_cast<size_t>(i)];
  // Without a step both parameters are equal, and kind 1 asks for the outer one regardless of the
  // step.
  if (g.twoParams == 0 || kind == 1) return g.t;
  switch (kind) {
    case 12: return g.swapped != 0 ? g.t : g.t2;
    case 34: return g.swapped != 0 ? g.t2 : g.t;
    default:
      // x is a depth across the wall, compared with where the reveal begins. With thickness 0.3
      // and reveal 0.1, a swapped gap uses t2 from depth 0.2 on; one that is not swapped uses t2
      // below 0.1.
      if (g.swapped != 0) return x < w.work.thick - g.reveal ? g.t : g.t2;
      return g.reveal > x ? g.t2 : g.t;
  }
}

void AddFacePiece(Coord facePt, double t0, double t1, double lo, double hi, int16_t pen) {
  // Cuts the open stretch to the face's own range, which lets callers pass huge limits for an
  // unbounded side; an empty result adds nothing.
  const double a = std::max(lo, t0), b = std::min(hi, t1);
  if (b > a) CollectFacePiece(facePt, a, b, pen);
}

void DrwThinFace(int16_t kind, int16_t pen, Coord facePt, double t0, double t1, double x) {
  const int32_t n = GapCount();
  // Each piece runs from the last gap's end to the next gap's begin, starting far before the wall.
  // An entry without a partner puts lo far beyond it, so nothing more is drawn.
  double lo = -1e16;
  for (int32_t j = 1; j <= n; j += 2) {
    AddFacePiece(facePt, t0, t1, lo, GapParam(j, kind, x), pen);
    lo = j + 1 <= n ? GapParam(j + 1, kind, x) : 1e16;
  }
  AddFacePiece(facePt, t0, t1, lo, 1e16, pen);
}

// Hides the segments from from up to, but not including, to. They stay in the list so that the
// indices of the others do not shift; the drawing code passes over pen 0.
void ClearSegPens(int32_t from, int32_t to) {
  std::vector<LineSegRec>& segs = WallGeom().segList;
  for (int32_t i = std::max(from, 0); i < to && static_cast<size_t>(i) < segs.size(); ++i) {
    segs[static_cast<size_t>(i)].pen = 0;
  }
}

void DrwSegList(int32_t wallInd, int16_t mode, int16_t key) {
  const std::vector<LineSegRec>& segs = WallGeom().segList;
  if (segs.empty()) return;
  const bool plotting = gPlotPass() != 0;
  // Away from the screen each segment goes out as a full line record, and mode and key have no
  // effect. While plotting, pens the sink does not report as active are skipped.
  if (plotting || !DrawsIntoPort()) {
    if (gDrawTarget() == kTargetNone) return;
    for (const LineSegRec& s : segs) {
      if (s.pen == 0 || (plotting && !GetPlotSinks().activePen(s.pen, 0.0))) continue;
      Line line{};
      line.head.state = static_cast<int8_t>(s.pen);
      line.head.layer = s.layer;
      line.lineType = 1;
      line.beg = s.beg;
      line.end = s.end;
      DrwLineRec(&line, 0, false, GetPenPixWidth(s.pen));
    }
    return;
  }
  // In mode 3 the width is 1, so PixLine draws with the port's own pen; enlarging that pen
  // thickens the lines, and it is set back at the end.
  if (mode == 3) tb::PenSize(2, 2);
  const int32_t n = static_cast<int32_t>(segs.size());
  if (gRecording() != 0) {
    int32_t i = 0;
    while (i < n) {
      while (i < n && segs[static_cast<size_t>(i)].pen == 0) ++i;
      if (i >= n) break;
      const int16_t pen = segs[static_cast<size_t>(i)].pen;
      int32_t last = i;
      // Hidden segments do not break a run, which keeps the number of records low: pens 3, 0, 3, 5
      // give one run over the first three and another for the last.
      while (last + 1 < n && (segs[static_cast<size_t>(last) + 1].pen == pen || segs[static_cast<size_t>(last) + 1].pen == 0)) {
        ++last;
      }
      DrwSegRun(wallInd, i, last, pen, mode, key);
      i = last + 1;
    }
  } else {
    // -1 differs from the pen of an ordinary first segment, so colour and width are set there and
    // afterwards only when the pen changes.
    int16_t pen = -1, width = 0;
    for (const LineSegRec& s : segs) {
      if (s.pen == 0) continue;
      if (s.pen != pen) {
        pen = s.pen;
        SetPenFore(pen);
        width = mode == 3 ? 1 : GetPenPixWidth(pen);
      }
      tb::Point a = CoordToPt(s.beg), b = CoordToPt(s.end);
      if (ClipSegToWinRect(&s.beg, &s.end, &a, &b)) continue;
      PixLine(width, a, b);
    }
  }
  if (mode == 3) tb::PenSize(1, 1);
}

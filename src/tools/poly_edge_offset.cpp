/*
 * Moves one edge of a polygon contour sideways, or every edge of it, and writes the outcome back
 * to the element's polygon block. The block is read into arrays and checked, new corners are
 * computed from an untouched copy, arc sweeps are refitted, a result that turned round is undone,
 * and overlaps are removed before the block is replaced. Vertex maps travel along and end in
 * file-wide tables that the completion step reads, so an edit must be completed before the next
 * offset clears them. Pieces outside the first contour leave the written result but stay in the
 * split tables.
 */
#include "tools/poly_edge_offset.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "database/heap_blocks.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "tools/poly_edit_hooks.h"
#include "tools/poly_edit_state.h"

namespace {

// DropFlatArcs also uses this as the sweep, in radians, below which an arc counts as straight.
constexpr double kMinDist = 0.0001;       // offsets below this change nothing
constexpr double kMinTurnLen = 1e-9;      // shorter edges are left out of the turn test
// Unit vectors at an angle a differ by 2 sin(a / 2), so 1.5 is reached at about 97 degrees and a
// right-angle turn (1.41) still passes.
constexpr double kReversed = 1.5;         // a change of unit direction this long is a turn round
constexpr double kMaxArc = 6.2830853071795865;  // 2 pi - 0.0001
// The ray is about 1,001,000 units long and leans some 2.6 degrees from the vertical, so it is not
// parallel to axis-aligned edges. The contour must end before the ray does.
constexpr double kRayDx = 44651.45638547173;  // the ray of the point-in-contour test
constexpr double kRayDy = -1000000.0;

uint8_t g_warnFlag = 1;
SplitTablesRec g_split;
std::vector<int32_t> g_newToOld;
std::vector<int32_t> g_cleanToOld;

bool Finite(const Coord& c) { return std::isfinite(c.x) && std::isfinite(c.y); }

// The ends rise, so the first one not below v names the contour: with ends 0, 5, 10 vertex 5 gives
// 1, vertex 6 gives 2 and vertex 11 gives 0. v must be at least 1.
int32_t ContourOfVertex(const PolyBufs& p, int32_t v) {
  for (int32_t c = 1; c <= p.ContourCount(); ++c) {
    if (v <= p.ends[c]) return c;
  }
  return 0;
}

// The arc entry that begins at absolute vertex v, -1 when the edge from v is straight.
int32_t ArcAt(const PolyBufs& p, int32_t v) {
  for (int32_t i = 0; i < p.ArcCount(); ++i) {
    if (p.arcs[i].begInd == v) return i;
  }
  return -1;
}

Coord Unit(Coord a, Coord b) {
  Coord u;
  UnitVect(&u, b.x - a.x, b.y - a.y);
  return u;
}

}  // namespace

// One table for the whole program, made on the first call. A routine may be unset, so callers test
// it for null first.
PolyEditHooks& PolyEditRoutines() {
  static PolyEditHooks hooks;
  return hooks;
}

uint8_t& OffsetWarnFlag() { return g_warnFlag; }
SplitTablesRec& SplitTables() { return g_split; }
std::vector<int32_t>& PolyNewToOld() { return g_newToOld; }
std::vector<int32_t>& PolyCleanToOld() { return g_cleanToOld; }

// The caller's buffers are emptied first and filled only after the last check, so a failed read
// leaves no half-checked polygon behind.
bool ReadPolyBufs(const PolySubRec& poly, PolyBufs* bufs) {
  *bufs = PolyBufs{};
  PolyBufs p;
  p.coords.clear();
  p.ends.clear();
  if (poly.poly <= 0 || poly.pointCount < 2 || poly.contourCount < 1 || poly.arcCount < 0) return false;
  if (!ReadPolyMemo(poly.poly, &p.coords, &p.ends, &p.arcs)) return false;
  const int32_t n = poly.pointCount;
  // Entry 0 of coords and ends is unused, hence the extra one: a square has pointCount 5 with its
  // closing point, 6 coords and the ends 0, 5.
  if (static_cast<int64_t>(p.coords.size()) != static_cast<int64_t>(n) + 1 ||
      static_cast<int64_t>(p.ends.size()) != static_cast<int64_t>(poly.contourCount) + 1 ||
      static_cast<int64_t>(p.arcs.size()) != poly.arcCount) {
    return false;
  }
  if (p.ends[0] != 0 || p.ends.back() != n) return false;
  for (size_t c = 1; c < p.ends.size(); ++c) {
    if (p.ends[c] - p.ends[c - 1] < 2) return false;  // rising, and at least a point and its closing
  }
  for (int32_t k = 1; k <= n; ++k) {
    if (!Finite(p.coords[k])) return false;
  }
  for (const PolyArc& a : p.arcs) {
    if (a.begInd < 1 || a.begInd >= n || a.endInd != a.begInd + 1 || !std::isfinite(a.arcAng)) return false;
    // No edge leaves a closing point, so no arc may begin there. The binary search relies on the
    // loop above having shown that the ends rise.
    if (std::binary_search(p.ends.begin() + 1, p.ends.end(), a.begInd)) return false;
  }
  *bufs = std::move(p);
  return true;
}

// Point n repeats point 1, so the cycle has n - 1 positions: for n = 5, 0 becomes 4 and 5 becomes
// 1. One turn is added or taken at most, so i must lie within a turn of the range.
int32_t WrapVertexIndex(int32_t i, int32_t n) {
  if (i <= 0) i = i + n - 1;
  if (i > n - 1) i = i - (n - 1);
  return i;
}

// The new sweep is known only up to a full turn; of the two candidates the one within pi of the
// old sweep is taken. An arc of -0.1 whose ends now differ by 0.05 becomes 0.05, not -6.23, so a
// small arc may change its sense but does not jump to almost a full circle.
void FixArcAngle(Coord begin, Coord end, Coord centre, double oldAngle, int32_t arcIndex, double* angleOut) {
  if (arcIndex == -1) return;
  double v = CalcAng(&centre, &end) - CalcAng(&centre, &begin);
  while (v < 0.0) v += kTwoPi;
  while (v >= kTwoPi) v -= kTwoPi;
  if (oldAngle <= 0.0) {
    double r = v - kTwoPi;
    *angleOut = std::fabs(r - oldAngle) > kPi ? v : r;
  } else {
    *angleOut = std::fabs(v - oldAngle) > kPi ? v - kTwoPi : v;
  }
}

void DropFlatArcs(PolySubRec* poly, std::vector<PolyArc>* arcs) {
  arcs->erase(std::remove_if(arcs->begin(), arcs->end(),
                             [](const PolyArc& a) {
                               double m = std::fabs(a.arcAng);
                               return m < kMinDist || m > kMaxArc;
                             }),
              arcs->end());
  arcs->shrink_to_fit();
  if (poly != nullptr) poly->arcCount = static_cast<int32_t>(arcs->size());
}

// After a removal k stays where it is, so the next point is compared with the same kept one and a
// whole run collapses onto its first point. For points 1 to 5 with 3 equal to 2, keptOld ends as
// 0, 1, 3, 4, 5.
int32_t RemovePolyDupPts(PolyBufs* p, int32_t contour, std::vector<int32_t>* keptOld) {
  if (keptOld != nullptr) {
    keptOld->resize(static_cast<size_t>(p->PointCount()) + 1);
    for (size_t i = 0; i < keptOld->size(); ++i) (*keptOld)[i] = static_cast<int32_t>(i);
  }
  if (contour < 1 || contour > p->ContourCount()) return 0;
  int32_t removed = 0;
  int32_t k = p->ends[contour - 1] + 2;
  while (k <= p->ends[contour]) {
    // An arc between equal points may be a full circle, so its end point has to stay.
    if (!EqualCoord(&p->coords[k], &p->coords[k - 1]) || ArcAt(*p, k - 1) >= 0) {
      ++k;
      continue;
    }
    if (keptOld != nullptr) {
      // The kept point stands for the last point of its run: the edge that leaves it is the one that
      // left the removed point (the edge between the two had no length).
      if (k < p->ends[contour]) (*keptOld)[static_cast<size_t>(k - 1)] = (*keptOld)[static_cast<size_t>(k)];
      keptOld->erase(keptOld->begin() + k);
    }
    p->coords.erase(p->coords.begin() + k);
    // The ends and arc numbers must drop before the next pass, as both the loop bound and ArcAt
    // read them.
    for (int32_t c = contour; c <= p->ContourCount(); ++c) --p->ends[c];
    for (PolyArc& a : p->arcs) {
      if (a.endInd > k) {
        --a.begInd;
        --a.endInd;
      }
    }
    ++removed;
  }
  return removed;
}

// Sends a ray from pt and counts where it meets the contour; an odd number of crossings means
// inside. Bounds that do not fit the arrays give 0, the same as outside.
int16_t PtInContour(int32_t firstVertex, int32_t endVertex, const PolyBufs& p, Coord pt) {
  LineSeg ray{pt, {pt.x + kRayDx, pt.y + kRayDy}};
  int32_t halves = 0;
  if (firstVertex < 1 || endVertex > p.PointCount() || firstVertex >= endVertex) return 0;
  // Arc index per edge, built once so that the loop need not search the arcs for each edge.
  std::vector<int32_t> arcOf(static_cast<size_t>(endVertex - firstVertex), -1);
  for (int32_t i = 0; i < p.ArcCount(); ++i) {
    const int32_t b = p.arcs[i].begInd;
    if (b >= firstVertex && b < endVertex) arcOf[b - firstVertex] = i;
  }
  for (int32_t k = firstVertex; k < endVertex; ++k) {
    const Coord& b = p.coords[k];
    const Coord& e = p.coords[k + 1];
    Coord pts[2];
    int n = 0;
    const int32_t ai = arcOf[k - firstVertex];
    Coord centre;
    // An arc whose centre cannot be computed is tested as its chord.
    if (ai >= 0 && CalcArcCenter(&b, &e, p.arcs[ai].arcAng, &centre)) {
      ElemEdge arc{};
      arc.centre = centre;
      arc.begPt = b;
      arc.endPt = e;
      arc.radius = DistCoord(&centre, &b);
      arc.clockwise = p.arcs[ai].arcAng < 0.0 ? 1 : 0;
      LineSeg two;
      int bits = SegArcInters(&arc, &ray, &two);
      if (bits & 1) pts[n++] = two.beg;
      if (bits & 2) pts[n++] = two.end;
    } else {
      LineSeg seg{b, e};
      if (SegSegInters(&seg, &ray, &pts[0])) n = 1;
    }
    for (int i = 0; i < n; ++i) {
      // The ray starts at pt, so an edge through pt meets it right there, which settles the answer
      // whatever was counted before.
      if (DistCoord(&pts[i], &pt) < InterEps) return 2;
      // Crossings are counted in halves because a ray through a corner meets both edges there: 1 +
      // 1 halves make one crossing, as do the 2 halves of a crossing in mid-edge.
      halves += EqualCoord(&pts[i], &b) || EqualCoord(&pts[i], &e) ? 1 : 2;
    }
  }
  return (halves / 2) % 2 == 1 ? 1 : 0;
}

PolyEditStatus OffsetContourEdge(PolySubRec* poly, int32_t vertex, bool singleEdge, double distance, PolyBufs* bufs,
                                 bool testOnly, bool wantMap, std::vector<int32_t>* oldToNew,
                                 std::vector<int32_t>* newToOld) {
  try {
    const int32_t c = ContourOfVertex(*bufs, vertex);
    // The closing point belongs to the contour but starts no edge.
    if (c == 0 || vertex >= bufs->ends[c]) return kPolyEditRejected;  // no edge starts there
    const int32_t first = bufs->ends[c - 1];
    const int32_t last = bufs->ends[c];
    const int32_t n = last - first;
    if (n < 3) return kPolyEditRejected;
    if (std::fabs(distance) < kMinDist) return kPolyEditDone;

    const std::vector<double> areas = ContourAreas(*bufs);
    // The sign of the area tells which way the contour runs; turning the distance with it gives
    // the caller's positive distance one meaning for both directions.
    double d = areas[c] > 0.0 ? -distance : distance;

    // The copy serves twice: P reads the old geometry from it while bufs is being changed, and
    // reject puts it back.
    const PolyBufs saved = *bufs;
    const PolySubRec savedDesc = poly != nullptr ? *poly : PolySubRec{};
    auto reject = [&]() {
      *bufs = saved;
      if (poly != nullptr) *poly = savedDesc;
      return kPolyEditRejected;
    };

    // The contour's points and edges by local number: point k is first + k, k = 1 .. n (n the
    // closing point); edge k runs from point k to point k + 1.
    auto P = [&](int32_t k) { return saved.coords[first + k]; };
    std::vector<int32_t> arcIdx(static_cast<size_t>(n) + 1, -1);
    std::vector<Coord> centre(static_cast<size_t>(n) + 1, Coord{0, 0});
    std::vector<double> ang(static_cast<size_t>(n) + 1, 0.0);
    std::vector<Coord> dir(static_cast<size_t>(n) + 1, Coord{0, 0});
    for (int32_t i = 0; i < saved.ArcCount(); ++i) {
      const int32_t k = saved.arcs[i].begInd - first;
      if (k >= 1 && k < n) arcIdx[k] = i;
    }
    for (int32_t k = 1; k < n; ++k) {
      if (arcIdx[k] >= 0) {
        ang[k] = saved.arcs[arcIdx[k]].arcAng;
        Coord b = P(k), e = P(k + 1);
        // Without a centre the edge is treated as straight from here on, and fixArc leaves its
        // sweep alone.
        if (!CalcArcCenter(&b, &e, ang[k], &centre[k])) arcIdx[k] = -1;
      }
      // For an arc this is the direction of its chord, which the turn test below compares with the
      // new chord.
      dir[k] = Unit(P(k), P(k + 1));
    }
    const PolyEditHooks& hooks = PolyEditRoutines();
    if (hooks.offsetPolyVertex == nullptr) return reject();
    // The corner at local vertex j of its edge before and its edge after, moved as asked.
    auto corner = [&](int32_t j, bool movePrev, bool moveNext, Coord* out) {
      // For j = 1 the edge before is n - 1, which ends at the closing point. j must stay below n,
      // as P(j + 1) is read: for j = n - 1 that is the closing point, equal to point 1.
      const int32_t pe = WrapVertexIndex(j - 1, n);
      return hooks.offsetPolyVertex(P(pe), P(j), P(j + 1), arcIdx[pe], centre[pe], ang[pe], arcIdx[j], centre[j],
                                    ang[j], movePrev, moveNext, d, false, out);
    };
    auto fixArc = [&](int32_t k, Coord b, Coord e) {
      if (arcIdx[k] < 0) return;
      FixArcAngle(b, e, centre[k], ang[k], arcIdx[k], &bufs->arcs[arcIdx[k]].arcAng);
    };
    std::vector<Coord> np(static_cast<size_t>(n) + 1);
    for (int32_t k = 1; k <= n; ++k) np[k] = P(k);
    const int32_t v = vertex - first;
    if (singleEdge) {
      const int32_t p = WrapVertexIndex(v - 1, n), q = WrapVertexIndex(v + 1, n);
      Coord newV, newQ;
      // The first corner slides along the edge before and the second along the edge after, so both
      // neighbours keep their lines and just change length. The results are stored after both have
      // succeeded.
      if (!corner(v, false, true, &newV) || !corner(q, true, false, &newQ)) return reject();
      np[v] = newV;
      np[q] = newQ;
      // The closing point must follow point 1 before the sweeps are refitted, since edge n - 1
      // ends there.
      np[n] = np[1];
      fixArc(p, np[p], np[v]);
      fixArc(q, np[q], np[q + 1]);
      fixArc(v, np[v], np[q]);
    } else {
      for (int32_t j = 1; j < n; ++j) {
        // Corners are computed from the saved points, not from np, so one already moved does not
        // influence the next.
        if (!corner(j, true, true, &np[j])) return reject();
      }
      np[n] = np[1];
      for (int32_t k = 1; k < n; ++k) fixArc(k, np[k], np[k + 1]);
    }
    for (int32_t k = 1; k <= n; ++k) bufs->coords[first + k] = np[k];

    const PolySubRec beforeDrop = poly != nullptr ? *poly : PolySubRec{};
    // This has to follow the refitting, because removing entries shifts the arc numbers that
    // arcIdx holds. An edge that loses its arc becomes straight.
    DropFlatArcs(poly, &bufs->arcs);

    // Turn test: an edge whose direction turned round.
    int32_t keptDir = 0;
    bool movedReversed = false;
    for (int32_t k = 1; k < n; ++k) {
      Coord a = np[k], b = np[k + 1];
      // An edge shrunk to nothing has no direction and counts neither as kept nor as turned.
      if (DistCoord(&a, &b) <= kMinTurnLen) continue;
      Coord u = Unit(a, b);
      bool reversed = std::hypot(u.x - dir[k].x, u.y - dir[k].y) >= kReversed;
      if (reversed && singleEdge && k == v) movedReversed = true;
      if (!reversed) ++keptDir;
    }
    // The area test alone would miss a contour pushed through itself both ways. A 10 by 4
    // rectangle moved inward by 6 becomes -2 by -8: its area is positive again, but no edge kept
    // its direction.
    if (movedReversed || keptDir == 0) return reject();
    // A contour whose orientation flipped was moved through itself (an edge pushed past the opposite
    // side keeps its own direction while its neighbours turn round): the element would be inside out.
    const double newArea = ContourAreas(*bufs)[c];
    // The same rectangle moved inward by 3 becomes 4 by -2: two edges keep their direction, so the
    // turn test passes, but the area has changed sign.
    if (areas[c] != 0.0 && (newArea > 0.0) != (areas[c] > 0.0)) return reject();

    PolyEditStatus st = CleanPolySelfInters(poly, bufs, testOnly, wantMap, oldToNew, newToOld);
    if (st == 0 && bufs->ContourCount() > 1) {
      // One vertex outside the first contour is enough; a vertex on its edge does not count.
      for (int32_t k = bufs->ends[1] + 1; k <= bufs->PointCount(); ++k) {
        if (PtInContour(1, bufs->ends[1], *bufs, bufs->coords[k]) == 0) {
          st = kPolyEditSplit;
          break;
        }
      }
    }
    if (st != kPolyEditDone && st != kPolyEditSplit && poly != nullptr) *poly = beforeDrop;
    return st;
  } catch (const std::bad_alloc&) {
    return kPolyEditFailed;
  }
}

namespace {

// Takes the contours that lie outside the first one out of the result into SplitTables(), with
// their vertex pairs marked for a new element.
void PrepPolySplit(PolyBufs* p, std::vector<int32_t>* newToOld) {
  // The whole result is kept before anything is removed, as the new elements are built from it.
  g_split.poly = *p;
  g_split.newToOld = *newToOld;
  g_split.separate.assign(p->ends.size(), 0);
  std::vector<PolyRenumber>& pairs = EditVertexMap();
  // Going from the last contour down leaves the numbers of the contours still to be tested
  // unchanged. With ends 0, 5, 10, 15 and contour 2 separate, vertex 12 becomes 7 and the ends
  // become 0, 5, 10.
  for (int32_t c = p->ContourCount(); c >= 2; --c) {
    const int32_t first = p->ends[c - 1] + 1, last = p->ends[c];
    if (PtInContour(1, p->ends[1], *p, p->coords[first]) != 0) continue;
    g_split.separate[c] = 1;
    const int32_t count = last - first + 1;
    p->arcs.erase(std::remove_if(p->arcs.begin(), p->arcs.end(),
                                 [&](const PolyArc& a) { return a.begInd >= first && a.begInd <= last; }),
                  p->arcs.end());
    for (PolyArc& a : p->arcs) {
      if (a.begInd > last) {
        a.begInd -= count;
        a.endInd -= count;
      }
    }
    p->coords.erase(p->coords.begin() + first, p->coords.begin() + last + 1);
    if (static_cast<int32_t>(newToOld->size()) > last) {
      newToOld->erase(newToOld->begin() + first, newToOld->begin() + last + 1);
    }
    for (PolyRenumber& r : pairs) {
      if (r.elemInd != 0) continue;
      // A marked pair keeps its vertex number. Nothing below it has been removed yet, so that is
      // still its number in the whole result, by which SplitPolyOwner finds it.
      if (r.vertex >= first && r.vertex <= last) r.elemInd = -1;
      else if (r.vertex > last) r.vertex -= count;
    }
    for (int32_t k = c + 1; k <= p->ContourCount(); ++k) p->ends[k] -= count;
    p->ends.erase(p->ends.begin() + c);
  }
  g_split.valid = true;
}

}  // namespace

PolyEditStatus OffsetPolyEdge(PolySubRec* poly, int32_t vertex, bool singleEdge, double distance, bool cleanOnly) {
  try {
    PolyBufs bufs;
    if (poly == nullptr || !ReadPolyBufs(*poly, &bufs)) {
      Beep(1);
      return kPolyEditFailed;
    }
    if (cleanOnly) {
      const int32_t c = ContourOfVertex(bufs, vertex);
      if (c == 0) return kPolyEditRejected;
      const int32_t removed = RemovePolyDupPts(&bufs, c, &g_cleanToOld);
      // The closing point is not counted, so a triangle with its 4 points passes. The block has
      // not been written yet and stays as it was.
      if (bufs.ends[c] - bufs.ends[c - 1] - 1 < 3) {
        SetMemFullFlag();
        return kPolyEditRejected;
      }
      if (removed > 0) {
        if (!ReplacePolyMemo(poly->poly, bufs.coords.data(), bufs.ends.data(), bufs.arcs.data(), bufs.PointCount(),
                             bufs.ContourCount(), bufs.ArcCount())) {
          return kPolyEditFailed;
        }
        poly->pointCount = bufs.PointCount();
        poly->arcCount = bufs.ArcCount();
      }
      return kPolyEditDone;
    }

    const int32_t oldCount = bufs.PointCount();
    std::vector<int32_t> oldToNew(static_cast<size_t>(oldCount) + 1), newToOld;
    oldToNew[0] = oldCount;
    for (int32_t k = 1; k <= oldCount; ++k) oldToNew[k] = k;
    // Cleared before the attempt, so that a rejected offset leaves no tables of an earlier one.
    g_split = SplitTablesRec{};
    g_newToOld.clear();
    // The offset changes the counts of this copy; the caller's descriptor follows only once the
    // block has been replaced, so the two agree.
    PolySubRec work = *poly;
    PolyEditStatus st = OffsetContourEdge(&work, vertex, singleEdge, distance, &bufs, false, true, &oldToNew, &newToOld);
    if (st == kPolyEditFailed || st == kPolyEditRejected) return st;
    if (st == kPolyEditDone && std::fabs(distance) < kMinDist) return st;  // nothing moved

    std::vector<PolyRenumber>& pairs = EditVertexMap();
    // One pair per old vertex: element 0 stands for the edited element, whose index is filled in
    // later, and vertex 0 for a vertex that is gone.
    pairs.assign(static_cast<size_t>(oldCount), PolyRenumber{0, 0});
    if (st != kPolyEditGone) {
      for (int32_t k = 1; k <= oldCount; ++k) pairs[k - 1] = {0, oldToNew[k]};
    }
    CurPolyEdit().hasTable = true;
    // The pairs must be filled by now, and the map and block still unwritten, because this takes
    // the separate pieces out of all of them.
    if (st == kPolyEditSplit) PrepPolySplit(&bufs, &newToOld);
    g_newToOld = newToOld;
    if (st != kPolyEditGone) {
      if (!ReplacePolyMemo(poly->poly, bufs.coords.data(), bufs.ends.data(), bufs.arcs.data(), bufs.PointCount(),
                           bufs.ContourCount(), bufs.ArcCount())) {
        return kPolyEditFailed;
      }
      poly->pointCount = bufs.PointCount();
      poly->contourCount = bufs.ContourCount();
      poly->arcCount = bufs.ArcCount();
      if (st == kPolyEditSplit) g_split.desc = *poly;
    }
    if (g_warnFlag == 0) Beep(1);
    return st;
  } catch (const std::bad_alloc&) {
    return kPolyEditFailed;
  }
}

/*
 * Collects section polygons with a pen per edge in five shared arrays, joins the skins of
 * composites at corners and hands out fills and edge lines. InitSectPolys must succeed first;
 * AddSectPoly then sorts the edges into faces and ends and appends, and FlushSectPolys merges
 * corners, calls the fill callback, breaks the outlines into segments, merges seams and calls the
 * line callback. Array items count from 1. A polygon or segment is removed by setting its pen to
 * 0, so the records stay where they are and indices held elsewhere remain valid.
 */
#include "views3d/output/sect_polys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/dyn_arrays.h"
#include "base/user_break.h"

namespace {

constexpr int16_t kSectFail = -1111;
// Used as an absolute distance between coordinates; only the face test in AddSectPoly scales it by
// the edge's length.
constexpr double kSectEps = 0.00001;

// Item 0 of a polygon's points and pens is unused: point j lies at firstPoint + j for j from 1 to
// nPoints, and the pen there belongs to the edge from j to j + 1. The contour ends start with a 0
// and count within the polygon, so ends {0, 5, 9} mean points 1..5 and 6..9.
struct SectPolyRec {
  int16_t pen;  // 0: removed
  int16_t facePenT;
  int16_t facePenU;
  int16_t endPen;
  int16_t layer;
  int16_t kind;
  int16_t fillInd;
  int16_t skinCount;  // 0: not composite; -1 on merged polygons
  uint8_t flagA;
  uint8_t composite;
  uint8_t plainFill;
  // 0 for plain fills and for polygons whose two faces were not both found, 2 otherwise; corner
  // bands get 0, 1 or 255. It is passed on to the fill callback.
  uint8_t dirCode;
  int16_t skinIndex;
  // The sum t + u, the distance between the two faces. The corner merge steps inwards by it, and
  // the bands it makes carry 0.
  double thickness;
  double originX, originY;
  int32_t elemId;
  int32_t nContours;
  int32_t firstEnd;
  int32_t nPoints;
  int32_t firstPoint;
};

// Carries the sort keys of its polygon along, so the seam merge can order and compare segments
// without looking the polygon up.
struct SectSegRec {
  int16_t pen;
  int16_t layer;
  int16_t kind;
  int16_t skinIndex;
  int32_t elemId;
  int32_t spare;
  Coord begin;  // the end with the smaller y
  Coord end;
};

// gSectPoints and gSectPens always grow by the same number of items, which lets one firstPoint
// index both.
DynArr gSectPolys{}, gSectPoints{}, gSectPens{}, gSectEnds{}, gSectSegs{};
bool gSectHasComposite = false, gSectHasSkins = false;
// 0 lets every element through. The filter acts only at the flush, so polygons of other elements
// are still collected, and InitSectPolys leaves it as it stands.
int32_t gSectElemFilter = 0;

// Yields a pointer into the array's own storage. Code that goes on to append copies the record
// first instead of holding such a pointer while the array can grow.
template <typename T>
T* SectAt(const DynArr& arr, int32_t index) {
  return reinterpret_cast<T*>(DynArrItemPtr(&arr, index));
}

// The five counts, to put the collection back as it was when an append fails half way.
struct SectCounts {
  int32_t polys, points, pens, ends, segs;
};

SectCounts SectTakeCounts() {
  return SectCounts{gSectPolys.count, gSectPoints.count, gSectPens.count, gSectEnds.count, gSectSegs.count};
}

// Takes the smaller count, so that a rollback can only shorten an array and never exposes items
// that were not appended.
void SectRollBack(const SectCounts& c) {
  gSectPolys.count = std::min(gSectPolys.count, c.polys);
  gSectPoints.count = std::min(gSectPoints.count, c.points);
  gSectPens.count = std::min(gSectPens.count, c.pens);
  gSectEnds.count = std::min(gSectEnds.count, c.ends);
  gSectSegs.count = std::min(gSectSegs.count, c.segs);
}

bool SectReady() {
  return gSectPolys.hdl != nullptr && gSectPoints.hdl != nullptr && gSectPens.hdl != nullptr &&
         gSectEnds.hdl != nullptr && gSectSegs.hdl != nullptr;
}

// Whether ends[0..nContours] rise from 0 to nPoints, each contour holding at least one point.
bool SectContoursFit(int32_t nContours, const int32_t* ends, int32_t nPoints) {
  if (nContours < 1 || nPoints < 1 || ends == nullptr || ends[0] != 0 || ends[nContours] != nPoints) return false;
  for (int32_t k = 1; k <= nContours; ++k) {
    // Equal neighbours would be an empty contour: {0, 4, 4} with 4 points passes the test of the
    // two outer values but is refused here.
    if (ends[k] <= ends[k - 1]) return false;
  }
  return true;
}

// Appends the record and its contours, points and edge pens; the record's firstEnd and firstPoint
// are set here. On failure everything appended is taken back.
int16_t SectAppend(SectPolyRec rec, const int32_t* ends, const Coord* coords, const int16_t* pens) {
  if (!SectReady()) return kSectFail;
  const SectCounts before = SectTakeCounts();
  const int32_t ip = AddDynArrItems(&gSectPolys, 1);
  // A failed step passes -1 down the chain, so no later array is touched and the single test of ig
  // below catches a failure of any of the four.
  const int32_t ie = ip < 0 ? -1 : AddDynArrItems(&gSectEnds, rec.nContours + 1);
  const int32_t ic = ie < 0 ? -1 : AddDynArrItems(&gSectPoints, rec.nPoints + 1);
  const int32_t ig = ic < 0 ? -1 : AddDynArrItems(&gSectPens, rec.nPoints + 1);
  // Points and pens share firstPoint, so a differing start would pair edges with the wrong pens;
  // it counts as a failure too.
  if (ig < 0 || ic != ig) {
    SectRollBack(before);
    return kSectFail;
  }
  rec.firstEnd = ie;
  rec.firstPoint = ic;
  std::memcpy(SectAt<int32_t>(gSectEnds, ie), ends, sizeof(int32_t) * static_cast<size_t>(rec.nContours + 1));
  std::memcpy(SectAt<Coord>(gSectPoints, ic), coords, sizeof(Coord) * static_cast<size_t>(rec.nPoints + 1));
  std::memcpy(SectAt<int16_t>(gSectPens, ig), pens, sizeof(int16_t) * static_cast<size_t>(rec.nPoints + 1));
  *SectAt<SectPolyRec>(gSectPolys, ip) = rec;
  return 0;
}

// ---- Corner merge ----

struct SectItem {
  int32_t rec;  // polygon index
  int32_t row;
  double xmin, xmax, ymin, ymax;
};

// Orders from the bottom up, and from left to right where the y ranges overlap. Polygons that only
// touch within eps count as apart: y ranges 0..3 and 3..6 put the first one before the second.
bool SectItemBefore(const SectItem& a, const SectItem& b) {
  if (a.ymax - kSectEps < b.ymin) return true;
  if (b.ymax - kSectEps < a.ymin) return false;
  if (a.xmax - kSectEps < b.xmin) return true;
  return false;
}

struct SectBandPoly {
  std::vector<Coord> pts;  // closed: the last equals the first
  // One pen per point, for the edge that leaves it; the closing point has pen 0 because no edge
  // follows.
  std::vector<int16_t> pens;
};

// Keeps P[from..to] with their pens, closed by repeating the first point, dropping points closer
// than eps to the one kept before them (their pen replaces that point's pen).
SectBandPoly SectBuildBand(const Coord* p, const int16_t* pens, int from, int to) {
  SectBandPoly out;
  for (int k = from; k <= to + 1; ++k) {
    const Coord pt = k <= to ? p[k] : p[from];
    const int16_t pen = k <= to ? pens[k] : 0;
    if (!out.pts.empty() && std::fabs(pt.x - out.pts.back().x) < kSectEps &&
        std::fabs(pt.y - out.pts.back().y) < kSectEps) {
      // The edge into the dropped point has no length, so the kept point must take the pen of the
      // edge that really leaves the spot. For A, A, B with pens 0 and 7, the edge from A to B gets
      // 7. A whole corner outline depends on this, as its points 3 and 4 coincide.
      if (k <= to) out.pens.back() = pen;
      continue;
    }
    out.pts.push_back(pt);
    out.pens.push_back(pen);
  }
  // The closing point repeats the first one exactly.
  if (out.pts.size() >= 2) {
    out.pts.back() = out.pts.front();
    out.pens.back() = 0;
  }
  return out;
}

// Appends the band polygons in place of polygon recIndex; when any cannot be appended nothing is
// changed.
bool SectReplaceByBands(int32_t recIndex, const std::vector<SectBandPoly>& bands, const uint8_t* dirCodes) {
  // Copied because the appends below may grow gSectPolys; each band starts from this copy and
  // inherits its layer, fill, element and skin index.
  const SectPolyRec old = *SectAt<SectPolyRec>(gSectPolys, recIndex);
  const SectCounts before = SectTakeCounts();
  bool any = false;
  for (size_t b = 0; b < bands.size(); ++b) {
    const SectBandPoly& band = bands[b];
    // Points without the closing repeat; a polygon needs three.
    if (band.pts.size() < 4) continue;
    SectPolyRec rec = old;
    // The face and end pens are already spread over the band's edges, so the record no longer
    // needs them.
    rec.facePenT = rec.facePenU = rec.endPen = 0;
    rec.skinCount = -1;
    rec.flagA = 1;
    rec.composite = 1;
    rec.thickness = 0;
    rec.dirCode = dirCodes[b];
    rec.nContours = 1;
    rec.nPoints = static_cast<int32_t>(band.pts.size());
    // Puts the unused item 0 in front, as SectAppend copies nPoints + 1 items.
    std::vector<Coord> coords(1, Coord{0, 0});
    coords.insert(coords.end(), band.pts.begin(), band.pts.end());
    std::vector<int16_t> pens(1, 0);
    pens.insert(pens.end(), band.pens.begin(), band.pens.end());
    const int32_t ends[2] = {0, rec.nPoints};
    if (SectAppend(rec, ends, coords.data(), pens.data()) < 0) {
      SectRollBack(before);
      return false;
    }
    any = true;
  }
  // The old polygon goes only when a band has taken its place. If all bands were too small to
  // keep, it stays and is drawn as before.
  if (any) SectAt<SectPolyRec>(gSectPolys, recIndex)->pen = 0;
  return true;
}

// Rebuilds the row items[first..last) of mode 1..4 into corner bands.
void SectRowToBands(const std::vector<SectItem>& items, size_t first, size_t last, int mode) {
  // The items are sorted from left to right, so the first and last give the row's width. Its
  // height is taken from the first item alone.
  const double xmin = items[first].xmin, xmax = items[last - 1].xmax;
  const double ymin = items[first].ymin, ymax = items[first].ymax;
  const bool fromLeft = mode == 1 || mode == 2;
  const bool down = mode == 1 || mode == 3;  // the band's legs run from Y0 downwards
  // (x0, y0) is the outer corner of the current skin and moves inwards by each thickness, so the
  // skins become nested angles. In mode 1, with x 0..10, y 0..20 and thicknesses 4 and 6, the
  // first skin runs from (0, 20) to the inner corner (4, 16), the second from there to (10, 10).
  double x0 = fromLeft ? xmin : xmax;
  double y0 = down ? ymax : ymin;
  const double farX = fromLeft ? xmax : xmin;
  const double farY = down ? ymin : ymax;
  const size_t count = last - first;
  for (size_t n = 0; n < count; ++n) {
    // Starts with the outermost skin: the leftmost in modes 1 and 2, the rightmost in modes 3 and
    // 4.
    const size_t k = fromLeft ? first + n : last - 1 - n;
    const SectPolyRec rec = *SectAt<SectPolyRec>(gSectPolys, items[k].rec);
    const double j = rec.thickness;
    double m = fromLeft ? x0 + j : x0 - j;
    double l = down ? y0 - j : y0 + j;
    bool clamped = false;
    const int16_t f = rec.facePenT, e = rec.endPen;
    int16_t u = rec.facePenU;
    // A skin thicker than the space left is cut off at the far side of the row, in x and y
    // separately.
    if (fromLeft ? m > farX : m < farX) {
      m = farX;
      clamped = true;
    }
    if (down ? l < farY : l > farY) {
      l = farY;
      clamped = true;
    }
    // No room is left, or the skin has no thickness. This skin and those further in are removed,
    // since a band of no width cannot be drawn.
    if (std::fabs(y0 - l) < kSectEps || std::fabs(x0 - m) < kSectEps) {
      for (size_t r = n; r < count; ++r) {
        const size_t kk = fromLeft ? first + r : last - 1 - r;
        SectAt<SectPolyRec>(gSectPolys, items[kk].rec)->pen = 0;
      }
      return;
    }
    int16_t fp = f, up = u;
    // The inner face now lies on the row's far side and is no longer a joint between skins, so it
    // takes the end pen. The inner face is the U side in modes 1 and 2 and the T side in modes 3
    // and 4.
    if (clamped) {
      if (mode == 1 || mode == 2) {
        up = e;
      } else {
        fp = e;
      }
    }
    // Points 0..3 outline the vertical leg and 4..7 the horizontal arm. Both contain the slanted
    // line between outer and inner corner, and point 7 equals point 0, so the points also read as
    // one angle-shaped outline.
    Coord p[8];
    int16_t pens[8];
    const double sideX = fromLeft ? xmax : xmin;
    switch (mode) {
      case 1:
      case 3: {
        if (mode == 1) {
          p[0] = {x0, y0};
          p[1] = {x0, ymin};
          p[2] = {m, ymin};
        } else {
          p[0] = {m, l};
          p[1] = {m, ymin};
          p[2] = {x0, ymin};
        }
        if (mode == 1) {
          p[3] = p[4] = {m, l};
          p[5] = {sideX, l};
          p[6] = {sideX, y0};
          p[7] = {x0, y0};
        } else {
          p[3] = p[4] = {x0, y0};
          p[5] = {sideX, y0};
          p[6] = {sideX, l};
          p[7] = {m, l};
        }
        // The T pen goes to the left side of the leg and the U pen to the right, in all four
        // modes. The zeros at 3 and 7 are the slanted joint between leg and arm, which must not
        // show as a line.
        const int16_t pp[8] = {fp, e, up, 0, up, e, fp, 0};
        std::copy(pp, pp + 8, pens);
        break;
      }
      default: {  // modes 2 and 4
        if (mode == 2) {
          p[0] = {m, l};
          p[1] = {m, ymax};
          p[2] = {x0, ymax};
          p[3] = p[4] = {x0, y0};
          p[5] = {sideX, y0};
          p[6] = {sideX, l};
          p[7] = {m, l};
        } else {
          p[0] = {x0, y0};
          p[1] = {x0, ymax};
          p[2] = {m, ymax};
          p[3] = p[4] = {m, l};
          p[5] = {sideX, l};
          p[6] = {sideX, y0};
          p[7] = {x0, y0};
        }
        const int16_t pp[8] = {up, e, fp, 0, fp, e, up, 0};
        std::copy(pp, pp + 8, pens);
        break;
      }
    }
    std::vector<SectBandPoly> bands;
    // The leg, or the undivided outline, gets 0; only the arm gets 255 or 1, depending on the
    // mode.
    uint8_t dirCodes[2] = {0, static_cast<uint8_t>(mode == 1 || mode == 4 ? 255 : 1)};
    // A plain or cut-off skin needs no division at the corner. Point 7 is left out because
    // SectBuildBand closes the outline with point 0.
    if (clamped || rec.plainFill != 0) {
      bands.push_back(SectBuildBand(p, pens, 0, 6));
    } else {
      bands.push_back(SectBuildBand(p, pens, 0, 3));
      bands.push_back(SectBuildBand(p, pens, 4, 7));
    }
    SectReplaceByBands(items[k].rec, bands, dirCodes);
    x0 = m;
    y0 = l;
  }
}

// The items of one group in rows, each row of mode 1..4 rebuilt into bands.
void SectMergeGroup(std::vector<SectItem>& items) {
  std::sort(items.begin(), items.end(), SectItemBefore);
  int32_t row = 0;
  // A row is measured by its first item. After an item with y 0..3 the limit is 2.99999, so one
  // starting at y 3 opens the next row and one starting at 0 stays.
  double limit = items[0].ymax - kSectEps;
  items[0].row = 0;
  for (size_t k = 1; k < items.size(); ++k) {
    if (items[k].ymin > limit) {
      ++row;
      limit = items[k].ymax - kSectEps;
    }
    items[k].row = row;
  }
  double gxmin = items[0].xmin, gxmax = items[0].xmax;
  for (const SectItem& it : items) {
    gxmin = std::min(gxmin, it.xmin);
    gxmax = std::max(gxmax, it.xmax);
  }
  // Row r holds items[starts[r] .. starts[r + 1]).
  std::vector<size_t> starts;
  for (size_t k = 0; k < items.size(); ++k) {
    if (k == 0 || items[k].row != items[k - 1].row) starts.push_back(k);
  }
  // The closing entry lets starts[r + 1] serve for the last row as well.
  starts.push_back(items.size());
  const size_t rows = starts.size() - 1;
  std::vector<int> modes(rows, 0);
  bool touchesPrev = false;
  for (size_t r = 0; r < rows; ++r) {
    const SectItem& f = items[starts[r]];
    const SectItem& l = items[starts[r + 1] - 1];
    // Only a row flush with one side of the group and short of the other can form a corner. A row
    // over the full width, or touching neither side, keeps mode 0 and is left alone.
    const bool atLeft = f.xmin - kSectEps < gxmin;
    const bool atRight = l.xmax + kSectEps > gxmax;
    const bool touchesNext = r + 1 < rows && f.ymax + kSectEps > items[starts[r + 1]].ymin;
    if (atLeft && !atRight) {
      // A row below wins over a row above. In a group with x 0..10, a row with x 0..2 and y 3..9
      // on top of one with y 0..3 gets mode 1, its legs running down.
      modes[r] = touchesPrev ? 1 : touchesNext ? 2 : 0;
    } else if (!atLeft && atRight) {
      modes[r] = touchesPrev ? 3 : touchesNext ? 4 : 0;
    }
    touchesPrev = touchesNext;
  }
  for (size_t r = 0; r < rows; ++r) {
    if (modes[r] != 0) SectRowToBands(items, starts[r], starts[r + 1], modes[r]);
  }
}

void SectCornerMerge() {
  // Fixed before the loop: bands are appended behind n, so they are never taken up again as skins
  // to merge.
  const int32_t n = gSectPolys.count;
  if (n < 2) return;
  SectPolyRec* base = SectAt<SectPolyRec>(gSectPolys, 1);
  // Only the records move. Their contours and points stay in place, because firstEnd and
  // firstPoint travel with the record.
  std::sort(base, base + n, [](const SectPolyRec& a, const SectPolyRec& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.elemId != b.elemId) return static_cast<uint32_t>(a.elemId) < static_cast<uint32_t>(b.elemId);
    // Polygons that are not composite sort before the skins, so that the order stays strict.
    const int32_t sa = a.skinCount != 0 ? a.skinIndex : INT32_MIN;
    const int32_t sb = b.skinCount != 0 ? b.skinIndex : INT32_MIN;
    return sa < sb;
  });
  int32_t i = 1;
  while (i <= n) {
    if (CheckInterrupt(false)) return;
    const SectPolyRec rec = *SectAt<SectPolyRec>(gSectPolys, i);
    if (rec.pen == 0 || rec.kind < 1) {
      ++i;
      continue;
    }
    // The sort puts kinds in rising order, so nothing mergeable can follow.
    if (rec.kind > 1) return;
    if (rec.composite == 0 || rec.skinCount == 0) {
      ++i;
      continue;
    }
    int32_t last = i;
    while (last + 1 <= n && SectAt<SectPolyRec>(gSectPolys, last + 1)->elemId == rec.elemId) ++last;
    if (last == i) {
      ++i;
      continue;
    }
    std::vector<SectItem> items;
    bool fits = true;
    for (int32_t g = i; g <= last && fits; ++g) {
      const SectPolyRec& pr = *SectAt<SectPolyRec>(gSectPolys, g);
      const int32_t* ends = SectAt<int32_t>(gSectEnds, pr.firstEnd);
      if (pr.nContours < 1 || pr.nPoints < 1 || ends == nullptr || ends[0] != 0 || ends[1] < 1 ||
          ends[1] > pr.nPoints) {
        fits = false;
        break;
      }
      // Only the first contour sets the extent; further contours of the polygon do not count here.
      const Coord* pts = SectAt<Coord>(gSectPoints, pr.firstPoint);
      SectItem it{g, 0, pts[1].x, pts[1].x, pts[1].y, pts[1].y};
      for (int32_t k = 2; k <= ends[1]; ++k) {
        it.xmin = std::min(it.xmin, pts[k].x);
        it.xmax = std::max(it.xmax, pts[k].x);
        it.ymin = std::min(it.ymin, pts[k].y);
        it.ymax = std::max(it.ymax, pts[k].y);
      }
      items.push_back(it);
    }
    if (!fits) {
      ++i;
      continue;
    }
    SectMergeGroup(items);
    i = last + 1;
  }
}

// ---- Seam merge ----

// A cluster number per value: values sorted, a new cluster where the gap to the one before exceeds
// eps, so that values within eps of each other sort as equal and the order stays strict.
std::vector<int32_t> SectClusters(const std::vector<double>& values) {
  // Sorts positions, not values, so that the result can be read by original position: {5, 1, 1}
  // gives {1, 0, 0}. The gap is measured to the neighbour, so 0, 0.000008 and 0.000016 form one
  // cluster although the outer two are more than eps apart.
  std::vector<int32_t> order(values.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int32_t>(k);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return values[a] < values[b]; });
  std::vector<int32_t> cluster(values.size(), 0);
  int32_t c = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && values[order[k]] - values[order[k - 1]] > kSectEps) ++c;
    cluster[order[k]] = c;
  }
  return cluster;
}

// The begin of a segment is its lower end, not its left one, so the x values can come in either
// order.
void SectXExtent(const SectSegRec& s, double* lo, double* hi) {
  *lo = std::min(s.begin.x, s.end.x);
  *hi = std::max(s.begin.x, s.end.x);
}

void SectSeamMerge() {
  const int32_t n = gSectSegs.count;
  if (n < 2) return;
  SectSegRec* seg = SectAt<SectSegRec>(gSectSegs, 1);
  std::vector<double> by(n), ey(n);
  for (int32_t k = 0; k < n; ++k) {
    by[k] = seg[k].begin.y;
    ey[k] = seg[k].end.y;
  }
  // Comparing y values with a tolerance inside the sort could make a equal b and b equal c but not
  // a equal c, which std::sort does not allow. Cluster numbers avoid this.
  const std::vector<int32_t> bc = SectClusters(by), ec = SectClusters(ey);
  std::vector<int32_t> order(n);
  for (int32_t k = 0; k < n; ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const SectSegRec &sa = seg[a], &sb = seg[b];
    if (sa.kind != sb.kind) return sa.kind < sb.kind;
    if (sa.elemId != sb.elemId) return static_cast<uint32_t>(sa.elemId) < static_cast<uint32_t>(sb.elemId);
    if (sa.pen != sb.pen) return sa.pen < sb.pen;
    if (bc[a] != bc[b]) return bc[a] < bc[b];
    if (ec[a] != ec[b]) return ec[a] < ec[b];
    if (sa.skinIndex != sb.skinIndex) return sa.skinIndex < sb.skinIndex;
    // The original order settles ties, which makes the result repeatable.
    return a < b;
  });
  std::vector<SectSegRec> sorted(n);
  for (int32_t k = 0; k < n; ++k) sorted[k] = seg[order[k]];
  std::copy(sorted.begin(), sorted.end(), seg);

  for (int32_t i = 0; i < n; ++i) {
    const SectSegRec& s = seg[i];
    if (s.pen == 0 || s.kind < 1) continue;
    if (s.kind > 1) return;
    // Only horizontal segments are merged.
    if (std::fabs(s.begin.y - s.end.y) > kSectEps) continue;
    int32_t last = i;
    while (last + 1 < n) {
      const SectSegRec& o = seg[last + 1];
      if (o.elemId != s.elemId || o.pen != s.pen || o.skinIndex != s.skinIndex) break;
      // The segments are sorted by rising y, so testing the upper side is enough to end the run.
      if (o.begin.y > s.begin.y + kSectEps || o.end.y > s.begin.y + kSectEps) break;
      ++last;
    }
    if (last == i) continue;
    int32_t a = i, b = i + 1;
    // Of three or more segments at one height, a pair with the same extent among the first three
    // is preferred, since it cancels completely. Without one, the first and last are paired.
    if (last - i + 1 > 2) {
      double lo[3], hi[3];
      for (int q = 0; q < 3; ++q) SectXExtent(seg[i + q], &lo[q], &hi[q]);
      auto same = [&](int p, int q) { return std::fabs(lo[p] - lo[q]) + std::fabs(hi[p] - hi[q]) < kSectEps; };
      if (same(0, 1)) {
        b = i + 1;
      } else if (same(0, 2)) {
        b = i + 2;
      } else if (same(1, 2)) {
        a = i + 1;
        b = i + 2;
      } else {
        b = last;
      }
    }
    double alo, ahi, blo, bhi;
    SectXExtent(seg[a], &alo, &ahi);
    SectXExtent(seg[b], &blo, &bhi);
    // Where the two overlap, the line is a joint inside the composite and disappears; only the
    // parts covered by one of them remain. Extents 0..6 and 4..10 become 0..4 and 6..10, while
    // 0..10 and 4..10 leave 0..4 and remove the second. Equal extents remove both, and segments
    // that merely touch keep their lengths.
    if (blo <= ahi && bhi >= alo) {
      const double l1 = std::min(alo, blo), l2 = std::max(alo, blo);
      const double h1 = std::min(ahi, bhi), h2 = std::max(ahi, bhi);
      if (l1 + kSectEps < l2) {
        seg[a].begin.x = l1;
        seg[a].end.x = l2;
      } else {
        seg[a].pen = 0;
        seg[a].begin.x = seg[a].end.x = l1;
      }
      if (h1 + kSectEps < h2) {
        seg[b].begin.x = h1;
        seg[b].end.x = h2;
      } else {
        seg[b].pen = 0;
        seg[b].begin.x = seg[b].end.x = h1;
      }
    }
  }
}

int16_t SectAddSeg(const SectPolyRec& rec, int16_t pen, Coord p, Coord q) {
  const int32_t k = AddDynArrItems(&gSectSegs, 1);
  if (k < 0) return kSectFail;
  SectSegRec s{pen, rec.layer, rec.kind, rec.skinIndex, rec.elemId, 0, p, q};
  // begin is the end with the smaller y; with equal y the edge's second point comes first.
  if (q.y <= p.y) std::swap(s.begin, s.end);
  *SectAt<SectSegRec>(gSectSegs, k) = s;
  return 0;
}

}  // namespace

// Returns a reference, so the caller sets the filter by assignment.
int32_t& SectElemFilter() { return gSectElemFilter; }

void FreeSectPolys() {
  FreeDynArr(&gSectPolys);
  FreeDynArr(&gSectPoints);
  FreeDynArr(&gSectPens);
  FreeDynArr(&gSectEnds);
  FreeDynArr(&gSectSegs);
}

int16_t InitSectPolys() {
  gSectHasComposite = false;
  gSectHasSkins = false;
  // Dropping the old arrays first lets a second call start a new collection.
  FreeSectPolys();
  if (InitDynArr(&gSectPolys, 10, sizeof(SectPolyRec)) < 0 || InitDynArr(&gSectPoints, 100, sizeof(Coord)) < 0 ||
      InitDynArr(&gSectPens, 100, sizeof(int16_t)) < 0 || InitDynArr(&gSectEnds, 100, sizeof(int32_t)) < 0 ||
      InitDynArr(&gSectSegs, 10, sizeof(SectSegRec)) < 0) {
    FreeSectPolys();
    return kSectFail;
  }
  return 0;
}

int16_t AddSectPoly(const SectPolyInput& in) {
  // coords, and edgePens when given, must hold nPoints + 1 items with the first one unused.
  if (in.coords == nullptr || !SectContoursFit(in.nContours, in.ends, in.nPoints)) return kSectFail;
  SectPolyRec rec{};
  rec.pen = in.pen;
  rec.facePenT = in.facePenT;
  rec.facePenU = in.facePenU;
  rec.endPen = in.endPen;
  rec.layer = in.layer;
  rec.kind = in.kind;
  rec.fillInd = in.fillInd;
  rec.skinCount = in.skinCount;
  rec.flagA = in.flagA;
  rec.composite = in.composite;
  rec.plainFill = in.plainFill;
  rec.dirCode = in.plainFill != 0 ? 0 : 2;
  rec.skinIndex = in.skinIndex;
  rec.thickness = in.t + in.u;
  rec.originX = in.originX;
  rec.originY = in.originY;
  rec.elemId = in.elemId;
  rec.nContours = in.nContours;
  rec.nPoints = in.nPoints;

  std::vector<int16_t> pens(static_cast<size_t>(in.nPoints) + 1, in.defaultEdgePen);
  if (in.edgePens != nullptr) pens.assign(in.edgePens, in.edgePens + in.nPoints + 1);
  // No edge joins one contour to the next.
  for (int32_t k = 0; k < in.nContours; ++k) pens[in.ends[k]] = 0;
  bool onT = false, onU = false;
  // Without any face or end pen the edges are not examined, so the default or given pens and the
  // dirCode set above stay.
  if (in.facePenT > 0 || in.facePenU > 0 || in.endPen > 0) {
    for (int32_t c = 1; c <= in.nContours; ++c) {
      for (int32_t k = in.ends[c - 1] + 1; k < in.ends[c]; ++k) {
        const Coord& a = in.coords[k];
        const Coord& b = in.coords[k + 1];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        // An edge without length has no direction and would fit a face by chance.
        if (len < kSectEps) continue;
        const double tol = len * kSectEps;
        // The distances of both ends along the direction: face T lies at t, face U at -u. With
        // direction (0, 1), t 2 and u 1, an edge along y = 2 is on T, one along y = -1 on U, and
        // the rest are ends.
        const double p1 = in.dirX * a.x + in.dirY * a.y, p2 = in.dirX * b.x + in.dirY * b.y;
        if (std::fabs(p1 - in.t) < tol && std::fabs(p2 - in.t) < tol) {
          if (in.facePenT > 0) pens[k] = in.facePenT;
          // Counts as found even when facePenT is 0 and the edge keeps its pen, as dirCode depends
          // on the shape and not on the pens.
          onT = true;
        } else if (std::fabs(p1 + in.u) < tol && std::fabs(p2 + in.u) < tol) {
          if (in.facePenU > 0) pens[k] = in.facePenU;
          onU = true;
        } else if (in.endPen > 0) {
          pens[k] = in.endPen;
        }
      }
    }
    if (in.plainFill == 0 && !(onT && onU)) rec.dirCode = 0;
  }
  if (SectAppend(rec, in.ends, in.coords, pens.data()) < 0) return kSectFail;
  // The flags are set only after the append, so a refused polygon cannot switch the merges on.
  if (in.composite != 0) gSectHasComposite = true;
  if (in.skinCount > 0) gSectHasSkins = true;
  return 0;
}

int16_t FlushSectPolys(int16_t titleIndex, SectFillProc fillProc, View3DLineProc lineProc, void* ctx) {
  if (!SectReady()) return kSectFail;
  BeginInterruptible(true);
  if (gSectHasComposite && gSectHasSkins) SectCornerMerge();
  // Counted after the corner merge, so the new bands are filled and outlined too.
  const int32_t nPolys = gSectPolys.count;
  LongOpNextPhase(titleIndex, nPolys);
  int16_t result = 0;
  for (int32_t i = 1; i <= nPolys; ++i) {
    LongOpSetValue(i);
    if (CheckInterrupt(false)) break;
    const SectPolyRec rec = *SectAt<SectPolyRec>(gSectPolys, i);
    if ((gSectElemFilter != 0 && gSectElemFilter != rec.elemId) || rec.pen == 0) continue;
    if (fillProc != nullptr) {
      // Contours and points are passed as pointers into the arrays, not as copies, with item 0 of
      // the points unused.
      const SectFillOut fill{rec.pen,
                             rec.layer,
                             rec.elemId,
                             rec.fillInd,
                             rec.plainFill,
                             rec.dirCode,
                             Coord{rec.originX, rec.originY},
                             rec.nContours,
                             SectAt<int32_t>(gSectEnds, rec.firstEnd),
                             rec.nPoints,
                             SectAt<Coord>(gSectPoints, rec.firstPoint)};
      result = fillProc(ctx, &fill);
      if (result < 0) break;
    }
    // Stops before the last point, which has no successor. AddSectPoly set pen 0 at the end of
    // each earlier contour, so no line leads from one contour to the next.
    for (int32_t j = 1; j < rec.nPoints; ++j) {
      const int16_t pen = *SectAt<int16_t>(gSectPens, rec.firstPoint + j);
      if (pen <= 0) continue;
      const Coord p = *SectAt<Coord>(gSectPoints, rec.firstPoint + j);
      const Coord q = *SectAt<Coord>(gSectPoints, rec.firstPoint + j + 1);
      if (SectAddSeg(rec, pen, p, q) < 0) {
        result = kSectFail;
        break;
      }
    }
    if (result < 0) break;
  }
  // Needs the segments of all polygons, because a seam is shared by two of them; hence the lines
  // go out in a pass of their own.
  if (gSectHasComposite) SectSeamMerge();

  const int32_t nSegs = gSectSegs.count;
  Line line{};
  InitOutLineRec(&line, 1);
  for (int32_t i = 1; i <= nSegs && result >= 0; ++i) {
    LongOpSetValue(nPolys + i);
    if (CheckInterrupt(false)) break;
    const SectSegRec s = *SectAt<SectSegRec>(gSectSegs, i);
    if (s.pen == 0) continue;
    // Pens above 255 are held at 255 to fit the record's one byte; 300 would otherwise wrap to 44.
    const uint8_t pen8 = static_cast<uint8_t>(std::clamp<int16_t>(s.pen, 0, 255));
    std::memcpy(&line, &pen8, 1);
    line.head.layer = s.layer;
    line.beg = s.begin;
    line.end = s.end;
    // Set before the callback runs, so that the current element matches the line being drawn.
    CurBodyElemId() = s.elemId;
    if (lineProc != nullptr) result = lineProc(ctx, &line, s.begin.x, s.begin.y, s.end.x, s.end.y);
  }
  // A user break leaves the loops without an error in result, so it is turned into a failure here,
  // before EndInterruptible closes the bracket.
  if (IsInterrupted()) result = kSectFail;
  EndInterruptible(false);
  return result < 0 ? kSectFail : 0;
}

// A flush does not empty the arrays. Afterwards the counts still include removed polygons and
// segments, along with the bands added by the corner merge.
int32_t SectPolyCount() { return gSectPolys.count; }
int32_t SectPointCount() { return gSectPoints.count; }
int32_t SectEndCount() { return gSectEnds.count; }
int32_t SectSegCount() { return gSectSegs.count; }
bool SectHasComposite() { return gSectHasComposite; }
bool SectHasSkins() { return gSectHasSkins; }

// Removed polygons are returned as well, recognisable by pen 0. On false, out is left untouched.
bool GetSectPoly(int32_t index, SectPolyView* out) {
  if (index < 1 || index > gSectPolys.count) return false;
  const SectPolyRec& r = *SectAt<SectPolyRec>(gSectPolys, index);
  *out = SectPolyView{r.pen,      r.facePenT,  r.facePenU, r.endPen,   r.layer,   r.kind,
                      r.fillInd,  r.skinCount, r.flagA,    r.composite, r.plainFill, r.dirCode,
                      r.skinIndex, r.thickness, r.elemId,   r.nContours, r.nPoints};
  return true;
}

int16_t SectEdgePen(int32_t index, int32_t j) {
  if (index < 1 || index > gSectPolys.count) return -1;
  const SectPolyRec& r = *SectAt<SectPolyRec>(gSectPolys, index);
  // The last point is accepted although no edge leaves it; the flush never draws the pen stored
  // there.
  if (j < 1 || j > r.nPoints) return -1;
  return *SectAt<int16_t>(gSectPens, r.firstPoint + j);
}

/*
 * Finds visible surfaces and edges with a depth grid that sweeps the model from left to right in
 * vertical bands. For each band the polygons are first written into the grid, where the largest
 * depth wins, and the cells they win can be painted through the shade sink. The edges are then
 * sampled against that same grid, and their visible runs become pieces collected per body. Bands
 * must run in ascending order, because each takes over the last two grid columns of the one
 * before, and edge runs that cross a border wait in a shared list. The polygon planes have to be
 * prepared before the first band.
 */
#include "views3d/passes/hline_bands.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/report_lines.h"
#include "base/user_break.h"
#include "views3d/passes/hline_pieces.h"
#include "views3d/passes/hline_planes.h"

namespace hline {

namespace {

constexpr double kScanEps = 0.00001;
// Upper limit of edge runs carried over a band border. When the list is full, a run is closed at
// the border and the next band starts a new one there.
constexpr int32_t kOpenEdges = 200;

BandShadeSink gShadeSink{};

// Columns and rows count from 1 and a column's rows lie together, so element 0 is unused and
// neighbouring columns can be copied as one block. With 100 rows, column 3, row 5 is element 205.
int32_t Cell(const BandGrid& g, int32_t c, int32_t r) { return (c - 1) * g.ny + r; }

// The contours of a polygon in view space (each closed by a copy of its first point); false when a
// polygon edge names no vertex of the body.
bool PgonContours(const ModelBody& b, const m3d::UBodyRec& u, const ModelPgon& pg,
                  std::vector<std::vector<ScanPt>>* out) {
  out->clear();
  out->emplace_back();
  const int32_t nVert = b.vertLast - b.vertFirst + 1;
  if (!PgonEdgesInBody(b.pedgFirst, b.pedgLast, pg.pedgFirst, pg.pedgLast)) return false;
  for (int32_t k = pg.pedgFirst; k <= pg.pedgLast; ++k) {
    const int32_t off = m3d::GetCurPedgVert(b.edgeFirst, b.edgeLast, b.pedgFirst + k);
    // An entry of -1 separates contours, such as an outline and its holes; the other values are
    // vertex numbers counted from 0 within the body.
    if (off == -1) {
      out->emplace_back();
      continue;
    }
    if (off < 0 || off >= nVert) return false;
    m3d::UVertRec* v;
    m3d::GetUVert(&v, b.vertFirst + off + u.vertOffset);
    out->back().push_back(ScanPt{v->x, v->y});
  }
  for (std::vector<ScanPt>& c : *out) {
    if (!c.empty()) c.push_back(c.front());
  }
  return true;
}

struct OpenEdge {
  int32_t serial;
  double t;
};

}  // namespace

void SetBandShadeSink(const BandShadeSink* sink) { gShadeSink = sink != nullptr ? *sink : BandShadeSink{}; }

BandGrid MakeBandGrid(const double limits[6], int16_t bands) {
  BandGrid g{};
  const int32_t nb = std::clamp<int32_t>(bands, 1, 1000);
  double xmin = limits[0], xmax = limits[3], ymin = limits[1], ymax = limits[4];
  if (!(xmax - xmin > 0)) {
    const double c = 0.5 * (xmin + xmax);
    xmin = c - 0.0005;
    xmax = c + 0.0005;
  }
  if (!(ymax - ymin > 0)) {
    const double c = 0.5 * (ymin + ymax);
    ymin = c - 0.0005;
    ymax = c + 0.0005;
  }
  const double w = xmax - xmin, h = ymax - ymin;
  // The slight excess, together with the start a little left of the model, lets the bands reach
  // past both borders. For a width of 100 from 0 and 4 bands, each is 25.0005 wide and they cover
  // -0.001 to 100.001.
  g.bw = w / nb * 1.00002;
  // Solves bw / q = h / ny with ny = kBandCells / (q + 2), which makes the cells about square. If
  // kBandCells were 8, a band of 1 by 1 would give q = 8 / (1 + 3) = 2, so 4 columns, 2 rows and
  // cells of 0.5 by 0.5.
  const double q = std::ceil(g.bw / ((h + std::sqrt(h * (g.bw * kBandCells + h))) * (1.0 / kBandCells)));
  double nx = std::isfinite(q) ? q + 2 : 3;
  // At least 3 columns keep the divisor nx - 2 above zero, and at most half the cells keep two
  // rows or more, which the sampling between neighbouring rows needs.
  nx = std::clamp(nx, 3.0, static_cast<double>(kBandCells / 2));
  g.nx = static_cast<int32_t>(nx);
  g.ny = kBandCells / g.nx;
  g.cw = g.bw / (g.nx - 2);
  g.ch = h / g.ny;
  g.thin = g.cw * 0.001;
  g.xmin = xmin;
  g.ymin = ymin;
  g.ymax = ymax;
  g.width = w;
  g.height = h;
  return g;
}

// Collects the y values where the vertical line at X crosses the outlines, sorted so that
// successive pairs bound the inside. Contours are mixed on purpose: an outline crossed at 0 and 3
// with a hole at 1 and 2 gives the spans 0..1 and 2..3.
void ListScanCrossings(const std::vector<std::vector<ScanPt>>& contours, double X, std::vector<double>* out) {
  out->clear();
  const double e = kScanEps;
  for (const std::vector<ScanPt>& c : contours) {
    const size_t m = c.size();  // points 0..m-2, point m-1 closes
    if (m < 3) continue;
    size_t lastSeg = m - 2;     // segments 0..lastSeg (segment i from point i to i+1)
    for (size_t i = 0; i <= lastSeg; ++i) {
      const ScanPt& a = c[i];
      const ScanPt& b = c[i + 1];
      const ScanPt& prev = i == 0 ? c[m - 2] : c[i - 1];
      if ((a.x - X > e && b.x - X > e) || (a.x - X < -e && b.x - X < -e)) continue;
      if (std::fabs(a.x - X) < e && ((X - prev.x > e && X - b.x > e) || (X - prev.x < -e && X - b.x < -e))) {
        // The outline only touches the line at a.
        if (i == 0) lastSeg = m - 3;
        else if (!out->empty()) out->pop_back();
      }
      if (std::fabs(b.x - a.x) >= e) {
        const double t = (X - a.x) / (b.x - a.x);
        // The start of a segment is left out and its end taken in, so an outline passing through a
        // vertex on the line counts once and not twice.
        if (t > e && t < 1.00001) out->push_back(a.y + t * (b.y - a.y));
        continue;
      }
      // The segment lies on the line.
      const ScanPt& next = i + 2 < m ? c[i + 2] : c[1];
      const double p = a.x - prev.x, n = next.x - b.x;
      // If the outline goes on to the other side, the entry at a is dropped and only b remains,
      // one crossing. If it turns back to the side it came from, both stay and the segment itself
      // bounds a span.
      if ((n > e && p > -e) || (n < -e && p < e)) {
        if (i == 0) lastSeg = m - 3;
        else if (!out->empty()) out->pop_back();
      }
      out->push_back(b.y);
    }
  }
  std::sort(out->begin(), out->end());
}

// Packs each component into five bits, a sign bit of 16 and a magnitude of 0 to 15 cut down to a
// whole number, with the solid flag on top. The normal (0.5, 0, -1) of a body that is not solid
// gives 7, 0 and 31, so 0x1C1F.
uint16_t PackNormalCode(bool solid, double x, double y, double z) {
  auto five = [](double v) -> uint16_t {
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -1.0, 1.0);
    return v >= 0 ? static_cast<uint16_t>(15 * v) : static_cast<uint16_t>(16 + static_cast<int>(15 * -v));
  };
  return static_cast<uint16_t>((five(x) << 10) | (five(y) << 5) | five(z) | (solid ? 0x8000 : 0));
}

uint16_t GetPgonNormalCode(bool solid, int32_t vectFirst, int32_t ivect) {
  double x = 0, y = 0, z = 1;
  m3d::GetCurPgonNormal(vectFirst, ivect, &x, &y, &z);
  return PackNormalCode(solid, x, y, z);
}

// Writes the polygons that reach into the band into the grid and returns in tol the depth slack
// for the edge samples. Column c is centred at x0 + (c - 1.5) * cw, so columns 1 and nx lie half a
// cell outside the band on either side. Returns 0, or -1111 on a break or when the sink refuses a
// polygon.
int16_t FillBand(const BandGrid& g, int32_t band, int32_t bands, std::vector<double>* buffer, double x0, double x1,
                 double* tol, bool shaded, int16_t pass, bool withShadows) {
  std::vector<double>& cells = *buffer;
  const bool last = band == bands;
  int32_t firstCol = 2;
  double startX = x0;
  if (band <= 1) {
    std::fill(cells.begin() + 1, cells.end(), kEmptyCell);
  } else {
    // The last two columns of the previous band are columns 1 and 2 of this one. They are already
    // complete, so filling and painting start at column 3.
    std::copy(cells.begin() + Cell(g, g.nx - 1, 1), cells.begin() + Cell(g, g.nx - 1, 1) + 2 * g.ny,
              cells.begin() + 1);
    std::fill(cells.begin() + 1 + 2 * g.ny, cells.end(), kEmptyCell);
    firstCol = 3;
    startX = x0 + g.cw;
  }
  const int32_t lastCol = last ? g.nx - 1 : g.nx;
  const double endX = last ? x1 : x1 + g.cw;
  double depthSum = 0;
  int64_t cellCount = 0;
  int32_t base = band * m3d::GetLastBody();
  if (pass == 13) base *= 2;
  int16_t rc = 0;
  std::vector<std::vector<ScanPt>> contours;
  std::vector<double> crossings;
  const bool paint = shaded && gShadeSink.begin != nullptr && gShadeSink.fillRect != nullptr;
  const int32_t n = GetBodyNum();
  for (int32_t j = 1; j <= n && rc == 0; ++j) {
    if (CheckInterrupt(false)) {
      rc = -1111;
      break;
    }
    LongOpSetValue(base + j);
    if (!BodyTakesPart(j, withShadows)) continue;
    m3d::UBodyRec* up;
    const m3d::UBodyRec u = *m3d::GetUBody(&up, j);
    if (u.box[0] > endX || u.box[3] < startX) continue;
    m3d::HBodyRange* rp;
    const m3d::HBodyRange range = *m3d::GetBodyRange(&rp, j);
    if (range.first < 1 || range.last < range.first) continue;
    ModelBody* bp;
    const ModelBody b = *GetCurBody(&bp, j);
    for (int32_t p = range.first; p <= range.last && rc == 0; ++p) {
      const PlaneRec pl = GetPlaneRec(p);
      m3d::UPgonRec* vp;
      const m3d::UPgonRec pb = *m3d::GetUPgon(&vp, pl.pgon + u.pgonOffset);
      if (pb.box[4] - pb.box[1] < g.thin || pb.box[0] > endX || pb.box[3] < startX) continue;
      ModelPgon* pp;
      const ModelPgon pg = *GetCurPgon(&pp, pl.pgon);
      if (!PgonContours(b, u, pg, &contours)) continue;
      // First and last column whose centre lies within the polygon's x range. With x0 = 0 and
      // cells of width 1, a range of 2.2 to 4.7 gives columns 4 to 6, centred at 2.5 to 4.5; a
      // polygon that falls between two centres gives j1 < j0 and is skipped.
      int32_t j0 = pb.box[0] > startX ? static_cast<int32_t>(std::ceil((pb.box[0] - x0) / g.cw + 0.5)) + 1 : firstCol;
      int32_t j1 = pb.box[3] < endX ? static_cast<int32_t>(std::floor((pb.box[3] - x0) / g.cw + 0.5)) + 1 : lastCol;
      j0 = std::max(j0, firstCol);
      j1 = std::min(j1, lastCol);
      if (j1 < j0) continue;
      // The polygon's shade; an image that cannot be drawn into ends the run.
      if (paint && !gShadeSink.begin(GetPgonNormalCode((b.status & kBodySolid) != 0, b.vectFirst, pg.ivect), pg.iumat)) {
        rc = -1111;
        break;
      }
      const bool painting = paint;
      const double dx = pl.f * g.cw, dy = pl.g * g.ch;
      int64_t count = 0;
      for (int32_t col = j0; col <= j1; ++col) {
        const double X = x0 + (col - 1.5) * g.cw;
        ListScanCrossings(contours, X, &crossings);
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
          const double a = crossings[k], bb = crossings[k + 1];
          int32_t r0 = a > g.ymin ? static_cast<int32_t>(std::ceil((a - g.ymin) / g.ch + 0.5)) : 1;
          int32_t r1 = bb < g.ymax ? static_cast<int32_t>(std::floor((bb - g.ymin) / g.ch + 0.5)) : g.ny;
          r0 = std::max(r0, 1);
          r1 = std::min(r1, g.ny);
          if (r1 < r0) continue;
          double y = g.ymin + (r0 - 0.5) * g.ch;
          double depth = pl.f * X + pl.g * y + pl.h;
          count += r1 - r0 + 1;
          double runStart = 0;
          bool inRun = false;
          for (int32_t r = r0; r <= r1; ++r) {
            double& c = cells[static_cast<size_t>(Cell(g, col, r))];
            // Larger depths are nearer, and on a tie the earlier polygon keeps the cell.
            const bool took = c < depth;
            if (took) c = depth;
            if (painting) {
              // Successive rows won by the polygon are joined into one rectangle. When a run ends,
              // y is already the centre of the next row, so half a cell less is the run's upper
              // border.
              if (took && !inRun) {
                inRun = true;
                runStart = y;
              } else if (!took && inRun) {
                inRun = false;
                gShadeSink.fillRect(X - g.cw / 2, runStart - g.ch / 2, X + g.cw / 2, y - g.ch / 2);
              }
            }
            y += g.ch;
            depth += dy;
          }
          if (painting && inRun) gShadeSink.fillRect(X - g.cw / 2, runStart - g.ch / 2, X + g.cw / 2, y - g.ch / 2);
        }
      }
      if (painting && gShadeSink.end != nullptr) gShadeSink.end();
      cellCount += count;
      depthSum += (std::fabs(dy) + std::fabs(dx)) * static_cast<double>(count);
    }
    if (paint && rc == 0 && gShadeSink.bodyDone != nullptr) gShadeSink.bodyDone();
  }
  *tol = cellCount > 0 ? depthSum / static_cast<double>(cellCount) * 0.875 : 0.0;
  m3d::ResetModelAccess();
  if (IsInterrupted()) return -1111;
  return rc;
}

namespace {

struct TraceState {
  const BandGrid* g;
  std::vector<BodyPieces>* lists;
  std::vector<OpenEdge>* open;
  bool withShadows;
};

// Compares a sample with the four cell centres around it. An empty neighbour makes it visible,
// four nearer ones hide it, and a mixed result is settled by interpolation: depths 10 and 20 in
// the two columns, a quarter of the way across, give 12.5, so a sample at 12.5 or more is visible.
bool SampleVisible(const BandGrid& g, const std::vector<double>& cells, double x0, double x, double y, double depth) {
  // Rows are centred half a cell inside the model's lower and upper border: a sample in that half
  // cell is compared with the border row (as if it were repeated) rather than taken as visible, so
  // that an edge along the border of the picture is hidden like any other.
  double rowPos = (y - g.ymin) / g.ch + 0.5;
  if (!(rowPos >= 0) || rowPos > g.ny + 1) return true;
  rowPos = std::clamp(rowPos, 1.0, static_cast<double>(g.ny));
  const double rf = std::min(std::floor(rowPos), static_cast<double>(g.ny - 1));
  const double colPos = (x - x0) / g.cw + 1.5;
  const double cf = std::floor(colPos);
  if (!(cf >= 1) || cf >= g.nx) return true;
  const auto r = static_cast<int32_t>(rf);
  const auto c = static_cast<int32_t>(cf);
  const double v[4] = {cells[static_cast<size_t>(Cell(g, c, r))], cells[static_cast<size_t>(Cell(g, c + 1, r))],
                       cells[static_cast<size_t>(Cell(g, c, r + 1))], cells[static_cast<size_t>(Cell(g, c + 1, r + 1))]};
  int above = 0;
  for (double d : v) {
    if (d == kEmptyCell) return true;
    if (d > depth) ++above;
  }
  if (above == 0) return true;
  if (above == 4) return false;
  const double fx = colPos - cf, fy = rowPos - rf;
  const double interp = (v[0] * (1 - fx) + v[1] * fx) * (1 - fy) + (v[2] * (1 - fx) + v[3] * fx) * fy;
  return !(interp > depth);
}

int32_t FindOpen(const std::vector<OpenEdge>& open, int32_t serial) {
  for (size_t i = 0; i < open.size(); ++i) {
    if (open[i].serial == serial) return static_cast<int32_t>(i);
  }
  return -1;
}

// Traces the edges of the bodies that reach into the band. 0 or -1111.
int16_t TraceBandEdges(const TraceState& st, int32_t band, const std::vector<double>& cells, double x0, double x1,
                       double tol) {
  const BandGrid& g = *st.g;
  std::vector<OpenEdge>& open = *st.open;
  // Numbers the edges across all bodies and identifies a carried run in the next band. The number
  // must therefore come out the same in each band, which is why skipped bodies still add their
  // edge count.
  int32_t serial = 0;
  int16_t err = 0;
  const bool softShown = GetViewOpt10();
  const int32_t n = GetBodyNum();
  for (int32_t i = 1; i <= n && err == 0; ++i) {
    if (CheckInterrupt(false)) {
      err = -1111;
      break;
    }
    LongOpSetValue(band * m3d::GetLastBody() * 2 + i);
    ModelBody* bp;
    const ModelBody b = *GetCurBody(&bp, i);
    const int32_t nEdges = b.edgeFirst > 0 && b.edgeLast >= b.edgeFirst ? b.edgeLast - b.edgeFirst + 1 : 0;
    if (!BodyTakesPart(i, st.withShadows)) {
      serial += nEdges;
      continue;
    }
    m3d::UBodyRec* up;
    const m3d::UBodyRec u = *m3d::GetUBody(&up, i);
    if (!(u.box[3] >= x0 && u.box[0] <= x1) && nEdges > 0) {
      serial += nEdges;
      continue;
    }
    const bool endsHere = x1 >= u.box[3];
    BodyPieces& pieces = (*st.lists)[static_cast<size_t>(i)];
    if (u.hEdgeFirst == -1) {
      // Marks the body as started, with empty ranges. The clean-up below and the last loop of
      // RunBandPasses look for -2 to find bodies that still have to be flushed.
      SetUBodyHRanges(i, -2, -3, -2, -3);
      if (InitBodyPieces(&pieces, nEdges, b.vertLast - b.vertFirst + 1) != 0) {
        err = -1111;
        break;
      }
    }
    const int32_t nVert = b.vertLast - b.vertFirst + 1;
    for (int32_t k = b.edgeFirst; k <= b.edgeLast && err == 0 && nEdges > 0; ++k) {
      ++serial;
      ModelEdge* ep;
      const ModelEdge edge = *GetCurEdge(&ep, k);
      if ((edge.status & kEdgeNotDrawn) != 0) continue;
      int16_t* w;
      if (!softShown && (*m3d::GetUEdge(&w, k + u.edgeOffset) & m3d::kUEdgeSoftHidden) != 0) continue;
      if (edge.v1 < 0 || edge.v1 >= nVert || edge.v2 < 0 || edge.v2 >= nVert) continue;
      m3d::UVertRec* vp;
      const m3d::UVertRec va = *m3d::GetUVert(&vp, b.vertFirst + edge.v1 + u.vertOffset);
      const m3d::UVertRec vb = *m3d::GetUVert(&vp, b.vertFirst + edge.v2 + u.vertOffset);
      const double pa[3] = {va.x, va.y, va.z}, pb[3] = {vb.x, vb.y, vb.z};
      SetPieceEdge(pa, pb, b.vertFirst + edge.v1 + u.vertOffset, b.vertFirst + edge.v2 + u.vertOffset);
      const bool swap = pb[0] < pa[0];
      const double* A = swap ? pb : pa;
      const double* B = swap ? pa : pb;
      // An edge that starts exactly on the right border is left to the next band.
      if (A[0] >= x1 || B[0] < x0) continue;
      const double ex = B[0] - A[0], ey = B[1] - A[1], ez = B[2] - A[2];
      auto atX = [&](double x, double out[3]) {
        const double t = ex > 0 ? (x - A[0]) / ex : 0;
        out[0] = x;
        out[1] = A[1] + t * ey;
        out[2] = A[2] + t * ez;
      };
      auto atT = [&](double t, double out[3]) {
        out[0] = A[0] + t * ex;
        out[1] = A[1] + t * ey;
        out[2] = A[2] + t * ez;
      };
      double s[3], e[3];
      int32_t gi = -1;
      if (A[0] < x0) {
        atX(x0, s);
        gi = FindOpen(open, serial);
      } else {
        s[0] = A[0];
        s[1] = A[1];
        s[2] = A[2];
      }
      const bool continues = B[0] > x1;
      if (!continues) {
        e[0] = B[0];
        e[1] = B[1];
        e[2] = B[2];
      } else {
        atX(x1, e);
      }
      const double dx = e[0] - s[0], dy = e[1] - s[1], dz = e[2] - s[2];
      const bool byY = std::fabs(dy) >= dx;
      const double len = byY ? std::fabs(dy) : dx;
      const double step = byY ? g.ch : g.cw;
      if (len <= g.thin && gi < 0) continue;
      // Samples are about one cell apart along the longer direction: with cells of 1 by 1, an edge
      // part of 3 across and 8 down gets 8 steps and 9 samples.
      const int32_t ns = std::max<int32_t>(1, static_cast<int32_t>(std::floor(len / step + 0.5)));
      bool runOpen = false, carried = false;
      double runStart[3] = {0, 0, 0};
      int32_t runStartK = 0;
      if (gi >= 0) {
        atT(open[static_cast<size_t>(gi)].t, runStart);
        runOpen = true;
        carried = true;
      }
      auto sampleAt = [&](int32_t k, double out[3]) {
        const double f = static_cast<double>(k) / ns;
        out[0] = s[0] + f * dx;
        out[1] = s[1] + f * dy;
        out[2] = s[2] + f * dz;
      };
      auto dropOpen = [&] {
        const int32_t at = FindOpen(open, serial);
        if (at >= 0) open.erase(open.begin() + at);
      };
      for (int32_t si = 0; si <= ns && err == 0; ++si) {
        double q[3];
        sampleAt(si, q);
        // The slack moves the sample nearer, so that an edge is not hidden by the rounded depths
        // of the polygons it borders.
        const bool vis = SampleVisible(g, cells, x0, q[0], q[1], q[2] + tol);
        if (vis) {
          if (!runOpen) {
            runOpen = true;
            carried = false;
            runStartK = si;
            std::copy(q, q + 3, runStart);
          }
        } else if (runOpen) {
          // The piece ends at the last visible sample: visible at 2 to 5 and hidden at 6 gives a
          // piece from 2 to 5. A new run made of sample 0 alone is dropped, while a carried one is
          // closed there, as it began in an earlier band.
          if (si > 1 || carried) {
            double endPt[3];
            sampleAt(std::max(si - 1, 0), endPt);
            err = AddEdgePiece(edge.color, k, edge.status, runStart, endPt, &pieces);
          }
          if (carried) dropOpen();
          runOpen = false;
          carried = false;
        }
      }
      if (runOpen && err == 0) {
        const int32_t at = FindOpen(open, serial);
        // A run visible right through the band keeps its entry, and with it the original start.
        if (continues && at >= 0 && carried) continue;
        if (continues && static_cast<int32_t>(open.size()) < kOpenEdges) {
          // The start is kept as a parameter of the whole edge, taken along its longer direction
          // so that the division is by the larger extent.
          const double t = std::fabs(ey) < ex ? (runStart[0] - A[0]) / ex : (runStart[1] - A[1]) / ey;
          if (at >= 0) open.erase(open.begin() + at);
          open.push_back(OpenEdge{serial, std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0});
          continue;
        }
        if (!(ns > 1 && runStartK == ns && !carried)) err = AddEdgePiece(edge.color, k, edge.status, runStart, e, &pieces);
        if (carried) dropOpen();
      }
    }
    if (err == 0 && endsHere) {
      err = FlushBodyPieces(i, &pieces, false, 0);
      // A flushed body is done for this run.
    }
  }
  m3d::ResetModelAccess();
  // After a failure the bodies still marked as started are flushed with -1111 in place of 0, and
  // the caller gets -1111 whatever the cause was.
  if (err != 0 || IsInterrupted()) {
    for (int32_t i = 1; i <= n; ++i) {
      m3d::UBodyRec* up;
      const m3d::UBodyRec u = *m3d::GetUBody(&up, i);
      if (u.hEdgeFirst == -2 && (u.status & m3d::kUBodyNoView) == 0) {
        FlushBodyPieces(i, &(*st.lists)[static_cast<size_t>(i)], false, -1111);
      }
    }
    return -1111;
  }
  return 0;
}

}  // namespace

// Prepares the planes, then fills and traces band after band. Edges are traced only when slot 7 is
// set to run; otherwise just the grid and the shading are done. A progress display that was
// already open is used but not closed.
int16_t RunBandPasses(int16_t text, int16_t pass, int16_t bands, bool shaded, bool withShadows) {
  const bool hidden = m3d::GetSlotRun(7) != 0;
  const int32_t n = GetBodyNum();
  std::vector<BodyPieces> lists;
  try {
    lists.resize(static_cast<size_t>(n) + 1);
  } catch (...) {
    return -1111;
  }
  m3d::SizeHePgos(true);
  if (hidden) m3d::SizeHEdges(m3d::GetUEdgeNum(), m3d::GetUVertNum());
  const bool ownProgress = !LongOpIsShown();
  if (ownProgress) LongOpStart(text, hidden ? 3 : 2, 600);
  LongOpNextPhase(71, n);
  const int32_t nb = std::clamp<int32_t>(bands, 1, 1000);
  // The piece tolerance is set here from the model limits, as the vector pass sets it.
  SetPieceTolerance(PieceToleranceOfLimits());
  auto stop = [&] {
    if (ownProgress) LongOpStop();
    for (BodyPieces& p : lists) FreeBodyPieces(&p);
  };
  if (PrepPgonPlanes(false, withShadows) != 0) {
    stop();
    // A user break says nothing; a failure is reported.
    return IsInterrupted() ? -1111 : ReportMsgInd(50);
  }
  double limits[6];
  m3d::GetModelLimits(limits);
  const BandGrid g = MakeBandGrid(limits, static_cast<int16_t>(nb));
  std::vector<double> cells;
  std::vector<OpenEdge> open;
  try {
    cells.assign(kBandCells + 1, kEmptyCell);
    open.reserve(kOpenEdges);
  } catch (...) {
    stop();
    return ReportMsgInd(51);
  }
  double x0 = g.xmin - g.width * 0.00001;
  LongOpNextPhase(71, m3d::GetLastBody() * nb * 2);
  TraceState st{&g, &lists, &open, withShadows};
  int16_t rc = 0;
  for (int32_t i = 1; i <= nb && rc == 0; ++i) {
    const double x1 = x0 + g.bw;
    double tol = 0;
    rc = FillBand(g, i, nb, &cells, x0, x1, &tol, shaded, pass, withShadows);
    // Tracing needs the grid, borders and slack of this very band, so it directly follows the
    // fill, before the next one overwrites the cells.
    if (hidden && rc == 0) rc = TraceBandEdges(st, i, cells, x0, x1, tol);
    x0 = x1;
  }
  // Bodies whose right end lay beyond the last band border are flushed now.
  for (int32_t i = 1; i <= n && hidden && rc == 0; ++i) {
    m3d::UBodyRec* up;
    if (m3d::GetUBody(&up, i)->hEdgeFirst == -2) rc = FlushBodyPieces(i, &lists[static_cast<size_t>(i)], false, 0);
  }
  stop();
  m3d::SizeHePgos(false);
  if (IsInterrupted()) return -1111;
  if (hidden) m3d::SetModelFlag(m3d::GetHEdgeNum() > 0);
  return rc;
}

}  // namespace hline

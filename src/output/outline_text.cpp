/*
 * Draws a text in an outline font as pen strokes, hatching or filled polygons, one character after
 * another. PlotOutlineText takes each glyph as a stream of 16-bit opcodes from a per-face cache,
 * which is filled by running the glyph walk with the core's outline hooks redirected to a stream
 * writer. OLInterpret draws the stream and records its points; filling, hatching and underlining
 * then work on those points through scan-line crossings. Recorded points stay in glyph units,
 * already slanted, and OLPlace converts them only when something is plotted. The face cache, the
 * stream target and the hooks are shared state.
 */
#include "output/outline_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "database/record_store.h"
#include "base/draw_modes.h"
#include "base/glyph_outlines.h"
#include "output/font_registry.h"
#include "output/plot_text.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/script_text.h"

namespace {

// Marks the start of a contour in the flat point list. Glyph coordinates come from 16-bit values,
// so no real point gets near it, and the test below uses a limit ten times closer to zero instead
// of an exact comparison.
constexpr double kSeparator = -1e11;
constexpr double kSeparatorTest = -1e10;
// Sideways shift per unit of height: a point 1000 units above the baseline moves 225 units to the
// right.
constexpr double kItalicLean = 0.225;
constexpr int32_t kMaxChords = 32;
constexpr double kEps = 0.0001;

bool OLSeparator(double v) { return v < kSeparatorTest; }

// A developer diagnostic line.
template <typename... A>
void OLDebug(const char* fmt, A... args) {
  char line[160];
  std::snprintf(line, sizeof line, fmt, args...);
  WriteDebugMsg(line);
}

// One text's state while its characters are drawn.
struct OLState {
  double ox = 0.0, oy = 0.0;  // the current character's origin
  // Cosine and sine of the text angle.
  double c = 1.0, s = 0.0;
  double scale = 1.0;
  // Stretch along the baseline, applied before the rotation.
  double width = 1.0;
  bool italic = false;
  // OLInterpret switches this off when it ends, so it has to be set again before each glyph.
  bool record = false;
  // The pen position is still followed, but no line is plotted.
  bool noOutline = false;
  double tolerance = 0.0;
  double penX = 0.0, penY = 0.0;
  std::vector<double> pts;  // recorded points (x, y pairs), contours behind separators
};

// Glyph units (after the slant) to plot units.
void OLPlace(const OLState& st, double x, double y, double* px, double* py) {
  *px = st.ox + st.scale * (x * st.width * st.c - y * st.s);
  *py = st.oy + st.scale * (y * st.c + x * st.width * st.s);
}

double OLSlanted(const OLState& st, double x, double y) { return st.italic ? x + kItalicLean * y : x; }

void OLMove(OLState& st, double x, double y) {
  x = OLSlanted(st, x, y);
  // Each move opens a new contour, even when nothing follows it; such a single point is removed
  // later by OLDropDegenerate.
  if (st.record) {
    st.pts.push_back(kSeparator);
    st.pts.push_back(kSeparator);
    st.pts.push_back(x);
    st.pts.push_back(y);
  }
  OLPlace(st, x, y, &st.penX, &st.penY);
}

void OLLine(OLState& st, double x, double y) {
  x = OLSlanted(st, x, y);
  if (st.record) {
    st.pts.push_back(x);
    st.pts.push_back(y);
  }
  double px = 0.0, py = 0.0;
  OLPlace(st, x, y, &px, &py);
  if (!st.noOutline) {
    PlotLine(st.penX, st.penY, px, py);
    SpinBusyCursor();
  }
  // Updated even when the line was not plotted, so that the next line starts at the right place.
  st.penX = px;
  st.penY = py;
}

// Reads a stream of opcodes until its end record; a record cut short by the stream's end ends it.
void OLInterpret(OLState& st, const std::vector<int16_t>& stream) {
  size_t i = 0;
  double curX = 0.0, curY = 0.0, startX = 0.0, startY = 0.0;
  // True when the opcode at i and its n operands all lie within the stream.
  auto need = [&](size_t n) { return i + 1 + n <= stream.size(); };
  while (i < stream.size()) {
    const int16_t op = stream[i];
    if (op == kGlyphEnd) break;
    if (op == kGlyphMove && need(2)) {
      // The start is remembered for the close record. These coordinates stay unslanted, since
      // OLMove and OLLine apply the slant themselves and it must not be added twice.
      curX = startX = stream[i + 1];
      curY = startY = stream[i + 2];
      OLMove(st, curX, curY);
      i += 3;
    } else if (op == kGlyphLine && need(2)) {
      curX = stream[i + 1];
      curY = stream[i + 2];
      OLLine(st, curX, curY);
      i += 3;
    } else if ((op == kGlyphQuad && need(4)) || (op == kGlyphCubic && need(6))) {
      const int k = op == kGlyphQuad ? 2 : 3;
      // Point 0 is the current point, which the record does not repeat; the record holds the
      // control points and then the end point.
      double px[4] = {curX}, py[4] = {curY};
      for (int j = 1; j <= k; ++j) {
        px[j] = stream[i + 2 * j - 1];
        py[j] = stream[i + 2 * j];
      }
      // The length of the control polygon is never less than that of the curve, so the chord count
      // errs towards more chords.
      double legs = 0.0;
      for (int j = 1; j <= k; ++j) legs += std::hypot(px[j] - px[j - 1], py[j] - py[j - 1]);
      const int32_t n = CurveChordCount(st.scale, legs, st.tolerance);
      // Only the inner points are computed. The end point is taken from the record afterwards, so
      // the curve meets the next segment exactly; with n = 1 the curve becomes one straight line.
      for (int32_t m = 1; m < n; ++m) {
        const double t = static_cast<double>(m) / n, u = 1.0 - t;
        double bx = 0.0, by = 0.0;
        if (k == 2) {
          bx = u * u * px[0] + 2 * u * t * px[1] + t * t * px[2];
          by = u * u * py[0] + 2 * u * t * py[1] + t * t * py[2];
        } else {
          bx = u * u * u * px[0] + 3 * u * u * t * px[1] + 3 * u * t * t * px[2] + t * t * t * px[3];
          by = u * u * u * py[0] + 3 * u * u * t * py[1] + 3 * u * t * t * py[2] + t * t * t * py[3];
        }
        OLLine(st, bx, by);
      }
      curX = px[k];
      curY = py[k];
      OLLine(st, curX, curY);
      i += 1 + 2 * static_cast<size_t>(k);
    } else if (op == kGlyphClose) {
      // A contour that already ended on its start gets no extra edge of length zero.
      if (curX != startX || curY != startY) OLLine(st, startX, startY);
      curX = startX;
      curY = startY;
      i += 1;
    } else {
      // An unknown opcode (or a record cut short) ends the glyph: nothing after it can be trusted.
      OLDebug("UNDEFINED INSTRUCTION %d", op);
      break;
    }
  }
  st.record = false;
}

// Removes the contours whose points all lie within kEps of their first point.
void OLDropDegenerate(std::vector<double>* pts) {
  std::vector<double> kept;
  size_t i = 0;
  const size_t n = pts->size();
  while (i + 1 < n) {
    size_t j = i + 2;
    while (j + 1 < n && !OLSeparator((*pts)[j])) j += 2;
    // [i, j) is a separator and its contour
    bool degenerate = true;
    // A separator with no point behind it skips this test and is dropped as well.
    if (j - i >= 4) {
      const double fx = (*pts)[i + 2], fy = (*pts)[i + 3];
      for (size_t k = i + 4; k + 1 < j; k += 2) {
        if (std::fabs((*pts)[k] - fx) > kEps || std::fabs((*pts)[k + 1] - fy) > kEps) {
          degenerate = false;
          break;
        }
      }
    }
    if (!degenerate) kept.insert(kept.end(), pts->begin() + static_cast<ptrdiff_t>(i), pts->begin() + static_cast<ptrdiff_t>(j));
    i = j;
  }
  *pts = std::move(kept);
}

// One hit of a scan line: the coordinate along the line, and the contour's index by separator
// count, which matches the index in OLContours for the same points.
struct OLCrossing {
  double at;
  int32_t contour;
};

// The crossings of the line axis = value (axis 0: x, 1: y) with every edge of the contours, the
// other coordinate interpolated; sorted smallest first. First end included, second excluded.
std::vector<OLCrossing> ScanContours(const std::vector<double>& pts, double value, int axis) {
  std::vector<OLCrossing> out;
  int32_t contour = -1;
  const size_t n = pts.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    if (OLSeparator(pts[2 * i])) {
      ++contour;
      continue;
    }
    // The first point behind a separator has no edge leading to it.
    if (i == 0 || OLSeparator(pts[2 * (i - 1)])) continue;
    const double a0 = pts[2 * (i - 1) + axis], a1 = pts[2 * i + axis];
    const double b0 = pts[2 * (i - 1) + 1 - axis], b1 = pts[2 * i + 1 - axis];
    // Half-open, so a vertex where the contour passes through the line is counted once and not for
    // both its edges: an edge from 0 to 10 is hit at 0 but not at 10.
    const bool inside = (a0 <= value && value < a1) || (a1 < value && value <= a0);
    if (!inside || a0 == a1) continue;
    // Linear interpolation: for the edge (0, 0) to (10, 20) and x = 5 the crossing is at y = 10.
    out.push_back(OLCrossing{b0 + (b1 - b0) * (value - a0) / (a1 - a0), contour});
  }
  // An odd count is only reported; the list is returned as it is.
  if (out.size() % 2 != 0) WriteDebugMsg("The contour is not closed!");
  std::sort(out.begin(), out.end(), [](const OLCrossing& p, const OLCrossing& q) { return p.at < q.at; });
  return out;
}

// Contour j's points (x, y pairs) without its separator.
std::vector<std::vector<double>> OLContours(const std::vector<double>& pts) {
  std::vector<std::vector<double>> out;
  for (size_t i = 0; i + 1 < pts.size(); i += 2) {
    if (OLSeparator(pts[i])) {
      out.emplace_back();
      continue;
    }
    // Points ahead of the first separator belong to no contour and are left out.
    if (!out.empty()) {
      out.back().push_back(pts[i]);
      out.back().push_back(pts[i + 1]);
    }
  }
  return out;
}

// The parameter of a point along an edge by its larger extent; 10 (outside) for a point edge.
double OLEdgeParam(double px, double py, double dx, double dy, double x, double y) {
  if (std::fabs(dx) >= kEps) return (x - px) / dx;
  if (std::fabs(dy) >= kEps) return (y - py) / dy;
  return 10.0;
}

// Compares each edge of one contour with each edge of the other, so the cost is the product of
// their point counts. Contours that merely touch within kEps count as crossing.
bool OLContoursCross(const std::vector<double>& a, const std::vector<double>& b) {
  for (size_t i = 2; i + 1 < a.size(); i += 2) {
    const double px = a[i - 2], py = a[i - 1], qx = a[i], qy = a[i + 1];
    for (size_t j = 2; j + 1 < b.size(); j += 2) {
      const double rx = b[j - 2], ry = b[j - 1], tx = b[j], ty = b[j + 1];
      const double d1x = qx - px, d1y = qy - py, d2x = tx - rx, d2y = ty - ry;
      const double det = d1x * d2y - d1y * d2x;
      // Parallel edges have no single meeting point and are passed over, even when they overlap.
      if (std::fabs(det) <= kEps) continue;
      // Solves for the meeting point of the two infinite lines. For (0, 0)-(10, 10) and (0,
      // 10)-(10, 0), det is -200 and u is 0.5, which gives the point (5, 5). The check that
      // follows makes sure it lies on both edges.
      const double u = ((rx - px) * d2y - (ry - py) * d2x) / det;
      const double ix = px + u * d1x, iy = py + u * d1y;
      const double p1 = OLEdgeParam(px, py, d1x, d1y, ix, iy);
      const double p2 = OLEdgeParam(rx, ry, d2x, d2y, ix, iy);
      if (p1 > -kEps && p1 < 1 + kEps && p2 > -kEps && p2 < 1 + kEps) return true;
    }
  }
  return false;
}

tb::Handle OLNewHandle(size_t bytes) { return tb::NewHandle(static_cast<int32_t>(bytes)); }

// Each outer contour with its holes as one polygon.
void OLFillPolygons(const OLState& st) {
  const std::vector<std::vector<double>> cs = OLContours(st.pts);
  const size_t n = cs.size();
  if (n == 0) return;
  // Contours that cross cannot be outline and hole of each other, so the parent search below rules
  // such pairs out.
  std::vector<std::vector<bool>> cross(n, std::vector<bool>(n, false));
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) cross[i][j] = cross[j][i] = OLContoursCross(cs[i], cs[j]);
  }
  // The contour each one is a hole of; -1 means it is an outline of its own.
  std::vector<int32_t> parent(n, -1);
  for (size_t i = 0; i < n; ++i) {
    if (cs[i].size() < 2) continue;
    // The contour is tested at a point along its widest edge, not at a vertex: a vertical line
    // through a vertex (the contour's extreme, or another contour's point at the same x) would be
    // counted once where it only touches, and a hole would be taken for an outline.
    size_t widest = 0;
    for (size_t k = 2; k + 1 < cs[i].size(); k += 2) {
      if (std::fabs(cs[i][k] - cs[i][k - 2]) > std::fabs(cs[i][widest + 2] - cs[i][widest])) widest = k - 2;
    }
    constexpr double kAlong = 0.4142;
    const double x0 = cs[i].size() >= 4 ? cs[i][widest] + kAlong * (cs[i][widest + 2] - cs[i][widest]) : cs[i][0];
    const double y0 = cs[i].size() >= 4 ? cs[i][widest + 1] + kAlong * (cs[i][widest + 3] - cs[i][widest + 1]) : cs[i][1];
    const std::vector<OLCrossing> xs = ScanContours(st.pts, x0, 0);
    std::vector<int32_t> count(n, 0);
    size_t walked = 0;
    // Walks upwards from below to the test point and counts the crossings per contour, stopping
    // early at the contour's own first crossing. For the hole of an O with the outline at 0 and
    // 100 and the hole at 20 and 80, only the outline's crossing at 0 is walked.
    while (walked < xs.size() && xs[walked].at < y0 && xs[walked].contour != static_cast<int32_t>(i)) {
      if (xs[walked].contour >= 0 && static_cast<size_t>(xs[walked].contour) < n) ++count[static_cast<size_t>(xs[walked].contour)];
      ++walked;
    }
    // An even number of crossings means the point lies in empty space, either outside the glyph or
    // within a hole, so the contour starts a polygon of its own.
    if (walked % 2 == 0) continue;
    // Goes back down from the nearest crossing, so the closest enclosing contour wins. An odd
    // count means that contour was entered and not left again below the point.
    for (size_t k = walked; k-- > 0;) {
      const int32_t j = xs[k].contour;
      if (j < 0 || static_cast<size_t>(j) >= n) continue;
      if (!cross[i][static_cast<size_t>(j)] && count[static_cast<size_t>(j)] % 2 == 1) {
        parent[i] = j;
        break;
      }
    }
  }
  for (size_t outer = 0; outer < n; ++outer) {
    if (parent[outer] != -1) continue;
    // Entry 0 of both arrays is a filler, so points count from 1 and each end is the index of a
    // contour's last point. An outline and a hole of 5 points each give the ends 0, 5, 10.
    std::vector<double> pts{0.0, 0.0};
    std::vector<int32_t> ends{0};
    auto add = [&](const std::vector<double>& c) {
      for (size_t k = 0; k + 1 < c.size(); k += 2) {
        double px = 0.0, py = 0.0;
        OLPlace(st, c[k], c[k + 1], &px, &py);
        pts.push_back(px);
        pts.push_back(py);
      }
      ends.push_back(static_cast<int32_t>(pts.size() / 2 - 1));
    };
    add(cs[outer]);
    for (size_t h = 0; h < n; ++h) {
      if (parent[h] == static_cast<int32_t>(outer)) add(cs[h]);
    }
    tb::Handle ph = OLNewHandle(pts.size() * sizeof(double));
    tb::Handle eh = OLNewHandle(ends.size() * sizeof(int32_t));
    // Without memory for both arrays, the one that was obtained is released and the operation is
    // marked aborted; polygons sent earlier stay plotted.
    if (ph == nullptr || eh == nullptr) {
      if (ph != nullptr) tb::DisposeHandle(ph);
      if (eh != nullptr) tb::DisposeHandle(eh);
      gOpAborted() = 1;
      return;
    }
    std::memcpy(*ph, pts.data(), pts.size() * sizeof(double));
    std::memcpy(*eh, ends.data(), ends.size() * sizeof(int32_t));
    PlotPolygon(static_cast<int32_t>(ends.size() - 1), ph, eh);
  }
}

// Vertical hatch strokes spaced by the hatch spacing, zig-zagging.
void OLHatch(const OLState& st, double spacing) {
  // Written as a negation so that a spacing that is not a number is refused too.
  if (!(spacing > 0.0)) return;
  double lo = 0.0, hi = 0.0;
  bool any = false;
  for (size_t i = 2; i + 1 < st.pts.size(); i += 2) {
    // A contour's first point is skipped along with its separator; a closed contour returns to
    // that point, so the extent is still complete.
    if (OLSeparator(st.pts[i]) || OLSeparator(st.pts[i - 2])) continue;
    lo = any ? std::min(lo, st.pts[i]) : st.pts[i];
    hi = any ? std::max(hi, st.pts[i]) : st.pts[i];
    any = true;
  }
  if (!any) return;
  // x is stretched by the width factor when placed, so the step is divided by it beforehand:
  // spacing 10 at width 2 steps by 5 and is plotted 10 apart.
  const double step = spacing / st.width;
  if (!(step > 0.0) || !std::isfinite(step)) return;
  bool upwards = true;
  // The first stroke lies one step inside the left edge: an extent of 0 to 35 with step 10 gives
  // strokes at 10, 20 and 30.
  for (double x = lo + step; x < hi; x += step) {
    const std::vector<OLCrossing> xs = ScanContours(st.pts, x, 0);
    std::vector<std::pair<double, double>> segs;
    for (size_t k = 0; k + 1 < xs.size(); k += 2) segs.emplace_back(xs[k].at, xs[k + 1].at);
    // On the way down the pieces are taken from the top and their ends are swapped, which keeps
    // the pen's travel between strokes short.
    if (!upwards) std::reverse(segs.begin(), segs.end());
    for (const auto& [a, b] : segs) {
      // Pieces no longer than the spacing are left out.
      if (b - a <= spacing) continue;
      double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
      OLPlace(st, x, upwards ? a : b, &x1, &y1);
      OLPlace(st, x, upwards ? b : a, &x2, &y2);
      PlotLine(x1, y1, x2, y2);
    }
    upwards = !upwards;
    if (gOpAborted() != 0) return;
  }
}

// The underline band of one text, drawn level by level.
struct OLUnderline {
  bool on = false;
  double y1 = 0.0, y2 = 0.0;
  double pending[2] = {0.0, 0.0};
};

void OLLevelLine(const OLState& st, double xa, double xb, double y) {
  // Pieces of no or negative length are dropped here, so callers need not check the order of their
  // ends.
  if (!(xb > xa)) return;
  double x1 = 0.0, yy1 = 0.0, x2 = 0.0, yy2 = 0.0;
  OLPlace(st, xa, y, &x1, &yy1);
  OLPlace(st, xb, y, &x2, &yy2);
  PlotLine(x1, yy1, x2, yy2);
}

// A vertical end cap of the band at x, cut where it runs inside the glyph.
void OLCap(const OLState& st, const OLUnderline& u, double x) {
  const double top = std::max(u.y1, u.y2), bottom = std::min(u.y1, u.y2);
  const std::vector<OLCrossing> xs = ScanContours(st.pts, x, 0);
  double from = bottom;
  bool inside = false;
  for (const OLCrossing& c : xs) {
    // Crossings below the band draw nothing, but their parity tells whether the band's lower edge
    // starts inside the glyph.
    if (c.at <= bottom) {
      inside = !inside;
      continue;
    }
    if (c.at >= top) break;
    // Only stretches outside the glyph are drawn. For a band from -180 to -100 crossed at -150 and
    // -120, the pieces are -180 to -150 and -120 to -100.
    if (!inside) {
      double px = 0.0, py = 0.0, qx = 0.0, qy = 0.0;
      OLPlace(st, x, from, &px, &py);
      OLPlace(st, x, c.at, &qx, &qy);
      PlotLine(px, py, qx, qy);
    }
    inside = !inside;
    from = c.at;
  }
  if (!inside && top > from) {
    double px = 0.0, py = 0.0, qx = 0.0, qy = 0.0;
    OLPlace(st, x, from, &px, &py);
    OLPlace(st, x, top, &qx, &qy);
    PlotLine(px, py, qx, qy);
  }
}

// The band's pieces of one character of unfilled text.
void OLUnderlineChar(const OLState& st, OLUnderline& u, bool first, bool last, double advance) {
  const double levels[2] = {u.y1, u.y2};
  for (int l = 0; l < 2; ++l) {
    std::vector<OLCrossing> xs = ScanContours(st.pts, levels[l], 1);
    if (first) {
      // Crossings left of the origin are ignored for the first character, because the band starts
      // at 0.
      xs.erase(std::remove_if(xs.begin(), xs.end(), [](const OLCrossing& c) { return c.at < 0.0; }), xs.end());
    }
    // A glyph that does not reach this level leaves the line open, and it runs on into the next
    // character.
    if (xs.empty()) continue;
    OLLevelLine(st, u.pending[l], xs.front().at, levels[l]);
    // Crossings pair up as entry and exit, so the gaps within the glyph run from each odd index to
    // the one after it.
    for (size_t k = 1; k + 1 < xs.size(); k += 2) OLLevelLine(st, xs[k].at, xs[k + 1].at, levels[l]);
    u.pending[l] = xs.back().at;
  }
  if (first) OLCap(st, u, 0.0);
  if (last) OLCap(st, u, advance);
  // The origin is about to move by the advance. A line left open at 180 in a character 500 wide
  // therefore starts at -320 for the next one.
  u.pending[0] -= advance;
  u.pending[1] -= advance;
}

// The band of filled text from the first pending start to the text's end (the origin now).
void OLUnderlineFilled(const OLState& st, const OLUnderline& u, double spacing) {
  // The origin now stands at the end of the text, so the band runs from a negative start to 0.
  const double from = std::min(u.pending[0], 0.0);
  const double top = std::max(u.y1, u.y2), bottom = std::min(u.y1, u.y2);
  // A band thinner than a tenth of the spacing becomes one line through its middle. A spacing that
  // is not positive is caught here too, as the loop below would never end with it.
  if (top - bottom < 0.1 * spacing || !(spacing > 0.0)) {
    OLLevelLine(st, from, 0.0, (u.y1 + u.y2) / 2.0);
    return;
  }
  OLLevelLine(st, from, 0.0, top);
  OLLevelLine(st, from, 0.0, bottom);
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
  OLPlace(st, from, bottom, &a, &b);
  OLPlace(st, from, top, &c, &d);
  PlotLine(a, b, c, d);
  OLPlace(st, 0.0, bottom, &a, &b);
  OLPlace(st, 0.0, top, &c, &d);
  PlotLine(a, b, c, d);
  bool right = true;
  // Fills the frame with level strokes in alternating directions: a band from -100 to -180 with
  // spacing 30 gets strokes at -130 and -160.
  for (double y = top - spacing; y > bottom; y -= spacing) {
    if (right) {
      OLLevelLine(st, from, 0.0, y);
    } else {
      // Plotted directly, because OLLevelLine draws only towards larger x.
      double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
      OLPlace(st, 0.0, y, &x1, &y1);
      OLPlace(st, from, y, &x2, &y2);
      PlotLine(x1, y1, x2, y2);
    }
    right = !right;
  }
}

bool OLStopped() { return DrawingStopped(); }

// A double-byte character's advance and glyph stream.
struct OLWideGlyph {
  int32_t advance = 0;
  bool failed = false;
  std::vector<int16_t> stream;
};

// A face's em, advances and glyph streams, fetched once for all 256 codes when the face is first
// used: every further text in it is placed from memory. Double-byte characters (of a font of the
// Japanese or Korean script) are fetched as they come and kept too.
struct OLFace {
  int16_t found = 0;
  // The style bits that were asked for but that the face does not supply itself.
  int16_t remaining = 0;
  int32_t em = 0;
  int32_t advance[256] = {};
  bool failed[256] = {};
  std::vector<int16_t> stream[256];
  // How the face was found, to find it again for a double-byte character.
  bool named = false;
  std::string faceName;
  uint8_t charset = 0;
  int16_t font = 0, style = 0;
  std::map<uint16_t, OLWideGlyph> wide;
};
std::map<std::string, std::unique_ptr<OLFace>> gOLFaces;
constexpr size_t kMaxCachedFaces = 64;
constexpr size_t kMaxCachedWideGlyphs = 8192;

int16_t OLFindFace(const OLFace& f, int16_t* remaining) {
  return f.named ? FindTTFace(f.faceName.c_str(), f.charset, f.style, remaining) : FindTTFont(f.font, f.style, remaining);
}

OLFace* OLFaceOf(int16_t font, int16_t style) {
  int16_t charset = 0;
  char faceName[256] = {};
  const bool named = GetFontFaceName(font, &charset, faceName) && faceName[0] != 0;
  // Fonts with a known face name share an entry by name, others are keyed by number: font 7
  // without a name, with charset 0 and style 1, gives #7|0|1.
  const std::string key = (named ? std::string(faceName) : "#" + std::to_string(font)) + "|" + std::to_string(charset) +
                          "|" + std::to_string(style);
  if (auto it = gOLFaces.find(key); it != gOLFaces.end()) return it->second.get();
  auto f = std::make_unique<OLFace>();
  f->named = named;
  f->faceName = faceName;
  f->charset = static_cast<uint8_t>(charset);
  f->font = font;
  f->style = style;
  f->found = OLFindFace(*f, &f->remaining);
  // A face that was not found is cached as well, so the search is not repeated for every text.
  if (f->found > 0) {
    SelectTTFont(&f->em);
    if (f->em > 0) {
      for (int32_t c = 0; c < 256; ++c) {
        f->advance[c] = TTCharWidth(static_cast<uint8_t>(c));
        f->failed[c] = GetGlyphOutlineStream(c, &f->stream[c]) != 0;
      }
    }
    ReleaseTTFont();
  }
  // A full cache is emptied as a whole, which ends the life of every face handed out before; a
  // caller must not keep an OLFace pointer across another call.
  if (gOLFaces.size() >= kMaxCachedFaces) gOLFaces.clear();
  return gOLFaces.emplace(key, std::move(f)).first->second.get();
}

// A double-byte character of the face, fetched the first time it is asked for.
const OLWideGlyph& OLWideGlyphOf(OLFace& f, uint16_t code) {
  if (auto it = f.wide.find(code); it != f.wide.end()) return it->second;
  if (f.wide.size() >= kMaxCachedWideGlyphs) f.wide.clear();
  OLWideGlyph g;
  int16_t remaining = 0;
  int32_t em = 0;
  // The face is selected only for the duration of a fetch, so it has to be found again here.
  if (OLFindFace(f, &remaining) > 0) {
    SelectTTFont(&em);
    g.advance = TTCharWidth(code);
    g.failed = GetGlyphOutlineStream(code, &g.stream) != 0;
    ReleaseTTFont();
  } else {
    // The failure is stored like a glyph, so later requests for this code do not search again.
    g.failed = true;
    g.stream = {kGlyphEnd};
  }
  return f.wide.emplace(code, std::move(g)).first->second;
}

// One character of a text: a byte, or a lead and trail byte of the font's double-byte script.
struct OLChar {
  int32_t advance;
  bool failed;
  // Borrowed from the cached face and usable only while the cache keeps it.
  const std::vector<int16_t>* stream;
};
std::vector<OLChar> OLCharsOf(OLFace& f, const char* text, size_t n, int16_t font) {
  const tb::ScriptCode script = tb::FontToScript(font);
  const bool doubleBytes = script == tb::smJapanese || script == tb::smKorean;
  std::vector<OLChar> chars;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    // Both bytes must fit the script. A lead byte at the end of the text, or before a byte that
    // cannot trail, is taken as a single-byte character.
    if (doubleBytes && i + 1 < n && tb::IsScriptLeadByte(script, b) &&
        tb::IsScriptTrailByte(script, static_cast<uint8_t>(text[i + 1]))) {
      // Lead byte high, trail byte low: 0x83 and 0x41 give 0x8341.
      const auto code = static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(text[i + 1]));
      const OLWideGlyph& g = OLWideGlyphOf(f, code);
      chars.push_back({g.advance, g.failed, &g.stream});
      ++i;
      continue;
    }
    chars.push_back({f.advance[b], f.failed[b], &f.stream[b]});
  }
  return chars;
}

}  // namespace

void ClearOutlineTextCache() { gOLFaces.clear(); }

int32_t CurveChordCount(double scale, double legs, double tolerance) {
  // A tolerance that is zero, negative, infinite or not a number gives the finest division.
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) return kMaxChords;
  // The chord error falls with the square of the count, hence the root. Scale 0.5, legs 200 and
  // tolerance 1 give 20.5, cut to 20 chords; tolerance 4 gives 10.
  const double v = 2.0 * std::sqrt(std::max(scale * legs, 0.0) / tolerance) + 0.5;
  if (!std::isfinite(v)) return kMaxChords;
  // Limited before the conversion, since a huge value would not fit the integer.
  return std::clamp(static_cast<int32_t>(std::min(v, 1e6)), 1, kMaxChords);
}

namespace {

std::vector<int16_t>* gStreamTarget = nullptr;
bool gStreamEnded = false;  // the end record was written to the stream

// A record that does not fit is left out whole, so the stream never holds part of one. Without a
// target, or after the end record, nothing is written.
void AppendGlyphRecord(std::initializer_list<int16_t> rec) {
  if (gStreamTarget == nullptr || gStreamEnded) return;
  // Room is kept for the end record.
  if ((gStreamTarget->size() + rec.size() + 1) * sizeof(int16_t) >= static_cast<size_t>(kMaxGlyphStreamBytes)) return;
  gStreamTarget->insert(gStreamTarget->end(), rec);
}

}  // namespace

// Returns the previous target so that the caller can put it back. The ended flag is reset on each
// call, so it must be read before the target is restored.
std::vector<int16_t>* SetGlyphStreamTarget(std::vector<int16_t>* stream) {
  std::vector<int16_t>* const before = gStreamTarget;
  gStreamTarget = stream;
  gStreamEnded = false;
  return before;
}

void GlyphStreamMoveTo(int16_t x, int16_t y) { AppendGlyphRecord({kGlyphMove, x, y}); }
void GlyphStreamLineTo(int16_t x, int16_t y) { AppendGlyphRecord({kGlyphLine, x, y}); }
void GlyphStreamQSpline(int16_t cx, int16_t cy, int16_t x, int16_t y) { AppendGlyphRecord({kGlyphQuad, cx, cy, x, y}); }
void GlyphStreamClose() { AppendGlyphRecord({kGlyphClose}); }
void GlyphStreamEnd() {
  if (gStreamTarget == nullptr || gStreamEnded) return;
  // Needs no size check, because AppendGlyphRecord always leaves room for this one value.
  gStreamTarget->push_back(kGlyphEnd);
  gStreamEnded = true;
}

int16_t GetGlyphOutlineStream(int32_t code, std::vector<int16_t>* stream) {
  stream->clear();
  if (code < 0 || code > 0xFFFF) {
    stream->push_back(kGlyphEnd);
    return -2;
  }
  // The glyph walk reports through the core's outline hooks, here the writer of this stream.
  const CoreHooks saved = GetCoreHooks();
  // Starts from a copy, so the hooks not concerned with outlines keep working during the walk.
  CoreHooks mine = saved;
  mine.outlineMoveTo = GlyphStreamMoveTo;
  mine.outlineLineTo = GlyphStreamLineTo;
  mine.outlineQSpline = GlyphStreamQSpline;
  mine.outlineClose = GlyphStreamClose;
  mine.outlineDone = GlyphStreamEnd;
  SetCoreHooks(mine);
  std::vector<int16_t>* const before = SetGlyphStreamTarget(stream);
  const int16_t r = TTGlyphOutline(static_cast<uint16_t>(code));
  // Read now, as restoring the target below clears the flag.
  const bool ended = gStreamEnded;
  SetGlyphStreamTarget(before);
  SetCoreHooks(saved);
  // A blank has no outline (size 0): an empty glyph, not a failure. An outline that could not be
  // fetched whole leaves only the end record.
  const bool failed = r == -1 || r == -2;
  if (failed) stream->clear();
  // Whatever the outcome, the stream closes with exactly one end record.
  if (failed || !ended) stream->push_back(kGlyphEnd);
  return failed ? -2 : 0;
}

std::vector<std::vector<double>> InterpretGlyphStream(const std::vector<int16_t>& stream, const GlyphPlacement& at,
                                                      bool noOutline) {
  OLState st;
  st.ox = at.x;
  st.oy = at.y;
  st.c = std::cos(at.angle);
  st.s = std::sin(at.angle);
  // Without an em size the glyph units are taken as plot units.
  st.scale = at.emUnits > 0 ? at.size / at.emUnits : 1.0;
  st.width = at.widthFactor;
  st.italic = at.italic;
  st.record = true;
  st.noOutline = noOutline;
  st.tolerance = at.tolerance;
  OLInterpret(st, stream);
  OLDropDegenerate(&st.pts);
  // The returned points are slanted glyph units; placement affects only the lines plotted and the
  // fineness of the curves.
  return OLContours(st.pts);
}

int16_t PlotOutlineText(const char* text, int16_t font, uint8_t face, int16_t fontKind, double x, double y, double size,
                        double angle, double hatchPenWidth, double tolerance, double totalWidth, bool fill,
                        bool outputFillsPolygons) {
  // A result of 1 means the text could not be drawn as outlines, 0 that no glyph failed.
  if (text == nullptr || fontKind != 'T' || !std::isfinite(size) || !(size > 0.0)) return 1;
  int16_t style = 0;
  if ((face & kOLFaceBold) != 0) style |= kTTStyleBold;
  if ((face & kOLFaceItalic) != 0) style |= kTTStyleItalic;
  OLFace* cached = OLFaceOf(font, style);
  if (cached == nullptr || cached->found <= 0 || cached->em <= 0) {
    OLDebug("no outline font for %d", font);
    return 1;
  }
  OLFace& f = *cached;
  const int16_t remaining = f.remaining;
  // The underline follows the face asked for; a face that supplies bold or italic itself has
  // them not simulated again.
  const bool boldAsked = (face & kOLFaceBold) != 0;
  // What the face supplies itself is removed from the styles still to be imitated, so a true
  // italic is not slanted a second time.
  if ((style & kTTStyleBold) != 0 && (remaining & kTTStyleBold) == 0) face &= static_cast<uint8_t>(~kOLFaceBold);
  if ((style & kTTStyleItalic) != 0 && (remaining & kTTStyleItalic) == 0) face &= static_cast<uint8_t>(~kOLFaceItalic);
  const int32_t em = f.em;
  const std::vector<OLChar> chars = OLCharsOf(f, text, std::strlen(text), font);
  const size_t n = chars.size();
  double advances = 0.0;
  for (const OLChar& c : chars) advances += c.advance;
  if ((face & kOLFaceOutline) != 0) fill = false;
  const bool underline = (face & kOLFaceUnderline) != 0;

  OLState st;
  st.ox = x;
  st.oy = y;
  st.c = std::cos(angle);
  st.s = std::sin(angle);
  // With size 10 and an em of 1000 the scale is 0.01. Advances of 5000 units are then 50 wide, and
  // a total width of 60 gives a stretch of 1.2.
  st.scale = size / em;
  // Stretched to the total width; a text of no advance (blanks of width 0) keeps its glyphs.
  st.width = advances > 0.0 && totalWidth > 0.0 && std::isfinite(totalWidth) ? totalWidth / (advances * st.scale) : 1.0;
  st.tolerance = tolerance;
  // The pen width in glyph units, less a fifth so that neighbouring strokes overlap: pen 0.5 at
  // scale 0.01 gives 40.
  const double spacing = hatchPenWidth / st.scale * 0.8;
  OLUnderline u;
  if (underline) {
    u.on = true;
    // For an em of 1000 the band runs from -70 to -210 in bold and from -100 to -180 otherwise.
    if (boldAsked) {
      u.y1 = -0.07 * em;
      u.y2 = 3.0 * u.y1;
    } else {
      u.y1 = -0.1 * em;
      u.y2 = 1.8 * u.y1;
    }
  }
  int16_t result = 0;
  for (size_t i = 0; i < n && !OLStopped(); ++i) {
    const OLChar& ch = chars[i];
    // The text stops at the first failed glyph; the characters before it stay drawn.
    if (ch.failed) {
      result = 1;
      break;
    }
    const std::vector<int16_t>& stream = *ch.stream;
    st.pts.clear();
    // The points are needed only for filling and for cutting the underline around the glyph.
    st.record = fill || underline;
    st.italic = (face & kOLFaceItalic) != 0;
    st.noOutline = outputFillsPolygons && fill;
    OLInterpret(st, stream);
    st.italic = false;
    OLDropDegenerate(&st.pts);
    if (fill) {
      if (outputFillsPolygons) {
        OLFillPolygons(st);
      } else {
        OLHatch(st, spacing);
      }
    }
    const double advance = ch.advance;
    // Has to come before the origin moves, since the crossings are relative to this character.
    if (underline && !fill) OLUnderlineChar(st, u, i == 0, i + 1 == n, advance);
    if (underline && fill && i == 0) u.pending[0] = 0.0;
    if (underline && fill) u.pending[0] -= advance;
    // Writes the origin it also reads. That works because the y result does not use the x origin,
    // which has already been replaced.
    OLPlace(st, advance, 0.0, &st.ox, &st.oy);
  }
  if (u.on && result == 0) {
    if (fill) {
      OLUnderlineFilled(st, u, spacing);
    } else {
      // Closes both lines of the band, from the last glyph crossing to the end of the text.
      OLLevelLine(st, u.pending[0], 0.0, u.y1);
      OLLevelLine(st, u.pending[1], 0.0, u.y2);
    }
  }
  return result;
}

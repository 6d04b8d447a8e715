/*
 * Cuts polygon lists by one line, or by the lines of a box or a strip in turn. Cheap tests come
 * first: the extent against all lines, then every point against the single line, so lists that lie
 * wholly on one side are moved or emptied without being cut. Otherwise each polygon is cut on its
 * own and the pieces are gathered in a new list. The input is moved along from step to step, and a
 * refused cut hands it back unchanged.
 */
#include "geom/poly_line_clip.h"

#include <algorithm>
#include <utility>

#include "base/memory_blocks.h"
#include "geom/cut_chains.h"
#include "geom/polygon_orient.h"

namespace {

// Allowed excess of a x + b y over c; it is a distance only when (a, b) has length 1.
constexpr double kKeptSlack = 0.00001;

// The lists hold together: both end lists start at 0 and rise, the last contour ends at the last
// point, the last polygon at the last contour, and every contour has at least one edge.
bool ListSound(const PolyList& p) {
  if (p.polyEnds.empty() || p.contourEnds.empty() || p.points.empty()) return false;
  if (p.polyEnds[0] != 0 || p.contourEnds[0] != 0) return false;
  for (size_t k = 1; k < p.polyEnds.size(); k++) {
    if (p.polyEnds[k] <= p.polyEnds[k - 1]) return false;
  }
  for (size_t m = 1; m < p.contourEnds.size(); m++) {
    // A contour's closing point counts, so the shortest one holds two points: its start and the
    // repeat.
    if (p.contourEnds[m] < p.contourEnds[m - 1] + 2) return false;
  }
  return p.polyEnds.back() == p.ContourCount() && p.contourEnds.back() == p.PointCount();
}

void Release(void* p) {
  if (p != nullptr) DisposeBlock(static_cast<tb::Ptr>(p));
}

// For results of CutPolyByLine only, whose arrays are memory blocks. The view passed into the cut
// borrows vector storage and must not come here.
void ReleaseOut(PolyOut* o) {
  Release(o->polyEnds);
  Release(o->contourEnds);
  Release(o->coords);
  Release(o->arcs);
  Release(o->edgeMap);
  Release(o->vertexMap);
  *o = PolyOut{};
}

// Appends contours first..last of the list (one polygon) to out as a new polygon.
void AppendPolygon(const PolyList& in, int32_t first, int32_t last, PolyList* out) {
  for (int32_t m = first; m <= last; m++) {
    // Entry m - 1 is the last point of the contour before, so contour m starts one further on.
    // With ends 0, 5, 9 contour 2 is points 6 to 9, and in an empty out it ends at 4.
    const int32_t from = in.contourEnds[static_cast<size_t>(m - 1)] + 1, to = in.contourEnds[static_cast<size_t>(m)];
    out->points.insert(out->points.end(), in.points.begin() + from, in.points.begin() + to + 1);
    out->contourEnds.push_back(out->PointCount());
  }
  out->polyEnds.push_back(out->ContourCount());
}

// Appends a cut's result (possibly several polygons) to out.
void AppendOut(const PolyOut& r, PolyList* out) {
  for (int32_t k = 1; k <= r.nPolys; k++) {
    for (int32_t m = r.polyEnds[k - 1] + 1; m <= r.polyEnds[k]; m++) {
      // The range stops one past the contour's end entry, so the repeated first point is copied
      // too.
      out->points.insert(out->points.end(), r.coords + r.contourEnds[m - 1] + 1, r.coords + r.contourEnds[m] + 1);
      out->contourEnds.push_back(out->PointCount());
    }
    out->polyEnds.push_back(out->ContourCount());
  }
}

bool Empty(const PolyList& p) { return p.ContourCount() == 0; }

// The box of every point of the list.
Box Extent(const PolyList& p) {
  // Reads point 1 unconditionally, so the list must not be empty.
  Box b{p.points[1].x, p.points[1].y, p.points[1].x, p.points[1].y};
  for (int32_t i = 2; i <= p.PointCount(); i++) {
    b.xMin = std::min(b.xMin, p.points[static_cast<size_t>(i)].x);
    b.yMin = std::min(b.yMin, p.points[static_cast<size_t>(i)].y);
    b.xMax = std::max(b.xMax, p.points[static_cast<size_t>(i)].x);
    b.yMax = std::max(b.yMax, p.points[static_cast<size_t>(i)].y);
  }
  return b;
}

// Cuts the list by the lines in turn; true when nothing is left.
bool ClipByLines(int32_t n, const double* lines, PolyList&& in, PolyList* out, const CutSegSink* sinks) {
  // Extent and the cuts index through the end lists, so lists that do not hold together go back as
  // they came.
  if (!ListSound(in) || Empty(in)) {
    KeepAll2D(std::move(in), out);
    return Empty(*out);
  }
  const Box extent = Extent(in);
  uint8_t allRemoved = 0, allKept = 0;
  PreclassifyBox2D(n, lines, &extent, &allRemoved, &allKept);
  if (allRemoved != 0) {
    KeepNothing2D(out);
    return true;
  }
  if (allKept != 0) {
    KeepAll2D(std::move(in), out);
    return false;
  }
  PolyList cur = std::move(in);
  for (int32_t i = 0; i < n; i++) {
    PolyList next;
    const int16_t r = CutPolyByLineKeep(lines + 3 * i, std::move(cur), &next, sinks != nullptr ? &sinks[i] : nullptr);
    cur = std::move(next);
    // A refused cut has put its input into next, so cur already holds the result of the cuts
    // before it.
    if (r < 0) break;
    if (Empty(cur)) {
      KeepNothing2D(out);
      return true;
    }
  }
  *out = std::move(cur);
  return Empty(*out);
}

}  // namespace

void PolyList::AddContour(const std::vector<Coord>& pts, bool newPolygon) {
  if (pts.empty()) return;
  points.insert(points.end(), pts.begin(), pts.end());
  points.push_back(pts.front());
  contourEnds.push_back(PointCount());
  // The first contour opens a polygon even without newPolygon. A four-point outline gives
  // contourEnds 0, 5 and polyEnds 0, 1; a four-point hole after it makes them 0, 5, 10 and 0, 2.
  if (newPolygon || polyEnds.size() < 2) {
    polyEnds.push_back(ContourCount());
  } else {
    polyEnds.back() = ContourCount();
  }
}

void KeepNothing2D(PolyList* out) { *out = PolyList{}; }

void KeepAll2D(PolyList&& in, PolyList* out) { *out = std::move(in); }

int16_t CutPolyByLineKeep(const double* line, PolyList&& in, PolyList* out, const CutSegSink* sink) {
  if (in.ContourCount() > kCutMaxContours || in.PointCount() > kCutMaxPoints || !ListSound(in)) {
    KeepAll2D(std::move(in), out);
    return kCutRefusedLimits;
  }
  bool someKept = false, someRemoved = false;
  for (int32_t i = 1; i <= in.PointCount(); i++) {
    const Coord& p = in.points[static_cast<size_t>(i)];
    const double d = line[0] * p.x + line[1] * p.y - line[2];
    (d > kKeptSlack ? someRemoved : someKept) = true;
  }
  // Tested before someRemoved, so an empty list, which sets neither flag, answers kKeepNothing.
  if (!someKept) {
    KeepNothing2D(out);
    return kKeepNothing;
  }
  if (!someRemoved) {
    KeepAll2D(std::move(in), out);
    return kKeepAll;
  }
  // Results gather here while the input stays whole, so that a cut failing at a later polygon can
  // still give back the complete input.
  PolyList res;
  // Each polygon is cut on its own, from a copy brought to the standard orientation (outline
  // counter-clockwise, holes clockwise) that the re-pairing of the cut's chains expects.
  std::vector<Coord> coords;
  std::vector<int32_t> ends, map;
  for (int32_t k = 1; k <= in.PolyCount(); k++) {
    const int32_t c0 = in.polyEnds[static_cast<size_t>(k - 1)] + 1, c1 = in.polyEnds[static_cast<size_t>(k)];
    // Rebases the polygon to start at point 1. With contourEnds 0, 5, 10, 14 and a polygon of
    // contours 2 and 3, base is 5, nPts is 9 and ends becomes 0, 5, 9. The copy takes one entry
    // more than nPts to fill the unused slot 0.
    const int32_t base = in.contourEnds[static_cast<size_t>(c0 - 1)];
    const int32_t nPts = in.contourEnds[static_cast<size_t>(c1)] - base;
    coords.assign(in.points.begin() + base, in.points.begin() + base + nPts + 1);
    ends.assign(1, 0);
    for (int32_t m = c0; m <= c1; m++) ends.push_back(in.contourEnds[static_cast<size_t>(m)] - base);
    map.resize(static_cast<size_t>(nPts) + 1);
    for (int32_t i = 0; i <= nPts; i++) map[static_cast<size_t>(i)] = i;
    NormPolyOrient(c1 - c0 + 1, ends.data(), nPts, coords.data(), 0, nullptr, nullptr, nullptr);
    const int32_t polyEnds[2] = {0, c1 - c0 + 1};
    PolyOut view{1, const_cast<int32_t*>(polyEnds), c1 - c0 + 1, ends.data(), nPts, coords.data(), 0, nullptr,
                 map.data(), map.data()};
    PolyOut cut{};
    const int16_t r = CutPolyByLine(line, &view, &cut, sink);
    if (r < 0) {
      KeepAll2D(std::move(in), out);
      return r;
    }
    // Copied from the input rather than from coords, so an uncut polygon keeps its own
    // orientation. A polygon for which neither branch applies adds nothing.
    if (r == kCutAllKept) {
      AppendPolygon(in, c0, c1, &res);
    } else if (r == kCutMade) {
      CleanCutPolys(&cut);
      AppendOut(cut, &res);
      ReleaseOut(&cut);
    }
  }
  *out = std::move(res);
  return kKeepCut;
}

bool ClipPolyToBox(const Box& box, PolyList&& in, PolyList* out) {
  // Each side is a line whose removed half lies outside the box. With xMin = 2 the first is (-1,
  // 0, -2): x = 1 gives 1 and is removed, x = 3 gives -1 and is kept.
  const double lines[12] = {-1, 0, -box.xMin, 1, 0, box.xMax, 0, -1, -box.yMin, 0, 1, box.yMax};
  return ClipByLines(4, lines, std::move(in), out, nullptr);
}

bool ClipPolyToStrip(PolyList&& in, double a, double b, double c1, double c2, PolyList* out,
                     const CutSegSink* sink) {
  // The second line is the first one turned round. With a = 1, b = 0, c1 = 5 and c2 = -2 the strip
  // is 2 <= x <= 5.
  const double lines[6] = {a, b, c1, -a, -b, c2};
  if (sink == nullptr) return ClipByLines(2, lines, std::move(in), out, nullptr);
  // Copies, so that setting v4 leaves the caller's sink as it was. When the extent test settles
  // the clip, no cut runs and the sinks get nothing.
  CutSegSink sinks[2] = {*sink, *sink};
  sinks[0].v4 = 1;
  sinks[1].v4 = 2;
  return ClipByLines(2, lines, std::move(in), out, sinks);
}

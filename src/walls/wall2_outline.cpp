/*
 * Copies a Wall2 outline out of its POLY block into vectors the caller owns, looks up edge sweeps
 * in that copy, and turns curved edges into points. Callers read with ReadWall2Poly first, then
 * step along the edges with the 1-based vertex helpers and hand each edge's sweep to
 * AppendWall2Arc. Nothing is kept between calls.
 */
#include "walls/wall2_outline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "database/heap_blocks.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "plandraw/plan_primitives.h"

double Wall2Poly::EdgeSweep(int32_t i, int32_t* arcIndex) const {
  if (arcIndex != nullptr) *arcIndex = -1;
  for (size_t k = 0; k < arcs.size(); ++k) {
    if (arcs[k].begInd == i) {
      if (arcIndex != nullptr) *arcIndex = static_cast<int32_t>(k);
      return arcs[k].arcAng;
    }
  }
  return 0.0;
}

bool ReadWall2Poly(const PolySubRec& ref, Wall2Poly* out) {
  if (out == nullptr) return false;
  out->pts.clear();
  out->arcs.clear();
  if (ref.poly <= 0) return false;
  const int32_t total = GetPolyPointCount(ref.poly);
  const Coord* coords = GetPolyCoords(ref.poly);
  const int32_t* ends = GetPolyEnds(ref.poly);
  if (coords == nullptr || ends == nullptr || total < 3 || GetPolyContourCount(ref.poly) < 1) return false;
  // The outline is the first contour.
  int32_t n = 0;
  std::memcpy(&n, ends + 1, sizeof n);
  // A contour end below 3 or above the point total is not usable, so all points are then taken as
  // one outline.
  if (n < 3 || n > total) n = total;
  // Entry 0 is copied along with the n points, which keeps the indexes 1-based.
  out->pts.resize(static_cast<size_t>(n) + 1);
  std::memcpy(out->pts.data(), coords, out->pts.size() * sizeof(Coord));
  const int32_t a = GetPolyArcCount(ref.poly);
  const PolyArc* arcs = GetPolyArcs(ref.poly);
  if (a > 0 && arcs != nullptr) {
    out->arcs.resize(static_cast<size_t>(a));
    std::memcpy(out->arcs.data(), arcs, out->arcs.size() * sizeof(PolyArc));
  }
  // Arcs of later contours are of no concern here; an arc of the outline must name one of its edges.
  std::erase_if(out->arcs, [n](const PolyArc& arc) { return arc.begInd < 1 || arc.begInd >= n; });
  // This check fails after out has been filled, so callers must go by the result and not by the
  // contents.
  for (const PolyArc& arc : out->arcs) {
    if (!std::isfinite(arc.arcAng) || std::fabs(arc.arcAng) >= kTwoPi) return false;
  }
  return true;
}

// Point n repeats point 1, so a square has n = 5: after 4 comes 1, and before 1 comes 4.
int32_t NextOutlineVertex(int32_t i, int32_t n) { return i >= n - 1 ? 1 : i + 1; }
int32_t PrevOutlineVertex(int32_t i, int32_t n) { return i < 2 ? n - 1 : i - 1; }

Coord RotateAbout(Coord centre, Coord p, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double dx = p.x - centre.x, dy = p.y - centre.y;
  return Coord{centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

bool AppendWall2Arc(std::vector<Coord>* pts, Coord from, Coord to, double sweep) {
  Coord centre{};
  if (std::fabs(sweep) < 0.0001 || !CalcArcCenter(&from, &to, sweep, &centre)) {
    pts->push_back(to);
    return true;
  }
  tb::Handle h = nullptr;
  int32_t n = 0;
  const tb::OSErr err = ArcToCoords(centre, from, sweep, &h, &n, WinScaleX());
  if (err != 0 || h == nullptr) {
    if (h != nullptr) DisposeHdl(h);
    return false;
  }
  n = std::min(n, GetHdlSize(h) / static_cast<int32_t>(sizeof(Coord)));
  // Entry 0 is the start point and is left out; the last entry is replaced by the exact end point,
  // so rounding leaves no gap before the next edge.
  for (int32_t i = 1; i < n; ++i) {
    Coord c;
    std::memcpy(&c, *h + static_cast<size_t>(i) * sizeof(Coord), sizeof c);
    pts->push_back(i == n - 1 ? to : c);
  }
  if (n < 2) pts->push_back(to);
  DisposeHdl(h);
  return true;
}

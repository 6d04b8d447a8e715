#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "scripthost/gen_items.h"
#include "base/fail_code.h"
#include "scripthost/model_builder.h"
#include "scripthost/wall3d_arc.h"
#include "scripthost/wall3d_box.h"
#include "scripthost/wall3d_curved.h"
#include "scripthost/wall3d_region.h"

namespace {

// One vertex of a refined region contour: a vertex of the region (its coordinate j) or a point where
// a horizontal segment of coordinate j crosses facet corner `corner`.
struct RVert {
  double s, z;
  int32_t coord;
  int64_t corner;
  bool isCorner;
};

// One segment of a refined contour, from vertex a to vertex b, part of the segment of region
// coordinate `coord`, lying in facet `strip`.
struct RSeg {
  int32_t a, b, coord;
  int64_t strip;
};

// A reference in a traced face contour: a refined segment or a soft span along a corner line, run
// forwards (sign 1) or backwards (-1).
struct FaceRef {
  bool soft;
  int32_t index;
  int sign;
};

struct StripFace {
  int64_t strip;
  std::vector<FaceRef> refs;  // contours separated by a soft=false, index=-1 entry
};

// The refined region and its pieces per facet.
struct CurvedRegion {
  std::vector<RVert> verts;
  std::vector<RSeg> segs;
  std::vector<std::pair<int32_t, int32_t>> contours;  // first segment and count
  std::vector<std::pair<int32_t, int32_t>> softSpans;  // lower and upper refined vertex
  std::vector<StripFace> faces;
};

// The facet an arc length s lies in (facet k spans the corners k - 1/2 and k + 1/2 facet steps).
int64_t FindFacetInRow(double s, double step) { return static_cast<int64_t>(std::floor(s / step + 0.5)); }

// Where a face contour that leaves its strip at exit goes on: along the corner line it reached, to
// the nearest entry not yet taken in the way the face runs there (up the right corner line, down the
// left one); -1 when there is none, and the contour is closed.
int32_t FindRowCornerAbove(const CurvedRegion& cr, const std::vector<int32_t>& entries, const std::vector<bool>& taken,
                           const RVert& exit, bool onRight) {
  int32_t best = -1;
  for (size_t d = 0; d < entries.size(); d++) {
    if (taken[d]) continue;
    const RVert& en = cr.verts[entries[d]];
    if (std::fabs(en.s - exit.s) > 2 * wall3d_arc::kTol) continue;
    const double dz = en.z - exit.z;
    if (onRight ? dz < -wall3d_arc::kTol : dz > wall3d_arc::kTol) continue;
    if (best < 0 || std::fabs(dz) < std::fabs(cr.verts[entries[best]].z - exit.z)) best = static_cast<int32_t>(d);
  }
  return best;
}

// The first piece from `from` on that no contour has used yet; -1 when all are used.
int32_t NextFreeRowCorner(const std::vector<bool>& used, int32_t from) {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < used.size(); i++) {
    if (!used[i]) return static_cast<int32_t>(i);
  }
  return -1;
}

// Traces the faces of every facet strip: the refined segments lying in the strip, chained per
// contour, and joined along the strip's corner lines by soft spans (upwards on the right line, down
// on the left one, so that every face runs counter-clockwise).
void TraceStrips(CurvedRegion* cr, double (*cornerSOf)(int64_t, double), double step) {
  std::vector<int64_t> strips;
  for (const RSeg& sg : cr->segs) strips.push_back(sg.strip);
  std::sort(strips.begin(), strips.end());
  strips.erase(std::unique(strips.begin(), strips.end()), strips.end());
  std::map<std::pair<int32_t, int32_t>, int32_t> spanIndex;
  for (int64_t f : strips) {
    const double left = cornerSOf(f, step), right = cornerSOf(f + 1, step);
    struct Chain {
      std::vector<int32_t> segs;
      int32_t entry, exit;
    };
    std::vector<Chain> chains;
    std::vector<std::vector<int32_t>> closed;
    for (const auto& [first, count] : cr->contours) {
      // The bindings are captured by copy, by name: a lambda cannot capture structured bindings
      // themselves before C++20's relaxation, which not every compiler in use has.
      auto in = [&, first = first, count = count](int32_t i) {
        return cr->segs[first + ((i % count) + count) % count].strip == f;
      };
      int32_t nIn = 0;
      for (int32_t i = 0; i < count; i++) nIn += in(i);
      if (nIn == 0) continue;
      if (nIn == count) {
        std::vector<int32_t> all;
        for (int32_t i = 0; i < count; i++) all.push_back(first + i);
        closed.push_back(all);
        continue;
      }
      for (int32_t i = 0; i < count; i++) {
        if (!in(i) || in(i - 1)) continue;
        Chain ch;
        for (int32_t k = i; in(k); k++) ch.segs.push_back(first + k % count);
        ch.entry = cr->segs[ch.segs.front()].a;
        ch.exit = cr->segs[ch.segs.back()].b;
        chains.push_back(ch);
      }
    }
    // Each exit goes on along its corner line to the nearest entry in the way the face runs there.
    std::vector<int32_t> next(chains.size(), -1);
    std::vector<bool> taken(chains.size(), false);
    std::vector<int32_t> entries;
    for (const Chain& ch : chains) entries.push_back(ch.entry);
    for (size_t c = 0; c < chains.size(); c++) {
      const RVert& ex = cr->verts[chains[c].exit];
      const bool onRight = std::fabs(ex.s - right) < std::fabs(ex.s - left);
      const int32_t best = FindRowCornerAbove(*cr, entries, taken, ex, onRight);
      if (best >= 0) {
        taken[best] = true;
        next[c] = best;
      }
    }
    StripFace face{f, {}};
    auto addContour = [&](const std::vector<FaceRef>& refs) {
      if (!face.refs.empty()) face.refs.push_back(FaceRef{false, -1, 0});
      face.refs.insert(face.refs.end(), refs.begin(), refs.end());
    };
    // Contours as lists first, to put the outer ones before the holes.
    std::vector<std::vector<FaceRef>> contours;
    for (const auto& segsOf : closed) {
      std::vector<FaceRef> refs;
      for (int32_t s : segsOf) refs.push_back(FaceRef{false, s, 1});
      contours.push_back(refs);
    }
    std::vector<bool> used(chains.size(), false);
    for (int32_t next0 = NextFreeRowCorner(used, 0); next0 >= 0; next0 = NextFreeRowCorner(used, next0 + 1)) {
      const size_t c0 = static_cast<size_t>(next0);
      std::vector<FaceRef> refs;
      size_t c = c0;
      bool ok = false;
      while (!used[c]) {
        used[c] = true;
        for (int32_t s : chains[c].segs) refs.push_back(FaceRef{false, s, 1});
        if (next[c] < 0) break;
        const int32_t from = chains[c].exit, to = chains[next[c]].entry;
        if (from != to) {
          const bool up = cr->verts[to].z > cr->verts[from].z;
          const std::pair<int32_t, int32_t> key = up ? std::make_pair(from, to) : std::make_pair(to, from);
          auto it = spanIndex.find(key);
          int32_t span;
          if (it == spanIndex.end()) {
            span = static_cast<int32_t>(cr->softSpans.size());
            cr->softSpans.push_back(key);
            spanIndex.emplace(key, span);
          } else {
            span = it->second;
          }
          refs.push_back(FaceRef{true, span, up ? 1 : -1});
        }
        c = static_cast<size_t>(next[c]);
        if (c == c0) ok = true;
      }
      if (ok) contours.push_back(refs);
    }
    // Outer contours (turning counter-clockwise) each make a face with the holes inside them.
    auto vertAt = [&](const FaceRef& r) {
      if (r.soft) return r.sign > 0 ? cr->softSpans[r.index].first : cr->softSpans[r.index].second;
      return r.sign > 0 ? cr->segs[r.index].a : cr->segs[r.index].b;
    };
    auto area = [&](const std::vector<FaceRef>& refs) {
      double a = 0;
      for (size_t i = 0; i < refs.size(); i++) {
        const RVert& p = cr->verts[vertAt(refs[i])];
        const RVert& q = cr->verts[vertAt(refs[(i + 1) % refs.size()])];
        a += p.s * q.z - q.s * p.z;
      }
      return a / 2;
    };
    auto inside = [&](const std::vector<FaceRef>& outer, const RVert& p) {
      bool in = false;
      for (size_t i = 0; i < outer.size(); i++) {
        const RVert& a = cr->verts[vertAt(outer[i])];
        const RVert& b = cr->verts[vertAt(outer[(i + 1) % outer.size()])];
        if ((a.z > p.z) != (b.z > p.z) && p.s < a.s + (p.z - a.z) * (b.s - a.s) / (b.z - a.z)) in = !in;
      }
      return in;
    };
    std::vector<size_t> outers, holes;
    for (size_t k = 0; k < contours.size(); k++) (area(contours[k]) > 0 ? outers : holes).push_back(k);
    std::vector<bool> given(holes.size(), false);
    for (size_t o : outers) {
      face = StripFace{f, {}};
      addContour(contours[o]);
      for (size_t h = 0; h < holes.size(); h++) {
        if (given[h] || !inside(contours[o], cr->verts[vertAt(contours[holes[h]][0])])) continue;
        given[h] = true;
        addContour(contours[holes[h]]);
      }
      cr->faces.push_back(face);
    }
  }
}

double CornerSOf(int64_t k, double step) { return (static_cast<double>(k) - 0.5) * step; }

}  // namespace

int16_t ExtrudeCurvedRegion(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                            double t, double radius, int32_t resolution, const CurvedFaceEnds& ends, double height,
                            const WallBodyProcs& procs, BodyBuildState* st) {
  const bool thick = std::fabs(t) >= wall3d_arc::kTol, polys = st->modelKind != 0;
  const double y0 = std::fmin(t, 0), y1 = std::fmax(t, 0);
  if (!(radius >= wall3d_arc::kTol) || !(radius - y1 >= wall3d_arc::kTol)) return kFail;
  resolution = wall3d_arc::ClampResolution(resolution);
  const wall3d_arc::Arc arc{radius, 2 * M_PI / resolution, std::tan(M_PI / resolution), resolution};
  const double step = arc.alpha * radius;  // arc length of one facet
  auto facetAt = [&](double s) { return FindFacetInRow(s, step); };
  try {
    const FlatFaceRegion r = ReadFlatFaceRegion();
    const int32_t N = static_cast<int32_t>(r.coords.size());
    if (N == 0) return 0;
    double sMin = HUGE_VAL, sMax = -HUGE_VAL;
    for (int32_t j = 0; j < N; j++) {
      double s, z;
      r.VertexOf(j, &s, &z);
      sMin = std::fmin(sMin, s);
      sMax = std::fmax(sMax, s);
    }
    if (!std::isfinite(sMin) || !std::isfinite(sMax) ||
        static_cast<double>(facetAt(sMax) - facetAt(sMin)) > resolution + 1.0)
      return kFail;

    // Refined contours: the region's vertices with the facet corners their horizontal segments cross.
    CurvedRegion cr;
    std::vector<int32_t> vertOfCoord(static_cast<size_t>(N));
    std::vector<std::vector<int32_t>> piecesOfCoord(static_cast<size_t>(N));
    for (const auto& poly : r.polys) {
      for (const auto& [start, len] : poly) {
        const int32_t firstVert = static_cast<int32_t>(cr.verts.size()), firstSeg = static_cast<int32_t>(cr.segs.size());
        for (int32_t j = start; j < start + len; j++) {
          double s, z;
          r.VertexOf(j, &s, &z);
          vertOfCoord[j] = static_cast<int32_t>(cr.verts.size());
          cr.verts.push_back(RVert{s, z, j, 0, false});
          if ((j - start) % 2 != 0) continue;
          double s2, z2;
          r.VertexOf(r.Next(j), &s2, &z2);
          const double lo = std::fmin(s, s2), hi = std::fmax(s, s2);
          std::vector<int64_t> ks;
          for (int64_t k = facetAt(lo) + 1; k <= facetAt(hi); k++) {
            if (CornerSOf(k, step) > lo + wall3d_arc::kTol && CornerSOf(k, step) < hi - wall3d_arc::kTol)
              ks.push_back(k);
          }
          if (s2 < s) std::reverse(ks.begin(), ks.end());
          for (int64_t k : ks) cr.verts.push_back(RVert{CornerSOf(k, step), z, j, k, true});
        }
        const int32_t nv = static_cast<int32_t>(cr.verts.size()) - firstVert;
        for (int32_t i = 0; i < nv; i++) {
          const int32_t a = firstVert + i, b = firstVert + (i + 1) % nv;
          const int32_t j = cr.verts[a].coord;
          const int dir = r.coords[j].flags & kRegionDirMask;
          // A vertical segment belongs to the facet on its region side, left of its direction.
          const int64_t strip = (dir == 0 || dir == 2)
                                    ? facetAt((cr.verts[a].s + cr.verts[b].s) / 2)
                                    : facetAt(cr.verts[a].s + (dir == 1 ? -wall3d_arc::kTol : wall3d_arc::kTol));
          piecesOfCoord[j].push_back(static_cast<int32_t>(cr.segs.size()));
          cr.segs.push_back(RSeg{a, b, j, strip});
        }
        cr.contours.emplace_back(firstSeg, nv);
      }
    }
    TraceStrips(&cr, CornerSOf, step);
    const int32_t nV = static_cast<int32_t>(cr.verts.size());

    // Vertices: the refined contours on the first face, then on the second.
    const int32_t vertsBefore = gen_items::Count(st->vertFirst, st->vertLast);
    const int faces = thick ? 2 : 1;
    std::vector<wall3d_arc::P2> planPts[2];
    for (int f = 0; f < faces; f++) {
      const double y = f == 0 ? y0 : y1;
      for (const RVert& v : cr.verts) {
        wall3d_arc::P2 p;
        if (v.isCorner) {
          p = arc.Corner(v.corner, y);
        } else {
          double s = v.s;
          for (const auto& [coord, sOwn] : ends.moved[f]) {
            if (coord == v.coord) s = sOwn;
          }
          p = wall3d_arc::RowEndPoint(arc, s, y, ends.sStart[f], ends.sEnd[f]);
        }
        planPts[f].push_back(p);
        if (procs.addVert(st, p.x, p.y, v.z) < 0) return kFail;
      }
    }
    auto vertNo = [&](int32_t v, int face) { return vertsBefore + face * nV + v; };
    if (st->coorKind != 0) {
      st->coorKind = 99;
    } else {
      st->coorKind = 22;
      const double lo = ends.sStart[0], hi = ends.sEnd[0];
      const wall3d_arc::P2 a = arc.Exact(lo, y0), m = arc.Exact((lo + hi) / 2, y0);
      const double pts[4][3] = {{0, radius, 0}, {a.x, a.y, 0}, {m.x, m.y, 0}, {0, radius, height}};
      for (int k = 0; k < 4; k++) {
        const int32_t v = procs.addVert(st, pts[k][0], pts[k][1], pts[k][2]);
        if (v < 0) return kFail;
        st->coorRef[k] = -(v + 1);
      }
    }

    // Edges: each face's refined segments, across the thickness at the region's vertices, and the
    // soft edges along the corner lines.
    const int32_t link = polys ? -2 : -1;
    auto edge = [&](int32_t a, int32_t b, uint16_t status) {
      const int32_t e = procs.addEdge(pen, a, b, link, link, status, st);
      return e < 0 ? e : e + 1;
    };
    std::vector<int32_t> faceEdge[2], softEdge[2];
    for (int f = 0; f < faces; f++) {
      const uint16_t bit = f == 0 ? kRegionFace1Edge : kRegionFace2Edge;
      for (const RSeg& sg : cr.segs) {
        const uint16_t fl = r.coords[sg.coord].flags;
        uint16_t status = (fl & bit) ? 0 : 1;
        if (fl & kRegionOutline) status |= (fl & 1) ? 0x100 : 0x200;
        const int32_t e = edge(vertNo(sg.a, f), vertNo(sg.b, f), status);
        if (e < 0) return kFail;
        faceEdge[f].push_back(e);
      }
    }
    std::vector<int32_t> across(static_cast<size_t>(N), 0);
    if (thick) {
      for (int32_t j = 0; j < N; j++) {
        const uint16_t fl = r.coords[j].flags;
        const uint16_t status = (fl & kRegionAcrossEdge) == 0 ? 1 : (fl & kRegionOutline) ? 0x200 : 0;
        across[j] = edge(vertNo(vertOfCoord[j], 0), vertNo(vertOfCoord[j], 1), status);
        if (across[j] < 0) return kFail;
      }
    }
    for (int f = 0; f < faces; f++) {
      for (const auto& [lo, hi] : cr.softSpans) {
        const int32_t e = edge(vertNo(lo, f), vertNo(hi, f), 2);
        if (e < 0) return kFail;
        softEdge[f].push_back(e);
      }
    }

    if (polys) {
      const int32_t edgeCount = gen_items::Count(st->edgeFirst, st->edgeLast);
      auto pgon = [&](int16_t mat, int32_t vect, const std::vector<int32_t>& refs, uint16_t status) {
        const int32_t rel = procs.addPgon(mat, 0, 0, vect, static_cast<int32_t>(refs.size()), refs.data(), status, st);
        if (rel < 0) return false;
        procs.setAccessMode(3);
        LinkPgonEdgesVia(rel, st->edgeFirst - 1, edgeCount, static_cast<int32_t>(refs.size()), refs.data(),
                         procs.getEdge);
        procs.setAccessMode(1);
        return true;
      };
      auto vect = [&](double x, double y, double z) {
        const int32_t v = procs.addVect(st, x, y, z);
        return v < 0 ? v : v + 1;
      };
      if (thick) {
        const int32_t vZ = vect(0, 0, 1);
        if (vZ < 0) return kFail;
        for (int32_t j = 0; j < N; j++) {
          const uint16_t fl = r.coords[j].flags;
          const int dir = fl & kRegionDirMask;
          const int32_t jn = r.Next(j);
          std::vector<int32_t> refs;
          for (auto it = piecesOfCoord[j].rbegin(); it != piecesOfCoord[j].rend(); ++it) refs.push_back(-faceEdge[0][*it]);
          refs.push_back(across[j]);
          for (int32_t p : piecesOfCoord[j]) refs.push_back(faceEdge[1][p]);
          refs.push_back(-across[jn]);
          uint16_t status = static_cast<uint16_t>(((fl & kRegionSidePgon) ? 0 : 0x80) |
                                                  (fl & (kRegionLowEndHidden | kRegionHighEndHidden)));
          if (refs.size() > 4) status |= 0x10;
          int32_t n;
          if (dir == 0 || dir == 2) {
            n = dir == 0 ? -vZ : vZ;
          } else {
            // Across the wall at a vertical segment: square to the line between its two faces.
            const wall3d_arc::P2 p0 = planPts[0][vertOfCoord[j]], p1 = planPts[1][vertOfCoord[j]];
            const double a = cr.verts[vertOfCoord[j]].s / radius;
            const wall3d_arc::P2 nrm = wall3d_arc::ChordNormal(p0, p1, wall3d_arc::P2{std::cos(a), std::sin(a)});
            n = vect(nrm.x, nrm.y, 0);
            if (n < 0) return kFail;
            if (dir == 3) n = -n;
          }
          if (!pgon((dir & 1) ? matEnds : matHoriz, n, refs, status)) return kFail;
        }
      }
      // The faces, strip by strip: each strip lies on its facet, or on the chord of an end facet.
      for (int f = 0; f < faces; f++) {
        const double y = f == 0 ? y0 : y1;
        for (const StripFace& sf : cr.faces) {
          wall3d_arc::P2 nrm = arc.FacetNormal(sf.strip);
          const int64_t fe = ArcFacetOf(ends.sEnd[f], radius, resolution);
          const int64_t fs = ArcFacetOf(ends.sStart[f], radius, resolution);
          if (sf.strip == fe)
            nrm = wall3d_arc::ChordNormal(arc.Corner(fe, y), arc.Exact(ends.sEnd[f], y), nrm);
          else if (sf.strip == fs)
            nrm = wall3d_arc::ChordNormal(arc.Exact(ends.sStart[f], y), arc.Corner(fs + 1, y), nrm);
          std::vector<int32_t> refs;
          for (const FaceRef& fr : sf.refs) {
            if (fr.index < 0) refs.push_back(0);
            else refs.push_back(fr.sign * (fr.soft ? softEdge[f][fr.index] : faceEdge[f][fr.index]));
          }
          int32_t n = vect(nrm.x, nrm.y, 0);
          if (n < 0) return kFail;
          if (f == 1) {
            ReverseRefContours(static_cast<int32_t>(refs.size()), refs.data());
            n = -n;
          }
          if (refs.size() < 2) continue;
          if (AddFacetPgon(f == 0 ? matFace1 : matFace2, 0, n, static_cast<int32_t>(refs.size()), refs.data(), 1,
                           procs, st) != 0) {
            return kFail;
          }
        }
      }
      ClearUnlinkedEdgeRefs(st, procs.getEdge);
    }
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  if ((st->status & kBodyAddFailed) != 0) return kFail;
  st->status |= kBodyHasFlag2;
  WallBodyBookkeeping(st, kCurvedWallBodyType, pen, matFace1, matFace2, matHoriz, matEnds);
  return 0;
}

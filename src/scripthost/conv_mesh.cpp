/*
 * Builds a grid of points into vertices, edges and faces held in local vectors, simplifies them,
 * and only then passes them to the caller's callbacks. The edges come first, so that each cell can
 * name its four sides by index; a cell that is not flat adds a diagonal. Merging close points then
 * renumbers points, edges and polygons in turn, and each step relies on the indices left by the
 * one before. Indices count from 0 inside and are shifted to the body's numbering on the way out.
 */
#include "scripthost/conv_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "geom/geom_types.h"
#include "geom/planes_matrices.h"
#include "script/body_build_state.h"
#include "scripthost/mesh_body.h"

namespace {

// Relative to the longest edge: with a longest edge of 10, edges shorter than 0.0001 are
// collapsed.
constexpr double kMergeRatio = 0.00001;
constexpr int16_t kDiagonalStatus = 2;
constexpr uint16_t kSmoothBit = 0x0002;
constexpr int16_t kSmoothMeshBodyType = 32767;

struct MeshEdge {
  int32_t v1, v2;        // points, from 0
  int32_t pgon1, pgon2;  // polygons, from 0; -1 none
  int16_t status;
  double length;
};

// An empty range, with last below first, counts as 0; 11 to 20 gives 10.
int32_t Count(int32_t first, int32_t last) { return last >= first ? last - first + 1 : 0; }

// The sum of the coordinate differences, not the straight distance. It serves only for comparing
// edges with each other.
double EdgeLength(const std::vector<Coord3D>& p, int32_t a, int32_t b) {
  return std::fabs(p[b].x - p[a].x) + std::fabs(p[b].y - p[a].y) + std::fabs(p[b].z - p[a].z);
}

// Edge references are 1-based and signed; e from 0.
int32_t Ref(int32_t e, bool backwards) { return backwards ? -(e + 1) : e + 1; }

// Fills the first free side of the edge. Once both sides are taken, further polygons leave the
// edge unchanged.
void TakePolygon(std::vector<MeshEdge>& edges, int32_t ref, int32_t pgon) {
  MeshEdge& e = edges[static_cast<size_t>(std::abs(ref) - 1)];
  if (e.pgon1 == -1) e.pgon1 = pgon;
  else if (e.pgon2 == -1) e.pgon2 = pgon;
}

// Removes the edges whose ends became one point, closing up the polygons' references.
void DropNullEdges(std::vector<MeshEdge>& edges, std::vector<std::vector<int32_t>>& pgons) {
  // Going from the last edge down keeps the indices still to be visited valid after an erase.
  for (int32_t e = static_cast<int32_t>(edges.size()) - 1; e >= 0; --e) {
    if (edges[static_cast<size_t>(e)].v1 != edges[static_cast<size_t>(e)].v2) continue;
    for (auto& refs : pgons) {
      std::vector<int32_t> kept;
      for (int32_t r : refs) {
        const int32_t at = std::abs(r) - 1;
        if (at == e) continue;
        // References beyond the removed edge move one towards 0 and keep their sign. When edge 3
        // goes, 4 and -4 vanish, 6 becomes 5, -6 becomes -5 and 3 stays.
        kept.push_back(at > e ? (r > 0 ? r - 1 : r + 1) : r);
      }
      refs.swap(kept);
    }
    edges.erase(edges.begin() + e);
  }
}

// Removes the polygons left with at most two edges.
void DropThinPolygons(std::vector<MeshEdge>& edges, std::vector<std::vector<int32_t>>& pgons) {
  // Descending for the same reason as with the edges. When polygon 2 goes, sides naming 2 become
  // -1 and sides naming 3 become 2. The edges themselves stay, even with no polygon left on either
  // side.
  for (int32_t p = static_cast<int32_t>(pgons.size()) - 1; p >= 0; --p) {
    if (pgons[static_cast<size_t>(p)].size() > 2) continue;
    for (MeshEdge& e : edges) {
      for (int32_t* side : {&e.pgon1, &e.pgon2}) {
        if (*side == p) *side = -1;
        else if (*side > p) --*side;
      }
    }
    pgons.erase(pgons.begin() + p);
  }
}

}  // namespace

int16_t GenConvMesh(int32_t word1, int16_t pen, int16_t material, int32_t rows, int32_t columns, tb::Handle x,
                    tb::Handle y, tb::Handle z, uint8_t closedRows, uint8_t closedColumns, uint8_t smoothFlag,
                    ConvMeshBeginProc beginBody, ConvMeshVertProc addVert, ConvMeshEdgeProc addEdge,
                    ConvMeshPgonProc addPgon, int32_t tag, BodyBuildState* st) {
  // Dividing instead of multiplying keeps the test free of overflow: 1024 by 1024 points just
  // pass, 1025 by 1024 do not.
  if (rows < 1 || columns < 1 || rows > kMaxConvMeshPoints / columns) return kFail;
  const int32_t n = rows * columns;
  const int64_t bytes = int64_t{n} * static_cast<int64_t>(sizeof(double));
  for (tb::Handle h : {x, y, z}) {
    if (h == nullptr || *h == nullptr || GetHdlSize(h) < bytes) return kFail;
  }
  // Only a grid closed in both directions has a cell on both sides of each row and column edge, so
  // only that one is marked as solid.
  const bool closed = closedRows != 0 && closedColumns != 0;
  const bool smooth = smoothFlag != 0;
  if (st != nullptr) {
    st->newBodyReq = 1;
    if (closed) st->nextSolid = 1;
  }
  if (beginBody != nullptr && beginBody(st, pen) < 0) return kFail;

  // The coordinates are copied out, so that the later steps and callbacks do not depend on the
  // handles' memory staying in place.
  std::vector<Coord3D> pts(static_cast<size_t>(n));
  const auto* xs = reinterpret_cast<const double*>(*x);
  const auto* ys = reinterpret_cast<const double*>(*y);
  const auto* zs = reinterpret_cast<const double*>(*z);
  for (int32_t i = 0; i < n; ++i) pts[static_cast<size_t>(i)] = Coord3D{xs[i], ys[i], zs[i]};
  auto at = [columns](int32_t r, int32_t c) { return r * columns + c; };

  // Edges along the rows, then along the columns; rowEdge/colEdge give each cell side's edge.
  std::vector<MeshEdge> edges;
  // An open row of 4 points has 3 edges; a closed one has a fourth, back to its first point. A
  // closed row of a single point yields an edge from the point to itself, which DropNullEdges
  // removes later.
  const int32_t rowSpan = closedColumns != 0 ? columns : columns - 1;
  const int32_t colSpan = closedRows != 0 ? rows : rows - 1;
  std::vector<int32_t> rowEdge(static_cast<size_t>(rows) * static_cast<size_t>(std::max(rowSpan, 0)));
  std::vector<int32_t> colEdge(static_cast<size_t>(std::max(colSpan, 0)) * static_cast<size_t>(columns));
  auto addEdgeRec = [&](int32_t a, int32_t b, int16_t status) {
    edges.push_back(MeshEdge{a, b, -1, -1, status, EdgeLength(pts, a, b)});
    return static_cast<int32_t>(edges.size()) - 1;
  };
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < rowSpan; ++c) {
      rowEdge[static_cast<size_t>(r * rowSpan + c)] = addEdgeRec(at(r, c), at(r, (c + 1) % columns), 0);
    }
  }
  for (int32_t r = 0; r < colSpan; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      colEdge[static_cast<size_t>(r * columns + c)] = addEdgeRec(at(r, c), at((r + 1) % rows, c), 0);
    }
  }

  // Faces of the cells: a quadrilateral when its corners are in one plane, else two triangles.
  std::vector<std::vector<int32_t>> pgons;
  for (int32_t r = 0; r < colSpan; ++r) {
    for (int32_t c = 0; c < rowSpan; ++c) {
      const int32_t r1 = (r + 1) % rows, c1 = (c + 1) % columns;
      const int32_t p00 = at(r, c), p01 = at(r, c1), p11 = at(r1, c1), p10 = at(r1, c);
      const int32_t bottom = rowEdge[static_cast<size_t>(r * rowSpan + c)];
      const int32_t top = rowEdge[static_cast<size_t>(r1 * rowSpan + c)];
      const int32_t left = colEdge[static_cast<size_t>(r * columns + c)];
      const int32_t right = colEdge[static_cast<size_t>(r * columns + c1)];
      auto face = [&](std::vector<int32_t> refs) {
        const auto p = static_cast<int32_t>(pgons.size());
        for (int32_t ref : refs) TakePolygon(edges, ref, p);
        pgons.push_back(std::move(refs));
      };
      // The sides are walked p00, p01, p11, p10. Top and left are stored in the opposite
      // direction, along the increasing column and row, and so are used backwards.
      if (AreCoplanar4(pts[static_cast<size_t>(p00)], pts[static_cast<size_t>(p01)], pts[static_cast<size_t>(p11)],
                       pts[static_cast<size_t>(p10)])) {
        face({Ref(bottom, false), Ref(right, false), Ref(top, true), Ref(left, true)});
      } else {
        // The diagonal runs from p00 to p11. The first triangle uses it backwards and the second
        // forwards, so both keep the turning direction of the cell.
        const int32_t diagonal = addEdgeRec(p00, p11, kDiagonalStatus);
        face({Ref(bottom, false), Ref(right, false), Ref(diagonal, true)});
        face({Ref(diagonal, false), Ref(top, true), Ref(left, true)});
      }
    }
  }

  // Points joined by edges too short against the longest one become one point.
  double longest = 0.0;
  for (const MeshEdge& e : edges) longest = std::max(longest, e.length);
  // alive[k]: the original point that point k now is.
  std::vector<int32_t> alive(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) alive[static_cast<size_t>(i)] = i;
  if (longest > 0.0) {
    for (MeshEdge& e : edges) {
      if (e.length / longest >= kMergeRatio || e.v1 == e.v2) continue;
      // lo and hi must be copies, because the loop below also rewrites e. The lower point keeps
      // its place and coordinates. Merging 2 and 5 turns 5 into 2, 6 into 5 and 7 into 6, and
      // erasing entry 5 of alive shifts that list to match. Lengths are not measured again after a
      // merge.
      const int32_t lo = std::min(e.v1, e.v2), hi = std::max(e.v1, e.v2);
      alive.erase(alive.begin() + hi);
      for (MeshEdge& o : edges) {
        for (int32_t* end : {&o.v1, &o.v2}) {
          if (*end == hi) *end = lo;
          else if (*end > hi) --*end;
        }
      }
    }
  }
  // Null edges go first, as their removal is what can leave a polygon with two edges or fewer.
  DropNullEdges(edges, pgons);
  DropThinPolygons(edges, pgons);

  // The counts are taken after beginBody has run and before the first item is handed over, so they
  // do not move while the callbacks add to the body.
  const int32_t vertBase = st != nullptr ? Count(st->vertFirst, st->vertLast) : 0;
  const int32_t edgeBase = st != nullptr ? Count(st->edgeFirst, st->edgeLast) : 0;
  const int32_t pgonBase = st != nullptr ? Count(st->pgonFirst, st->pgonLast) : 0;
  // The first nonzero answer stops its own loop and skips the later ones. A positive answer
  // therefore ends the output early but still returns 0.
  int16_t last = 0;
  if (addVert != nullptr) {
    for (size_t i = 0; i < alive.size() && last == 0; ++i) {
      const Coord3D& p = pts[static_cast<size_t>(alive[i])];
      last = addVert(word1, p.x, p.y, p.z, tag);
    }
  }
  if (addEdge != nullptr) {
    for (size_t i = 0; i < edges.size() && last == 0; ++i) {
      const MeshEdge& e = edges[i];
      last = addEdge(pen, vertBase + e.v1 + 1, vertBase + e.v2 + 1, e.pgon1 < 0 ? -1 : pgonBase + e.pgon1 + 1,
                     e.pgon2 < 0 ? -1 : pgonBase + e.pgon2 + 1, e.status);
    }
  }
  if (addPgon != nullptr) {
    for (size_t i = 0; i < pgons.size() && last == 0; ++i) {
      std::vector<int32_t> refs = pgons[i];
      // The offset follows the sign: with 12 edges in the body, 3 becomes 15 and -3 becomes -15.
      for (int32_t& r : refs) r = r > 0 ? r + edgeBase : r - edgeBase;
      last = addPgon(material, static_cast<int32_t>(refs.size()), refs.data(), smooth ? kDiagonalStatus : 0, tag);
    }
  }
  if (st != nullptr) {
    if (smooth) st->status |= kSmoothBit;
    st->bodyType = smooth ? kSmoothMeshBodyType : kMeshBodyType;
    if (closed) st->hasSolid = 1;
    else st->hasOpen = 1;
  }
  return last < 0 ? kFail : 0;
}

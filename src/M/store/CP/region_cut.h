// Cutting one body with a convex region bounded by planes that all run along one direction: the
// infinite prism (its sides close round the outline) and the bounded half-space (its faces form an
// open outline: the second plane, the main plane, the depth plane). Both cutters describe their region
// with a `CutRegion` and share this engine.
//
// The region's sides are numbered along its outline; side j has a point P_j and a unit normal S_j
// pointing into the region (the zero vector: the side is absent). A point is removed when
// (X - P_j) . S_j >= 0.00001 for every side. Corner j, where side j - 1 meets side j, is a line along
// the direction through C_j. For a closed outline, positions along it (`perim`) order the points where
// a polygon's boundary meets the region's surface, so that each polygon's kept part is rebuilt by
// walking its own edges and, inside the region, along the outline from where the boundary enters the
// region to where it comes out again; an open outline (the bounded half-space) rebuilds its polygons
// with the bounded cutter's walk (bounded_cutter.h). Where the region enters a closed body, the cut is
// closed by one wall per side, joined along the corners.
#pragma once

#include <cstdint>
#include <vector>

#include "M/store/cut_records.h"
#include "M/store/model_store.h"

namespace m3d {

struct CutRegion {
  int32_t n = 0;        // sides
  bool cyclic = false;  // the outline closes: corner 0 lies between side n - 1 and side 0
  std::vector<Coord3D> P;
  std::vector<Coord3D> S;
  std::vector<Coord3D> C;       // corner lines; C[0] unused for an open outline
  Coord3D dir{};                // direction of the corner lines
  // Position along a closed outline of a point on side s; corner j lies at cornerPos[j].
  double (*perim)(const CutRegion& region, Coord3D p, int32_t side) = nullptr;
  // x of a point against side j when the region computes it its own way (nil: (X - P_j) . S_j).
  double (*dist)(const CutRegion& region, Coord3D p, int32_t side) = nullptr;
  std::vector<double> cornerPos;
  double outlineLength = 0;  // cyclic outlines: positions wrap at this length
  const CutRec* rec = nullptr;  // the record the region was made from (its perim may read it)
  const char* file = "M/CP";  // for range faults
};

// Cuts env's body with the region (the record's other fields give colour and section flags).
CutResult CutBodyByRegion(const CutterEnv& env, const CutRegion& region);

// ---- Steps of the cut that read nothing but the region and the points they are given ----

// x of point p against side j, (p - P_j) . S_j; an absent side is far away.
double PrismSideDist(const CutRegion& region, Coord3D p, int32_t side);
// Whether p, on the plane of side j, lies on the region's face there (inside every other side).
bool PrismPointInSide(const CutRegion& region, Coord3D p, int32_t side);
// Whether a vertex with distance x from side j lies on that side's face.
bool PrismVertOnSide(const CutRegion& region, Coord3D v, double x, int32_t side);
// Where the edge V1-V2 (distances x1, x2 from side j; on1, on2 whether its ends lie on that side's
// face) meets the side's face: an end on the face is the hit itself, else the point where the edge
// crosses the side's plane when that lies on the face. False when it does not meet the face.
bool PrismEdgeSideHit(const CutRegion& region, Coord3D v1, Coord3D v2, double x1, double x2, bool on1, bool on2,
                      int32_t side, Coord3D* hit);

// The plan frame of a closed outline: origin C_0, axes across and along side 0 and the direction;
// dropping the third coordinate of a point in it projects the point along the direction.
struct PlanFrame {
  Coord3D origin{};
  Coord3D rx{}, ry{};  // give the first two coordinates of (point - origin)
  bool usable = false;
};
PlanFrame PrismPlanFrame(const CutRegion& region);
// The edge a-b projected into the frame, for the point-in-polygon test: start, direction and 1 / its
// squared length (1e99 for an edge whose projection is shorter than 0.00001 both ways).
PlanEdgeRec GetPgEdge(const PlanFrame& frame, Coord3D a, Coord3D b);

// A fault of an index into one of the engine's tables (file, table and index name the place): sets
// the cut's fault flag; the step that met it reports its own error and the cut ends with -1111.
int16_t RangeFault(const char* file, const char* table, int64_t index);

// The store's own point-in-polygon test (used when no 3D view installed one): 0 inside, 1 outside, 2
// within 0.00001 of an edge.
int16_t HitTestPolygonDefault(const double box[4], int32_t n, const PlanEdgeRec* edges, double x, double y);

}  // namespace m3d

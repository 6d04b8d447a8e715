// The plan outline of a column where walls run into it: the rectangle of its two sizes (veneer
// included), with a point wherever a wall's face or end line crosses one of its sides, a status per
// point that tells which edges run inside walls (those faces are hidden in the model), and a material
// or a plan record per point. The model conversion makes the column's prism from it; the plan drawing
// of columns standing in walls reads the same outline with plan records.
//
// Column frame: origin at the centre, x along the column's direction. Corner 0 (-a, -b), 1 (a, -b),
// 2 (a, b), 3 (-a, b), a = size along / 2 + veneer, b = size across / 2 + veneer; side k runs from
// corner k to corner k + 1.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// Flags of a junction.
constexpr int32_t kJuncSkinOffsets = 1 << 1;  // the junction supplies skin offsets
constexpr int32_t kJuncCornerOut0 = 1 << 8;   // bits 8..11: corner c lies outside the wall
constexpr int32_t kJuncUnsettled0 = 1 << 12;  // bits 12..15: corner c lies on the wall's boundary
constexpr int32_t kJuncCurved = 1 << 16;

// Face kinds of a junction point: the wall line the column's side crosses.
constexpr uint8_t kFaceBegLine = 1, kFaceA = 2, kFaceEndLine = 3, kFaceB = 4;

// One wall touching the column, as the wall geometry sees it.
struct ColumnJunction {
  int32_t wallIndex;
  int32_t flags;
  struct Face {
    uint8_t kind;  // 0 none, 1..4
    double t;      // fraction along the side
  } faces[4][2];
  Coord dir;             // the wall's unit direction, plan coordinates
  double skinThick[2];   // skin offsets for the faces of kind 2 and kind 4
  int16_t materials[3];  // for points of kind 2, of kind 4 and of the other kinds
  // Curved walls with skin offsets: the arc's centre (plan coordinates), the radius of face A and of
  // face B (0 for a face without an offset) and the sign that makes (distance - radius) a depth into
  // the wall from that face.
  Coord arcCentre;
  double faceRadius[2];
  double faceInward[2];
};

// A junction point of the sorted list.
struct JunctionPoint {
  uint8_t side;      // 0..3
  uint8_t kind;      // 1..4
  int16_t material;
  int32_t junction;  // 0-based
  double t;          // fraction along the side
  double d;          // skin offset, 0 when none
  double dx, dy;     // the wall's direction in the column frame
  // A skin offset on a curved wall: the face circle the offset reaches (centre in the column frame,
  // radius 0 for none) and the sign of the depth into the wall from it.
  double arcX, arcY, arcRadius, arcInward;
};

// What an outline point is in the plan.
struct ColumnPlanPoint {
  int16_t wallInto;  // junction number + 1 of the wall the outline runs into from here, 0 none
  int16_t junction;  // junction number of the point's entry, -1 none
  int16_t kind;      // kind of the point's entry, -1 none
  int16_t corner;    // 1 a corner, 0 a junction point
  Coord bare;        // the point on the bare rectangle
};

// Outline statuses: the edge that starts at the point runs on the free outline (15), enters a wall
// from the free outline there (10), or the point lies inside a wall (8).
constexpr int16_t kColuFree = 15, kColuEnters = 10, kColuInside = 8;

struct ColumnOutline {
  std::vector<double> x, y;
  std::vector<int16_t> status;
  std::vector<int16_t> materials;        // with materials asked for
  std::vector<ColumnPlanPoint> plan;     // with plan points asked for
  int32_t Count() const { return static_cast<int32_t>(x.size()); }
};

// The junctions of the column coluInd with the walls that touch it (live walls on shown layers of
// its story), 0-based in out. With skinOffsets (the model's use), a column with its own veneer skin
// standing in the core of a composite wall takes the gaps to the wall's faces as skin offsets (see
// JunctionsFromConns). The number of junctions.
int32_t GetColumnJunctions(int32_t coluInd, std::vector<ColumnJunction>* out, bool skinOffsets = false);

struct ColuConn;
// The junctions of a column from the records of the walls it stands in (walls/wall_colu_conns.h,
// count records from conns[0]), 0-based in out. With skinOffsets, a junction with a wall whose core
// alone the column cuts (the column's veneer is a skin of its own) supplies skin offsets: for face
// A (kind 2) and face B (kind 4) the gap between the column and that face of the wall, where the
// column crosses the core's face but stops short of the wall's; those face points sit at the end
// of their side towards the face, so that the veneer reaches the wall's face. Straight walls square
// to the column only; the plan drawing asks for none (its outer skins run on over the column).
void JunctionsFromConns(const Colu& colu, const ColuConn* conns, int32_t count, std::vector<ColumnJunction>* out,
                        bool skinOffsets = false);

// Settles the faces of a junction with corners on the wall's boundary; false when the junction is
// to be left out.
bool ResolveJunctionFlags(ColumnJunction* j);

// The sorted junction points of the column and the open-walls set (one byte per junction: the walk
// starts at corner 0 inside that wall). With junctions given (the plan use) the junction records are
// handed back. False only when memory fails; a column without junctions gives no points.
bool ColumnJunctionPoints(int32_t coluInd, const Colu& colu, std::vector<JunctionPoint>* points,
                          std::vector<uint8_t>* openWalls, std::vector<ColumnJunction>* junctions,
                          int32_t* junctionCount);

// ColumnJunctionPoints from junctions already gathered (js is consumed).
bool JunctionPointsOf(const Colu& colu, std::vector<ColumnJunction> js, std::vector<JunctionPoint>* points,
                      std::vector<uint8_t>* openWalls, std::vector<ColumnJunction>* junctions, int32_t* junctionCount);

// The outline in the column frame from the sorted points, at most capacity points (the closing one
// included); the last point repeats the first. wantMaterials / wantPlan choose the per-point lists;
// without plan points, outline points closer than 0.00001 are merged.
void Conv_Columns(const Colu& colu, const std::vector<JunctionPoint>& points, int32_t capacity,
                  const std::vector<uint8_t>& openWalls, bool wantMaterials, bool wantPlan, ColumnOutline* out);

// The column's outline with plan points against the walls of the records conns (count from conns[0]),
// in plan coordinates, the last point repeating the first: the rectangle's sides split where the
// walls' lines cross them.
std::vector<Coord> ColumnPlanOutline(const Colu& colu, const ColuConn* conns, int32_t count);

// The 3D outline of a column with the veneer flag: each point strictly between the two corners of
// a side that lies beyond them along the side (more than 0.0001) slides along its wall's direction
// onto that corner's line, and a point next to that corner changes places with it (the corner then
// takes the status of the point before it, 10 turned into 8). corners holds the four corners'
// indexes in the outline (the last point closes it), source the junction point (index into points)
// of each outline point, -1 for corners; both are kept in step with the moves. The walk starts again
// after every move, at most a bounded number of times.
void AdjustVeneerPoints(ColumnOutline* outline, int32_t corners[4], std::vector<int32_t>* source,
                        const std::vector<JunctionPoint>& points);

// Merges outline points closer than 0.00001 in x and y: the earlier one goes, the later one takes on
// its bit 1. Returns the count - 1.
int32_t DropDuplicatePoints(ColumnOutline* outline);

// The body of a wall piece with rectangular openings, cutting planes or slanted ends: the face
// region of the piece (its elevation less the openings) extruded through the thickness, its slanted
// ends made by moving end vertices where that is exact, otherwise by cutting the body with the end
// planes (together with the user's cutting planes) before it enters the model.
//
// The piece is described in its local frame as for the wall box: length x, thickness y, height z;
// the x1/x2 side lies at y = 0 and the x4/x3 side at y = t for either sign of t; the first face
// (material matFace1, the masks' first-face bits) is the face at min(t, 0).
#pragma once

#include <cstdint>

#include "M/store/model_arrays.h"
#include "geom/transformations.h"
#include "script/body_build_state.h"

constexpr int16_t kWallCutBodyType = 3200;

// The procedures a wall extrusion appends and reads items through: those of the model's body under
// construction or those of the temporary body store.
struct WallBodyProcs {
  void (*setAccessMode)(int16_t mode);
  int32_t (*addPgon)(int16_t material, int32_t word1, int32_t word2, int32_t vect, int32_t n, const int32_t* refs,
                     uint16_t status, BodyBuildState* st);
  int32_t (*addEdge)(int16_t pen, int32_t vertA, int32_t vertB, int32_t pgonA, int32_t pgonB, uint16_t status,
                     BodyBuildState* st);
  int32_t (*addVert)(BodyBuildState* st, double x, double y, double z);
  int32_t (*addVect)(BodyBuildState* st, double x, double y, double z);
  GetPgonProc getPgon;
  GetPedgProc getPedg;
  GetEdgeProc getEdge;
  GetVertProc getVert;
  GetVectProc getVect;
};
extern const WallBodyProcs kModelBodyProcs;
extern const WallBodyProcs kTempBodyProcs;

// Adds the face of a curved wall's strip (n signed edge references, 0 between contours) with
// status 2 and links it into its edges, the edge array in read and write mode meanwhile. A face of
// more than four references that is not convex is first split into triangles (the sweep of
// geom/polygon_decomp.h) joined by new edges of status 2; when the pieces do not use every reference
// exactly once, or the split fails, the face is added whole. word is the polygon's first word; flag is
// kept for the callers' argument order. 0, or -1111 (a writer failed).
int16_t AddFacetPgon(int16_t material, int32_t word, int32_t vect, int32_t n, const int32_t* refs, int16_t flag,
                     const WallBodyProcs& procs, BodyBuildState* st);

// Openings are records of four doubles (x1, z1, x2, z2) in the wall's length and height; holeFlags
// gives one flag byte per opening (see the face region) or is nullptr. Cuts are records of four
// doubles (a, b, c, d): the side where a x + b y + c z > d is removed. 0, or -1111 (region arrays,
// records or the temporary store not to be had); a shortage while building sets status bit 0x8000
// and gives 0, and the body is then discarded at its flush.
int16_t MakeWallWithHoles(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                          double height, double x1, double x2, double x3, double x4, double t, double radius,
                          int32_t resolution, uint16_t mask1, uint16_t mask2, uint16_t mask3, uint16_t mask4,
                          int32_t holeCount, const double* holes, const uint16_t* holeFlags, int32_t cutCount,
                          const double* cuts, const Transf* tr, BodyBuildState* st);

// The straight extrusion of the current face region (xStart..xEnd by 0..height) between y0 = min(t, 0)
// and y1 = max(t, 0). isPlainRect comes back true when the region is one rectangle.
int16_t ExtrudeFaceRegion(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                          double t, bool* isPlainRect, double xStart, double xEnd, double height,
                          const WallBodyProcs& procs, BodyBuildState* st);

// For a slanted end (the start with xA, xB = x1, x4, the finish with x2, x3): the two vertices of the
// current face region's extrusion that stick out beyond the end and the side polygon between them,
// numbered within the extrusion. False when the end cannot be made by moving them.
bool FindMovableEndVerts(bool isStart, int32_t* iA, double t, double xA, double xB, int32_t* iB, int32_t* iC);

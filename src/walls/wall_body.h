// The drawing of the loaded wall's body: its two faces with their gaps, the jamb lines at windows,
// doors and columns, and the body filled piece by piece between consecutive gaps (one fill, or one
// part per skin of a composite), then the collected line segments.
//
// Walls at most 2 pixels thick get two face lines interrupted at the openings and no fill; the plain
// drawing (walls/wall_draw.h, DrwWallPlain) gets the face lines with the openings' gaps and its
// reference line on top with a 2-pixel pen.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// corners[1..4]: the wall's outline corners as CalcWallPoly computed them.
void DrwWallFaces(int32_t wallInd, const Coord* corners);

// The jamb points of gap entry i (walls/wall_geom_work.h GapEntry), out[0..5]: a square jamb has
// *count 2 (face A at t, the point across the wall), a stepped one 4 (face A, the step's two points,
// face B); out[4] is face A at the second parameter and out[5] face B at the first (a swapped entry)
// or a copy of out[3]. Square jambs fill out[2..5] with copies.
void JambPoints(int32_t gapInd, int16_t* count, Coord out[6]);
// The point at depth d from face A on the line across the wall through face A's point p.
Coord DepthPoint(Coord p, double d);
// Sorted gap list against the wall's ends (face parameters begA .. endB): gaps beyond the wall are
// dropped, a gap reaching over an end loses the jamb there (noJamb) and the end lines of that end
// their pen.
void TrimGapsToWall(double begA, double endA, double begB, double endB);
// The hatch angle of a wall direction: 0 when none is set.
double CalcHatchAngle(bool none, double dx, double dy);
// Puts the four points of a piece between two skin boundaries (left at the near boundary, right at
// the near boundary, right at the far one, left at the far one) into the point buffer as a polygon;
// returns the index after its last point (1 when none was built) and sets *countOut to the index
// where its far side starts.
int32_t BuildPiecePoly(const Coord piece[4], int32_t* countOut, bool fullTurn);
// Moves the points of a piece of a curved wall onto the radii of their skin boundaries: fNear and
// fFar are the boundaries' fractions of the thickness from face A.
void FixArcPieceRadii(Coord piece[4], double fNear, double fFar);
// Fills the polygon of the point buffer (entries 1 .. size - 1) with the wall's fill state; plain
// fills neither turn nor anchor the hatch.
void FillBodyPiece(bool plain);
// Fills the polygon pts[1..m] (pts[0] unused) with the wall's fill state: turned hatches run at the
// wall's hatch angle plus extraAngle from its hatch origin. Plotting takes the fill pen, else pen 124,
// else nothing.
void FillWallPoly(const Coord* pts, int32_t m, bool turned, double extraAngle);
// The plan's no-fill mode (the display options leave cut fills out).
bool WallNoFillMode();

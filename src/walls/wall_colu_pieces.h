// The loaded wall where a column stands on it: the wall's body between the two gap entries of the
// column is drawn as the wall piece minus the column's outline, filled with the wall's fill (skin by
// skin for a composite wall), with the skin lines cut where they meet the column and the wall's end
// lines drawn outside the column where the column covers a free wall end. The cut is made by the
// polygon boolean engine (geom/poly_boolean.h).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

struct ColuConn;

// Draws the column piece of the gap pair leftInd, rightInd (nothing when neither entry is a column);
// plain is the single-solid flag of the wall's fill.
void DrwColumnPiece(int32_t leftInd, int32_t rightInd, bool plain);
// The piece of a wall of one skin / of a composite wall at the column of conn (its plain byte set).
void DrwColumnPieceSingle(const ColuConn& conn);
void DrwColumnPieceSkins(const ColuConn& conn);

// The piece's corners on the loaded wall's faces: p[0] face A at its begin side, p[1] face A at its
// end side, p[2] face B at the end side, p[3] face B at the begin side (from the wall's ends where
// the column covers them); t[k] the face parameter of p[k].
void ColuPiecePoints(const ColuConn& conn, Coord p[4], double t[4]);
// The box of the loaded wall: the piece's points and its four cached outline corners.
Box CalcWallBox(const Coord* pts, int32_t n);

// Whether pt lies in the column's outline quad widened by 0.0001.
bool InColuBox(Coord pt, const Coord quad[4]);
// Collects the parts of the straight skin boundary a-b outside the column's quad with the pen into
// the wall's line-segment list; nothing when both ends lie in the column.
void ColuSkinCut(Coord a, Coord b, const Coord quad[4], int16_t pen);
// The same for a curved skin boundary from p sweeping sweep about the wall's arc centre: the arc is
// split at its exact crossings with the column's edges and the runs outside the column collected.
void ColuSkinArcCut(Coord p, double sweep, const Coord quad[4], int16_t pen);
// The crossings (tolerance 0.0001) of the column edge with the arc about the wall's arc centre from
// p by sweep, kept only where they lie on the arc: 0, 1 or 2 points in out (a lone point first).
int ArcSegCut(const LineSeg& edge, Coord p, double sweep, Coord out[2]);
// ArcSegCut with two points ordered so that the one nearer nearPt comes first.
int ColuArcCut(const LineSeg& edge, Coord p, double sweep, Coord nearPt, Coord out[2]);
// The arc about the wall's arc centre from p to q (clockwise or not), tessellated at the pixel size
// and ending exactly on q, into the wall's line-segment list with the pen.
void AddSkinArcSegs(Coord p, Coord q, bool clockwise, int16_t pen);
// The parameter interval [lo, hi] of the segment a-b inside the convex quadrilateral quad (either
// orientation); false when no part of it is inside.
bool SegInQuad(Coord a, Coord b, const Coord quad[4], double* lo, double* hi);

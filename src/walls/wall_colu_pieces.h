// The loaded wall where a column stands on it: the wall's body between the two gap entries of the
// column is drawn as the wall piece minus the column's outline, filled with the wall's fill (skin by
// skin for a composite wall), with the skin lines cut where they meet the column and the wall's end
// lines drawn outside the column where the column covers a free wall end. The cut is made by the
// polygon boolean engine of the 3D views (views3d/poly_boolean.h).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Draws the column piece of the gap pair leftInd, rightInd (nothing when neither entry is a column);
// plain is the single-solid flag of the wall's fill.
void DrwColumnPiece(int32_t leftInd, int32_t rightInd, bool plain);
// Collects the parts of the segment a-b that lie outside the convex quadrilateral quad with the pen.
void AddSegOutsideQuad(Coord a, Coord b, const Coord quad[4], int16_t pen);
// The parameter interval [lo, hi] of the segment a-b inside the convex quadrilateral quad (either
// orientation); false when no part of it is inside.
bool SegInQuad(Coord a, Coord b, const Coord quad[4], double* lo, double* hi);

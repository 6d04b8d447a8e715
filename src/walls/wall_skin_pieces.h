// The skins of a composite wall filled part by part: for one body piece, the part of each skin's
// depth range with its fill and fill pen, its boundary lines toward the neighbouring skins, and the
// split of the part where the skins of a wall ending on this one continue into it (the skin-line
// records of walls/wall_tees.h): beyond such a line the hatch takes that wall's direction.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Fills skin k's part of the piece in the point buffer: count is the index where the piece's far
// side starts, n the index after its last point (BuildPiecePoly), t0..t1 its range on face A.
void FillSkinPiece(int16_t k, int32_t count, int32_t n, double t0, double t1);
// Fills pts[1 .. n - 1] (the point buffer) with the fill and pen: with asTriangle only pts[1..3].
// flags bit 1 turns the hatch by the wall's hatch angle plus hatchAng and anchors it at the hatch
// origin. Degenerate pieces are not filled.
void FillPieceWith(int16_t fill, int16_t fillPen, int16_t flags, int32_t n, double hatchAng, bool asTriangle);
// The first skin-line record after index `after` of skin k that starts strictly inside t0..t1; -1.
int32_t FindSkinLine(int16_t k, int32_t after, double t0, double t1);
// Collects the edges between pts[i - 1] and pts[i] of the point buffer for i = from + 1 .. n - 1.
void AddPolySegs(int32_t from, int32_t n, int16_t pen);

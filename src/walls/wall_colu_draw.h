// Columns standing in walls, drawn so that they read as part of the walls. Where a column cuts only a
// wall's core, the wall's outer skins run on over the column (their fills and face lines across the
// column's extent) and the column's contour is drawn only where it does not run into a skin. Where
// the column meets walls having a skin of its own fill, its outline is broken inside those walls.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "walls/wall_geom_work.h"

// Draws the column coluInd merged with its walls. drawCtx is the column's Line record (pen, layer);
// key the fill of the outline being merged; pen its pixel width. True when the column's outline was
// drawn here; false when the caller draws it the ordinary way (no walls, or none to merge with).
// grouped is set to 1 when an export element group was opened.
bool DrwColuInWalls(int32_t coluInd, void* drawCtx, int16_t key, int16_t pen, uint8_t* grouped);

// The core-cut drawing: the walls' skin pieces over the column are filled and the lines (column
// contour, wall faces and skin lines) drawn, each in its own pen. False when the column cuts no
// wall's core.
bool DrwColuCoreCut(int32_t coluInd, void* drawCtx, int16_t key, uint8_t* grouped);

// The core-cut work without the line drawing: fills the skin pieces over the column and hands out the
// lines (pen 0 never). pen is the column's pen. The result is the number of skin pieces filled, -1
// when the column cuts no wall's core.
int32_t CollectColuCoreCut(int32_t coluInd, int16_t key, int16_t pen, std::vector<LineSegRec>* lines);

// The outline edges of the column drawn outside the walls having a skin of fill key: the parts
// drawn, as point pairs. Empty with false when no connected wall has such a skin.
bool ColuVeneerSegs(int32_t coluInd, int16_t key, std::vector<LineSeg>* out);

// True when (x, y) lies on the line through (x1, y1) and (x2, y2).
bool PointOnLineTest(double x, double y, double x1, double y1, double x2, double y2);

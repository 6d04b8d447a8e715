// Columns standing in walls, drawn so that they read as part of the walls. Where a column cuts only a
// wall's core, the wall's outer skins run on over the column (their fills and face lines across the
// column's extent) and the column's contour is drawn only where it does not run into a skin. Where
// the column meets walls having a skin of its own fill, its outline is broken inside those walls.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "walls/wall_colu_conns.h"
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

// Draws the column's veneer outline (the first record's column edges) outside the bands of the
// walls of the connection list conns (count records, 1-based) that have a skin of fill key, with the
// line-record drawing and pixel width pen; the list is disposed of. False, with nothing drawn, when no
// connected wall has such a skin: the column is then drawn the ordinary way.
bool DrwColuVeneer(tb::Handle conns, void* drawCtx, int16_t count, int16_t key, int16_t pen);

// The parts of a column edge outside the bands of the walls conns (between the face A and face B
// lines of a straight wall, between the face radii of a curved one), appended to out.
void ColuEdgeInWalls(const LineSeg& edge, const std::vector<ColuConn>& conns, std::vector<LineSeg>* out);

// Lines between consecutive points of pts (n points) into the loaded wall's line-segment list.
void DrwPolyline(const Coord* pts, int32_t n, int16_t pen);

// True when (x, y) lies on the line through (x1, y1) and (x2, y2).
bool PointOnLineTest(double x, double y, double x1, double y1, double x2, double y2);

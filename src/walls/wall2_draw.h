// The plan drawer of Wall2s: the work outline made and trimmed at the Wall2's connections
// (walls/wall2_trim.h), filled and framed for the current draw target with gaps where joined Wall2s
// continue it, the reference line, the label, and while recording the display-list group and the
// snap points.
//
// Snap references of a Wall2: kind 55 sub 1 and 2 at the reference line's begin and end points, kind
// 21 with sub-index refFaceVertex for the reference line (a segment or an arc), kind 56 with the
// vertex number at every work-outline vertex that differs from both reference end points.
//
// Draw targets: the screen target 0 draws the untrimmed base outline whole (a quick form that does
// not show the joints); every other target draws the trimmed work outline piece by piece along its
// edges' visible spans. Target 2 only computes the work outline.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Draws the Wall2 on the current story; false, without drawing, when it is not shown there.
bool DrwWall2(int32_t wall2Ind);
// Point number corner (1-based) of the Wall2's trimmed work outline, prepared as for a drawing but
// without drawing; out unchanged when there is no such point.
void GetWall2PolyCorner(int32_t wall2Ind, int16_t corner, Coord* out);

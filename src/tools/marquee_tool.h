// The marquee tool: draws the plan-wide marquee as a polygon, an axis-parallel rectangle or a rotated
// rectangle (by the Info box's marquee method), or with the tracing key as the outline of the clicked
// element; a click inside an existing marquee drags it; in 3D and picture windows a rectangle is
// dragged, moved, or taken as the whole window by a double click.
#pragma once

#include "geom/elem_edges.h"
#include "geom/geom_types.h"

// The tool routine (tool 2, and every click of the windows that know only the marquee).
void MarqueeToolClick(Coord click);
// Replaces the marquee by a newly entered one; a cancelled input leaves no marquee.
void DrawNewMarquee(Coord click);
// The marquee click of a 3D or picture window.
void MarqueeIn3DWin(Coord click);
// The marquee becomes a box over the whole drawing area of the current window: the shown rectangle
// (the top of the zoom history) in the area calculation and part drawing windows (kinds 23, 24), the
// window's drawing area in 3D and picture windows.
void MarqueeWholeArea();
// The marquee becomes a copy of the area (a polygon's points, a box's or rotated box's corners);
// false, the marquee left empty, when the area is not a sound one or memory is short. The caller
// hides the marquee before and shows it after.
bool SetMarqueeArea(const AreaShape& area);

void InstallMarqueeTool();

// The 3D window's editing commands work on a list of the selected construction elements (Edit3DEntry,
// edit/3d/repeat_xform_3d.h): the list is made from the selection, its outline is shown as a 3D
// rubber band (a prism over the element's plan outline, or the box around several), the work is done
// in the floor plan, and the new records are selected in place of the old ones.
//
// The 3D window's own input (the reference point picked on a body's face, the input plane) and its
// model build are not there yet: the window's rebuild is a recorded call (base/standin_calls.h).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// The selection items whose element's selected flag is set, in list order, as entries {type, 1,
// index, position, 0}; with box, the 3D box around them. False when nothing is listed, memory ran
// short, or (with box) no listed element has a 3D box.
bool CollectEdit3DList(int32_t* count, tb::Handle* list, Box3D* box);
// Each entry's selection item leaves the selection; an entry with a new index is selected again under
// it.
void ReselectEdit3DList(tb::Handle list, int32_t count);

// The outline of points[0, n) on the plane as a prism of the height (flat below 0.00001 in absolute
// value) into the coordinate buffers' 3D points: the bottom ring closed, the top ring closed, then
// each other vertical edge between breaks (1.1e25). False when memory runs short or n is not in
// 1 .. 32767.
bool BuildPrismOutline(const Coord* points, int32_t n, const Plane3D& plane, double height);
// One listed element: its own outline (walls, doors and windows, objects and lamps, columns and
// slabs; false for other types); several: the box.
bool BuildOutline3D(const Box3D& box, int32_t n, tb::Handle list);

// The resize of the listed walls, doors, windows, objects, lamps and walls of the second kind in the
// floor plan from the current edit transformation's centre to centre + vector, in one undo step
// (slabs, roofs and columns keep their shape). False without a floor plan window or when memory ran
// short.
bool Resize3DInPlan(int16_t undoName, int32_t n, tb::Handle list);

// The 3D window built again after its elements changed (recorded until the model build is there).
void Rebuild3DWindow();

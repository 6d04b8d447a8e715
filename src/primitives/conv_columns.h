// Columns become one prism each (kind 5417) whose polygon is the column's outline against the walls
// that run into it (walls/column_outline.h), with the faces inside walls hidden and a material per
// edge, cut by the planes of the column's gables.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The planes A x + B y + C z = D of the column's gables in plan directions about the plan origin (z
// from the column's bottom): each gable keeps its plane in the column's frame (origin at the centre,
// x along the column's direction). The chain is walked from the column's first gable; a broken or
// cyclic chain ends the list.
std::vector<Plane3D> ColumnCutPlanes(const Colu& colu);

// Converts the column (a copy of the record at index). False only when memory fails (the pass stops).
bool ConvColumn(int32_t index, const Colu& colu);
// The column converter of the pass.
bool ConvColumnElem(int32_t index);

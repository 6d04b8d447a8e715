// The element-editing services that selecting, deleting and the updates across databases call: the
// record of the last changed item, the plan elements behind a section's virtual symbols, and wall
// outline rebuilds. (The 3D window's candidate marking and projected area test are the database's
// hooks, database/model_sel_hooks.h.)
//
// The outline rebuilds are stand-ins that record their calls (base/standin_calls.h).
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/sel_item.h"
#include "geom/elem_edges.h"
#include "platform/toolbox/types.h"
#include "tools/poly_edit_state.h"



// The record of the last changed item lives with the tools that write it.

void RebuildWallOutline(int32_t wall);
void RebuildWall2Outline(int32_t wall2);

void ResetEditServices();

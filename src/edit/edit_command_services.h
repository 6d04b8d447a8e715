// The element-editing services that selecting, deleting and the updates across databases call: the
// record of the last changed item and the wall outline rebuilds. (The 3D window's candidate marking
// and projected area test are the database's hooks, database/model_sel_hooks.h.)
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/sel_item.h"
#include "geom/elem_edges.h"
#include "platform/toolbox/types.h"
#include "tools/poly_edit_state.h"

// The record of the last changed item lives with the tools that write it.

// After a wall's thickness or offset changed in place (its record stored): its extent, the corners
// joined at both nodes and its openings' window dimensions; for a Wall2 also its band outline and its
// links. A deleted or unknown index does nothing.
void RebuildWallOutline(int32_t wall);
void RebuildWall2Outline(int32_t wall2);

void ResetEditServices();

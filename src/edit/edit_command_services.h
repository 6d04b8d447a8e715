// The element-editing services that selecting, deleting and the updates across databases call: the
// record of the last changed item, the plan elements behind a section's virtual symbols, and wall
// outline rebuilds. (The 3D window's candidate marking and projected area test are the database's
// hooks, database/model_sel_hooks.h.)
//
// The section-to-plan collection is done for real; the outline rebuilds are stand-ins that record
// their calls (base/standin_calls.h).
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/sel_item.h"
#include "geom/elem_edges.h"
#include "platform/toolbox/types.h"
#include "tools/poly_edit_state.h"



// The record of the last changed item lives with the tools that write it.

// The plan elements that the selected virtual symbols of the section database in use stand for:
// 20-byte entries (type code, VirtSy index, plan index, group id, 0). Entries whose plan element is
// not live or may not be edited are not collected and their symbol is unselected.
bool CollectSectPlanElems(int32_t virtSyCount, int32_t* n, tb::Handle* list);
void FilterSectPlanElems(int32_t* n, tb::Handle list);
// Sets the selected flags of the listed plan elements (with the openings of listed walls).
void SelectSectPlanElems(int32_t n, tb::Handle list, bool withOpenings);
void EndSectPlanElems(int32_t n, tb::Handle list);

void RebuildWallOutline(int32_t wall);
void RebuildWall2Outline(int32_t wall2);

void ResetEditServices();

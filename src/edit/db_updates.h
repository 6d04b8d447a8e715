// Updates that must reach every element of the project, not only those of the database in use: a
// new drawing scale (label geometry and dimension texts), deleted layers (their elements go with
// them) and changed composites (walls and slabs take the new thickness or, when the composite is
// gone, the default fill). They run on the floor plan's database and then on every section database,
// loading the databases of closed section windows from their temporary files and writing them back.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "database/window_services.h"

struct Label;

// The dimension updates these updates run: the dimensions' own story update (UpdStoryDims,
// dimensions/dim_services.h) and label geometry (UpdLabelGeom, dimensions/labels.h) unless
// SetDbUpdateDimProcs put others in; a null member is the default.
struct DbUpdateDimProcs {
  void (*updStoryDims)(int16_t followRefs, int16_t newTexts, int16_t allKinds, int32_t oldScale, int16_t story) = nullptr;
  void (*updLabelGeom)(Label* label) = nullptr;
};
void SetDbUpdateDimProcs(const DbUpdateDimProcs& procs);

// Labels and dimensions of the database in use after a scale change (labels only when scale differs
// from the database's scale). story 15000 or more is a section's; otherwise every story is updated.
// A stop (the abort flag, a user break) ends the dimension updates and shows note alert 776.
void UpdScaleLabelsDims(bool recalcAll, int32_t scale, int16_t story);
// With a window: that window's database with the given scale. Without: the floor plan's and every
// section database, each with its own scale. Nothing without a plan window.
void UpdScaleAllDbs(WinRef window, bool recalcAll, int32_t scale);
// Frees the elements of the count layers listed (int16 indexes) in the plan database (whose undo log
// is cleared) and in every section database.
void PurgeLayersAllDbs(int32_t count, tb::Handle layers);
// changed: one byte per composite index, set for each composite changed or deleted. Updates the wall
// and slab defaults and every Wall, Wall2 and Ceil of the plan database, then its dimensions.
void UpdCompositeUsers(tb::Handle changed);
// Runs op(context) in the floor plan's database and then in every section database (an open section
// window's context, or a closed one's database read from its temporary file and written back); the
// window whose context was current before is current again. Nothing without a plan window.
void RunInAllDbs(void (*op)(void* context), void* context);

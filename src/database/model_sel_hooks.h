// What selecting by area in a 3D window asks of the 3D window's editing, which is built above the
// database: marking the elements behind the model's bodies as candidates, and testing an element's
// projected hotspots against the area. The program fills the table at start-up; its defaults mark
// nothing and find no hit (no 3D model).
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "geom/elem_edges.h"

struct ModelSelHooks {
  // Sets the selected flags of the elements behind the model's bodies: tool 1 (the arrow) every
  // element type, another tool only its own type.
  void (*markModelCandidates)(int16_t tool);
  bool (*projElemHitsArea)(ElemTypeCode type, int32_t index, const AreaShape* area, int16_t mode);
};
const ModelSelHooks& GetModelSelHooks();
// A null entry takes its default.
void SetModelSelHooks(const ModelSelHooks& hooks);
void ResetModelSelHooks();

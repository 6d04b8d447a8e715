// Slabs become prisms of their polygon and thickness (kind 5413), hung from the story level plus the
// slab's top offset.
#pragma once

#include <cstdint>

// Converts the slab of the floor plan at index. skipThin leaves out slabs thinner than 0.0001. A slab
// that is deleted, of another leading byte than 1, on a hidden layer, or whose stored polygon is
// damaged (a report line) is passed over. False only when memory fails (the pass stops).
bool ConvSlab(int32_t index, bool skipThin);
// The slab converter of the pass: thin slabs are converted only when the 3D environment's option
// asks for them.
bool ConvSlabElem(int32_t index);

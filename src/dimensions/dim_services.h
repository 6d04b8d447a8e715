// The dimension and calculation services that selecting, deleting and the updates across databases
// call: the rooms that follow their walls (dimensions/room_refs.h), dimension chain and text updates,
// the story dimension update (label geometry: dimensions/labels.h; room names and wall surfaces:
// dimensions/room_quant.h). UpdStoryDims(followRefs, newTexts, allKinds, oldScale, story) renews,
// with allKinds, the area texts of fills (newTexts), the texts of elevation and window and door
// dimensions (newTexts, or a drawing scale other than oldScale) and the rooms of the story (-31000:
// every story); it does nothing in window kinds 21, 23 and 24.
#pragma once

#include <cstdint>

#include "dimensions/dim_layout.h"
#include "dimensions/dim_refs.h"
#include "dimensions/labels.h"
#include "dimensions/room_quant.h"
#include "dimensions/room_refs.h"

void UpdStoryDims(int16_t followRefs, int16_t newTexts, int16_t allKinds, int32_t oldScale, int16_t story);

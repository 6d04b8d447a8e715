// The dimension and calculation services that selecting, deleting and the updates across databases
// call: the room boundary marks of a deletion, dimension chain and text updates, the story dimension
// update (label geometry: dimensions/labels.h; room names and wall surfaces: dimensions/room_quant.h).
//
// The room boundary passes are not built yet: their calls are recorded as stand-in calls
// (base/standin_calls.h) and marked rooms are what tests register. UpdStoryDims(followRefs, newTexts,
// allKinds, oldScale, story) renews, with allKinds, the area texts of fills (newTexts) and the texts of elevation and
// window and door dimensions (newTexts, or a drawing scale other than oldScale) of the story (-31000:
// every story); it does nothing in window kinds 21, 23 and 24.
#pragma once

#include <cstdint>

#include "dimensions/dim_layout.h"
#include "dimensions/dim_refs.h"
#include "dimensions/labels.h"
#include "dimensions/room_quant.h"

void WalkRoomsBoundary();
bool RoomHasMarkedWalls(int32_t room);
void SetRoomMarkedWalls(int32_t room, bool on);
void UpdRoomsAfterDelete(int16_t a, int16_t b, int16_t c, int32_t roomCount);
void UpdStoryDims(int16_t followRefs, int16_t newTexts, int16_t allKinds, int32_t oldScale, int16_t story);
void ResetDimServices();

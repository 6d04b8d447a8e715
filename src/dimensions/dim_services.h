// The dimension and calculation services that selecting, deleting and the updates across databases
// call: the room boundary marks of a deletion, dimension chain and text updates, the story dimension
// update (label geometry: dimensions/labels.h; room names and wall surfaces: dimensions/room_quant.h).
//
// The room boundary passes are not built yet: the calls are recorded for tests, marked rooms are what
// tests register, and UpdStoryDims can be told to stop the run (as a user break
// does) after a number of stories. UpdStoryDims(followRefs, newTexts, allKinds, oldScale, story)
// already renews, with allKinds, the area texts of fills (newTexts) and the texts of elevation and
// window and door dimensions (newTexts, or a drawing scale other than oldScale) of the story (-31000:
// every story); it does nothing in window kinds 21, 23 and 24.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dimensions/dim_layout.h"
#include "dimensions/dim_refs.h"
#include "dimensions/labels.h"
#include "dimensions/room_quant.h"

void WalkRoomsBoundary();
bool RoomHasMarkedWalls(int32_t room);
void SetRoomMarkedWalls(int32_t room, bool on);
void UpdRoomsAfterDelete(int16_t a, int16_t b, int16_t c, int32_t roomCount);
void UpdStoryDims(int16_t followRefs, int16_t newTexts, int16_t allKinds, int32_t oldScale, int16_t story);
// Counts a run of the label geometry (UpdLabelGeom, dimensions/labels.h) for the callers' tests.
void NoteLabelGeomCall();

struct StoryDimsCall {
  int16_t mode, recalc, all;
  int32_t scale;
  int16_t story;
};
struct DimServiceCalls {
  int32_t walkRooms = 0;
  int32_t roomsAfterDelete = 0;
  std::vector<StoryDimsCall> storyDims;
  int32_t labelGeom = 0;
};
const DimServiceCalls& GetDimServiceCalls();
// UpdStoryDims raises MemFullFlag (as a user break in the update does) once it ran n times; -1 never.
void SetStoryDimsBreakAfter(int32_t n);
void ResetDimServices();

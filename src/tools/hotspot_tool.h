// The hotspot tool (tool 24): one click places one Hot, a point the cursor snaps to, as an undo step
// of its own. NewHotAtPt makes the same record for the commands that put hotspots on the points of
// selected elements; they bracket the undo step themselves.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

struct HotSettings {
  uint8_t pen;
  uint8_t rsv1;
  int16_t layer;
};
HotSettings& HotToolSets();
void ResetHotToolSets();

// The hotspot tool's routine: a Hot at the click, drawn unless its layer is hidden, any coordinate
// lock released, logged as one undo step. Nothing when the layer is refused or no record is free.
void InputHot(Coord click);

// A Hot at pt with the hotspot settings, drawn with its snap point and logged as a change of the
// caller's undo step. Its index; 0 when no record is free, and then the memory flag is raised so
// that the caller's step rolls back.
int32_t NewHotAtPt(Coord pt);

// Hands the hotspot tool's routine to the tool dispatcher.
void InstallHotspotTool();

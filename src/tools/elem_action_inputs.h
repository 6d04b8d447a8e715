// The two point inputs that the element actions of the tools share: a point given from the end of a
// base segment (the segment follows the cursor, the point held on the segment's perpendicular or
// offered it as a snap direction), and a moved point given along a guide line.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// The point from the segment segBeg..segEnd: true with *out when the user gave it, false when the
// input was cancelled or the coordinate buffer could not be had. With bufferReady the buffer that
// the caller allocated is used (resized to the segment's two points); otherwise one is allocated and
// freed here. kind chooses the prompt and whether the point is locked to the perpendicular (12, 15,
// 25 and 407; -25 prompts for the other end of a section line).
bool PointFromSegment(int16_t kind, bool bufferReady, Coord segBeg, Coord segEnd, Coord* out);
// A new place for the point at, along the guide line from `from` through it: true when the input
// was not cancelled and the point moved. With showPrompt the kind's prompt shows during the input.
bool PointAlongGuide(int16_t kind, Coord* out, Coord from, Coord at, bool showPrompt);

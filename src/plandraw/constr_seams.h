// Stand-ins, under their owners' names, for the routines that the construction and symbol drawers
// call and whose modules are not built yet: the writer of the QZL script and the plan dump for
// library parts. Each notes the call in the stand-in log
// (base/standin_calls.h) and goes when its owner's routine is in.
#pragma once

#include <cstdint>

#include "base/standin_calls.h"

namespace seam {

// The QZL writer's polygon of a slab or roof contour.
inline void QzlPolygon(int32_t pointCount) { RecordStandInCall("QzlPolygon", pointCount); }
// The element, its part, parameters and placement handed to the QZL writer or the plan dump.
inline void WriteLibElemCall(int16_t kind, int32_t index) { RecordStandInCall("WriteLibElemCall", kind * 100000 + index); }

}  // namespace seam

// The library-part maker as the plan drawers call it while a library part is made from a window's
// contents (draw target 7): it receives every line and every polyline segment.
//
// The maker is not built yet: each call is noted in the stand-in log (base/standin_calls.h).
#pragma once

#include "database/record_layouts.h"

void LibMakerPutLine(const Line* line);

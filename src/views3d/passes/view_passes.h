// The view-pass driver: the one entry through which the hidden-line and shaded views are computed.
// It plans the passes of a drawing-method code (view_methods.h), prepares the bodies' view ranges,
// runs the requested passes in a fixed order (band passes, or the polygon passes and the vector
// hidden-line pass, each followed by the junction edge pass where it made edge pieces), keeps the
// request and state words of slots 7 to 11 up to date and answers what is left to draw.
#pragma once

#include <cstdint>

#include "base/dyn_arrays.h"

namespace hline {

// code: drawing-method code; bands: band count of the band passes (clamped to 1..1000); flag: handed
// to the planning (code 14 also runs the polygon passes a hatched material needs); withShadows: the
// shadow bodies (type 30600) take part; report: measure and report the time taken. Returns the
// planned result code, 0 when the model has no body, or -1111 on a failure or user break.
int16_t RunViewPasses(int16_t code, int16_t bands, bool flag, bool withShadows, bool report);

// Whether only the bodies in list need the vector hidden-line pass: the bodies of the current
// generation step, and the old bodies whose view boxes meet the box of the last processing or of the
// new bodies (their ranges are reset). The list (int32 body indices) is made here; the caller frees
// it.
bool CollectChangedBodies(DynArr* list);

// The elapsed-time report of a run started at start (GetTime seconds), with item of the pass texts:
// written quietly, so the report window takes it without coming in front of the 3D window.
void ReportViewTime(int32_t start, int16_t item);

// The passes of the polygon methods (visible and merged polygons) are made by a later part of the
// views: until one is installed they answer -1111.
struct PgonPassProcs {
  int16_t (*visible)(int16_t text, bool withShadows);
  int16_t (*merge)(int16_t text, bool withShadows);
  // Whether the merged pieces are kept after a run of the visible pass: still its list's, or the
  // merge can update the area that run updated.
  bool (*mergeKept)();
};
void SetPgonPassProcs(const PgonPassProcs* procs);

}  // namespace hline

// Cutting a body held in the temporary body store with planes before it enters the model.
//
// Each plane removes the side where a x + b y + c z > d. A bounded record removes what lies within
// its slab beyond its main plane, cut along the slab's near plane (the body must reach the bounded
// solid only through that plane). The faces are clipped (their contours
// rejoined along the plane, holes kept), the cut edges bound a new face on the plane (pen and material
// as given) and the result is written into the body under construction of the model.
#pragma once

#include <cstdint>

#include "M/store/cut_records.h"
#include "script/body_build_state.h"

using m3d::CutRec;

// Cuts the temporary body of tmp (ranges in the temporary store) with the cutCount records and writes
// what is left into the model as items of st. Texture reference points of tmp go along as auxiliary
// vertices. Results: 0 written (cutMade tells whether some plane cut something), 2 the planes removed
// the whole body (nothing written), -1111 memory or model shortage (status bit 0x8000 of st).
// makePolygons false writes the edges only.
int16_t CutTempBodyByPlanes(int16_t pen, int16_t matEnds, const BodyBuildState* tmp, int32_t cutCount,
                            const CutRec* recs, bool makePolygons, BodyBuildState* st, bool* cutMade);

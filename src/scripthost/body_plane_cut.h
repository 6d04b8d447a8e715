// Cutting a body held in the temporary body store before it enters the model.
//
// The records cut the body one after the other through the model's cutters (as a body the model has
// just built is cut), in the cutters' static build area; what is left is written into the body under
// construction of the model, the new cap faces and cut edges taking the given pen and material.
#pragma once

#include <cstdint>

#include "M/store/cut_records.h"
#include "script/body_build_state.h"

using m3d::CutRec;

// Cuts the temporary body of tmp (ranges in the temporary store, its record stored with
// StoreTempBody) with the cutCount records and writes what is left into the model as items of st.
// The records take the pen and material. Texture reference points of tmp go along as auxiliary
// vertices. Results: 0 written (cutMade tells whether some record cut something), 2 the records removed
// the whole body (nothing written), -1111 memory or model shortage or a failed cut (status bit 0x8000 of
// st). makePolygons false writes the edges only.
int16_t CutTempBody(int16_t pen, int16_t matEnds, const BodyBuildState* tmp, int32_t cutCount, CutRec* recs,
                    bool makePolygons, BodyBuildState* st, bool* cutMade);

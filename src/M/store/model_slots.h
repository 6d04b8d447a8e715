// The models as the memory services see them: the model table's entries (model_store.h) are the
// slots the grow-zone procedure of the big arrays visits (every other model first, the current one
// last), and the three release routines run over the arrays of the model being visited, in fixed
// orders, adding what they give back to the caller's total.
#pragma once

#include <cstdint>

#include "base/big_arrays.h"

int16_t GetModelSlotCount();
// As VisitModel: slot = the count remembers the current model, 0; -1 makes it current again, -1; the
// remembered model or an empty entry, 0; any other model becomes current, 1.
int16_t SelectModelSlot(int16_t slot);

namespace m3d {

// Gives back pages of the current model's arrays until total reaches needed: with force every array,
// else only those without an access range (the projected and hidden-line polygon, vertex and edge
// arrays always); with drop their page windows go too. The temporary arrays come last. Returns total.
int32_t ReleaseModelPages(int32_t needed, int32_t* total, bool force, bool drop);
// Writes back and frees the blocks of the arrays without an access range, their data staying in the
// scratch files, until total reaches needed (every array for a negative needed).
void DropIdleModelArrays(int32_t needed, int32_t* total);
// The first array whose access range is longer than a page gives back what lies beyond one page from
// the range's start (the range itself is left as it was); released receives it.
void TrimModelWindows(int32_t* released);

}  // namespace m3d

// Hands the model's services to the big arrays (folder of the scratch files, the models, the script
// host's reserve block).
void InstallModelBigArrServices();

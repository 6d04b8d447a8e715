// The models as the memory services see them: the model table's entries (model_store.h) are the
// slots the grow-zone procedure of the big arrays visits, and the purge, drop and trim passes run over
// the arrays of the model being visited.
#pragma once

#include <cstdint>

#include "base/big_arrays.h"

int16_t GetModelSlotCount();
// As VisitModel: slot = the count remembers the current model, 0; -1 makes it current again, -1; the
// remembered model or an empty entry, 0; any other model becomes current, 1.
int16_t SelectModelSlot(int16_t slot);
int32_t PurgeModelArrays(int32_t needed, int32_t* freed, bool all, bool full);
void DropModelArrays(int32_t needed, int32_t* freed);
void TrimModelRanges(int32_t* freed);

// Hands the model's services to the big arrays (folder of the scratch files, the models, the script
// host's reserve block).
void InstallModelBigArrServices();

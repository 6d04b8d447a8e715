// The table of 3D model slots as the memory services see it: each slot's big arrays (primary arrays
// first), which one is current, and the purge, drop and trim passes over the current model's arrays
// that the grow-zone procedure of the big arrays runs.
#pragma once

#include <cstdint>

#include "base/big_arrays.h"

constexpr int16_t kModelSlots = 8;
constexpr int32_t kMaxSlotArrays = 32;

// Empties the table; slot 0 is current.
void ResetModelSlots();
// Gives a slot its arrays (nil or n = 0 empties it); the arrays stay their owner's.
void SetModelSlotArrays(int16_t slot, BigArray* const* arrays, int32_t n);
void SetCurrentModelSlot(int16_t slot);
int16_t GetCurrentModelSlot();

int16_t GetModelSlotCount();
// slot = the count: remembers the current model, 0; -1: the remembered model current again, -1; the
// remembered model's slot or an empty slot: 0; any other: that model current, 1.
int16_t SelectModelSlot(int16_t slot);
int32_t PurgeModelArrays(int32_t needed, int32_t* freed, bool all, bool full);
void DropModelArrays(int32_t needed, int32_t* freed);
void TrimModelRanges(int32_t* freed);

// Hands the model's services to the big arrays (folder of the scratch files, the slots, the script
// host's reserve block).
void InstallModelBigArrServices();

// The names of the loaded library parts, as the selection criteria read them: each part's name is a
// title-pool string whose offset the part table keeps.
//
// A small stand-in for the library part table: parts are named by the offsets that tests (and later
// the library code) register.
#pragma once

#include <cstdint>

// The title-pool offset of the name of library part libInd; -1 for a part without a name.
int32_t GetLibPartNameOffset(int32_t libInd);
void SetLibPartNameOffset(int32_t libInd, int32_t offset);
void ClearLibPartNames();

// Refreshes the evaluated library part data of every door, window, lamp, object and room of the
// database in use (the stand-in notes its call in the stand-in log).
void RefreshPlacedLibPartData();

// The names of the loaded library parts as the selection criteria read them, and the refresh of the
// placed parts' evaluated data.
#pragma once

#include <cstdint>

// The title of loaded library part libInd into out (256 bytes); false and out empty for an index
// that names no loaded part.
bool GetLibPartTitle(int32_t libInd, char* out);

// Refreshes the evaluated library part data of every door, window, lamp, object and room of the
// database in use (the stand-in notes its call in the stand-in log).
void RefreshPlacedLibPartData();
